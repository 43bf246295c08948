#pragma once

#include "Services/Cloud/CloudConfiguration.h"
#include "Services/Cloud/CloudCredentialTransferService.h"
#include "Services/Cloud/CloudError.h"
#include "Services/Cloud/CloudManager.h"
#include "Services/Cloud/CloudSettings.h"
#include "Services/Cloud/GoogleDriveOAuthService.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class UserDefaults;

// The credential form's state and its two network steps (Save & Test, Google authorization),
// apart from the widgets so that tests drive it over fakes. Held by shared ownership: a running
// step keeps it alive and finishes even when the form is gone.
class CloudCredentialFormModel : public QObject,
                                 public std::enable_shared_from_this<CloudCredentialFormModel> {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<QCoro::Task<CloudResult<void>>(CloudConfiguration, QString accessKey, QString secretKey,
                                                     std::optional<QString> googleRefreshToken)>
            validate;
        // The keyring work of these two runs away from the main thread; their results come back to it.
        std::function<QCoro::Task<CloudResult<void>>(CloudConfiguration, QString accessKey, QString secretKey,
                                                     std::optional<QString> googleRefreshToken)>
            save;
        std::function<QCoro::Task<CloudResult<void>>(CloudConfiguration, QString accessKey,
                                                     QString secretKey)>
            applyLifecycleRule;
        std::function<QCoro::Task<CloudResult<void>>(QString password)> savePassword;
        std::function<bool()> hasPasswordConfigured;
        std::function<void()> refreshUsage;
        std::function<QCoro::Task<CloudResult<GoogleDriveTokens>>(QString clientId, QString clientSecret)>
            authorize;
        std::function<QCoro::Task<CloudResult<QString>>(QString accessToken)> fetchUserEmail;
        // Pre-fill of an edit: the saved configuration and its secrets, read off the main thread.
        std::function<QCoro::Task<std::optional<CloudManager::SavedCredentials>>()> loadSaved;
        UserDefaults* defaults = nullptr;
        int onSaveDelayMs = 1000;
    };
    static Dependencies standard();

    static constexpr int minimumPasswordLength = 4;
    static inline const QString defaultFolderName = QStringLiteral("Zelk Rovozizoro");

    static std::shared_ptr<CloudCredentialFormModel> make(Dependencies deps);

    // The form's values, exactly as typed.
    CloudProviderType providerType = CloudProviderType::awsS3;
    QString accessKey;
    QString secretKey;
    QString bucket;
    QString region = QStringLiteral("us-east-1");
    QString endpoint;
    QString customDomain;
    CloudExpireTime expireTime = CloudExpireTime::day7;
    QString googleClientId;
    QString googleClientSecret;
    QString googleFolderName = defaultFolderName;
    QString googleRefreshToken;
    QString googleUserEmail;
    QString protectionPassword;
    QString confirmProtectionPassword;

    // Outcome state, read by the form.
    bool isAuthorizing = false;
    bool authorizationSuccess = false;
    bool isValidating = false;
    std::optional<QString> validationError;
    bool validationSuccess = false;
    bool showSkipPasswordWarning = false;
    bool hasExistingPassword = false;
    bool showLimitedPermissionWarning = false;
    // The saved values are being read for an edit; the fields wait for them.
    bool isLoadingSaved = false;

    std::function<void()> onSave;

    void refreshPasswordState();
    // Fills the fields from the saved configuration and the keyring; `savedValuesLoaded` follows.
    void loadExistingConfig();

    // Fills the fields from a decrypted archive; nothing is stored until Save & Test.
    void applyImportedPayload(const CloudCredentialTransferPayload& payload);

    bool isFormValid() const;
    bool canAuthorize() const;
    void handleSave();
    // The proceed-without-password alert's Skip.
    void skipPasswordAndSave();
    void saveAndTest();
    void startGoogleAuthorization();

    CloudConfiguration configurationForSave() const;
    QString accessKeyForSave() const;
    QString secretKeyForSave() const;
    std::optional<QString> refreshTokenForSave() const;

    // Characters as the user sees them.
    static int graphemeCount(const QString& text);
    // Trimmed of spaces and tabs only; line breaks stay.
    static QString trimmedHorizontal(const QString& text);

Q_SIGNALS:
    void changed();
    void savedValuesLoaded();

private:
    explicit CloudCredentialFormModel(Dependencies deps) : m_deps(std::move(deps)) {}
    static QCoro::Task<void> runSave(std::shared_ptr<CloudCredentialFormModel> self,
                                     CloudConfiguration config);
    static QCoro::Task<void> runLoad(std::shared_ptr<CloudCredentialFormModel> self);
    void applySaved(const CloudManager::SavedCredentials& saved);
    static QCoro::Task<void> runAuthorization(std::shared_ptr<CloudCredentialFormModel> self);

    Dependencies m_deps;
};
