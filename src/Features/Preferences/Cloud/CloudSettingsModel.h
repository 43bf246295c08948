#pragma once

#include "Services/Cloud/CloudCredentialTransferService.h"
#include "Services/Cloud/CloudError.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

// The Cloud pane's own state: whether the form edits the saved storage, the action waiting behind
// the password gate, the export payload and the transfer notice.
class CloudSettingsModel : public QObject, public std::enable_shared_from_this<CloudSettingsModel> {
    Q_OBJECT
public:
    enum class ProtectedAction { editCredentials, importCredentials, exportCredentials };
    struct Dependencies {
        // Whether the gate must open; a keyring that cannot be read counts as yes. Off the main thread.
        std::function<QCoro::Task<bool>()> requiresPassword;
        // The saved credentials for an archive; the keyring is read off the main thread.
        std::function<QCoro::Task<CloudResult<CloudCredentialTransferPayload>>()> exportPayload;
    };
    static Dependencies standard();
    static std::shared_ptr<CloudSettingsModel> make(Dependencies deps);

    static QString passwordPrompt(ProtectedAction action);

    bool isEditing = false;
    bool isCheckingGate = false;
    bool showPasswordGate = false;
    bool showImportReplaceConfirmation = false;
    std::optional<ProtectedAction> pendingProtectedAction;
    std::optional<CloudCredentialTransferPayload> exportPayload;
    bool showExportSheet = false;
    // The export payload is being read; the summary's buttons wait for it.
    bool isPreparingExport = false;
    std::optional<QString> transferAlertMessage;

    void beginProtectedAction(ProtectedAction action);
    void performProtectedAction(ProtectedAction action);
    void performPendingProtectedAction();
    void cancelGate();

Q_SIGNALS:
    void changed();

private:
    explicit CloudSettingsModel(Dependencies deps) : m_deps(std::move(deps)) {}
    static QCoro::Task<void> checkGate(std::shared_ptr<CloudSettingsModel> self, ProtectedAction action);
    static QCoro::Task<void> prepareExport(std::shared_ptr<CloudSettingsModel> self);
    Dependencies m_deps;
};
