#include "CloudSettingsModel.h"

#include "Services/Cloud/CloudManager.h"
#include "Services/Cloud/CloudPasswordService.h"
#include "Shared/Localization/L10n.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

CloudSettingsModel::Dependencies CloudSettingsModel::standard() {
    Dependencies deps;
    deps.requiresPassword = []() -> QCoro::Task<bool> {
        auto job = QtConcurrent::run([] { return CloudPasswordService::shared().requiresPasswordOffMain(); });
        const auto outcome = co_await job;
        co_return CloudPasswordService::shared().finishRequiresPassword(outcome);
    };
    deps.exportPayload = [] { return CloudManager::shared().exportTransferPayload(); };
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
    if (isCheckingGate || showPasswordGate)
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
    case ProtectedAction::exportCredentials: {
        auto payload = m_deps.exportPayload();
        if (payload) {
            exportPayload = std::move(*payload);
            showExportSheet = true;
        } else {
            transferAlertMessage = payload.error().localizedDescription();
        }
        break;
    }
    }
    Q_EMIT changed();
}

void CloudSettingsModel::performPendingProtectedAction() {
    showPasswordGate = false;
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
