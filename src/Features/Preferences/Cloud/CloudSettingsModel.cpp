/*
 * Takes edit, import and export of the saved credentials through one password check.
 * beginProtectedAction() records the action and asks requiresPassword. If a password is needed,
 * the flow rests with showPasswordGate set until performPendingProtectedAction() or cancelGate()
 * ends it; otherwise the action runs at once. Outcomes are left as public flags and values, and
 * changed() tells the view to read them. The coroutines hold a shared pointer to the model, so it
 * lives through each await.
 */
#include "CloudSettingsModel.h"

#include "Services/Cloud/CloudManager.h"
#include "Services/Cloud/CloudPasswordService.h"
#include "Shared/Localization/Texts/CloudSettings.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

CloudSettingsModel::Dependencies CloudSettingsModel::standard() {
    Dependencies deps;
    deps.requiresPassword = []() -> QCoro::Task<bool> {
        auto job = QtConcurrent::run([] { return CloudPasswordService::shared().requiresPasswordOffMain(); });
        const auto outcome = co_await job;
        co_return CloudPasswordService::shared().finishRequiresPassword(outcome);
    };
    deps.exportPayload = [] { return CloudManager::shared().exportTransferPayloadInBackground(); };
    return deps;
}

std::shared_ptr<CloudSettingsModel> CloudSettingsModel::make(Dependencies deps) {
    return std::shared_ptr<CloudSettingsModel>(new CloudSettingsModel(std::move(deps)));
}

QString CloudSettingsModel::passwordPrompt(ProtectedAction action) {
    switch (action) {
    case ProtectedAction::editCredentials:
        return L10n::CloudSettings::editCredentialsPasswordPrompt();
    case ProtectedAction::importCredentials:
        return L10n::CloudSettings::importCredentialsPasswordPrompt();
    case ProtectedAction::exportCredentials:
        return L10n::CloudSettings::exportCredentialsPasswordPrompt();
    }
    return {};
}

void CloudSettingsModel::beginProtectedAction(ProtectedAction action) {
    // A request made during a check, an open gate or a running export is dropped, so it cannot
    // replace the pending action that the gate will later perform.
    if (isCheckingGate || showPasswordGate || isPreparingExport)
        return;
    pendingProtectedAction = action;
    isCheckingGate = true;
    Q_EMIT changed();
    checkGate(shared_from_this(), action);
}

QCoro::Task<void> CloudSettingsModel::checkGate(std::shared_ptr<CloudSettingsModel> self,
                                                ProtectedAction action) {
    auto asking = self->m_deps.requiresPassword();
    const bool required = co_await asking;
    self->isCheckingGate = false;
    // pendingProtectedAction stays set on this path, because the gate's answer arrives later and
    // needs it.
    if (required) {
        self->showPasswordGate = true;
        Q_EMIT self->changed();
        co_return;
    }
    self->performProtectedAction(action);
}

void CloudSettingsModel::performProtectedAction(ProtectedAction action) {
    pendingProtectedAction.reset();
    switch (action) {
    case ProtectedAction::editCredentials:
        isEditing = true;
        break;
    case ProtectedAction::importCredentials:
        showImportReplaceConfirmation = true;
        break;
    case ProtectedAction::exportCredentials:
        // This method can be called without beginProtectedAction(), so it needs its own guard
        // against two exports at once.
        if (isPreparingExport)
            return;
        isPreparingExport = true;
        Q_EMIT changed();
        prepareExport(shared_from_this());
        return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> CloudSettingsModel::prepareExport(std::shared_ptr<CloudSettingsModel> self) {
    auto reading = self->m_deps.exportPayload();
    auto payload = co_await reading;
    self->isPreparingExport = false;
    if (payload) {
        self->exportPayload = std::move(*payload);
        self->showExportSheet = true;
    } else {
        self->transferAlertMessage = payload.error().localizedDescription();
    }
    Q_EMIT self->changed();
}

void CloudSettingsModel::performPendingProtectedAction() {
    showPasswordGate = false;
    // With nothing pending, the closed gate is still announced; otherwise performProtectedAction()
    // sends the signal.
    if (const auto action = pendingProtectedAction)
        performProtectedAction(*action);
    else
        Q_EMIT changed();
}

void CloudSettingsModel::cancelGate() {
    showPasswordGate = false;
    pendingProtectedAction.reset();
    Q_EMIT changed();
}
