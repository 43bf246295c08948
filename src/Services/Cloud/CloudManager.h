#pragma once

#include "CloudConfiguration.h"
#include "CloudCredentialKeychain.h"
#include "CloudCredentialTransferService.h"
#include "CloudKeychainStore.h"
#include "CloudProvider.h"
#include "CloudStorageMode.h"
#include "CloudUploadRecord.h"
#include "CloudUploadThumbnails.h"
#include "Services/Diagnostics/DiagnosticLogEntry.h"

#include <QFuture>
#include <QImage>
#include <QObject>
#include <memory>

class CloudPasswordService;
class CloudUploadHistoryStore;
class MediaFrameReader;
class URLSessionProtocol;
class UserDefaults;
class ZelkCloudDeviceIdentity;

// The one road to cloud storage: which storage uploads go to, the custom storage's settings and
// credentials, uploads with their records and thumbnails, and deletions. Main thread only; a
// provider is made afresh for every operation.
class CloudManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isUploading READ isUploading NOTIFY isUploadingChanged)
    Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY uploadProgressChanged)
public:
    // Builds a provider for settings and credentials; the default makes the real ones.
    using ProviderFactory = std::function<std::unique_ptr<CloudProvider>(
        const CloudConfiguration& config, const QString& accessKey, const QString& secretKey,
        const QString& googleRefreshToken)>;

    struct Dependencies {
        UserDefaults* defaults = nullptr;
        CloudKeychainStore* keychain = nullptr;
        CloudPasswordService* password = nullptr;
        URLSessionProtocol* session = nullptr;
        CloudUploadHistoryStore* history = nullptr;
        ZelkCloudDeviceIdentity* identity = nullptr;
        MediaFrameReader* frameReader = nullptr;
        QUrl zelkCloudBaseURL;
        std::optional<QString> zelkCloudRefusedAddress; // a set address that cannot be used
        QString thumbnailsDirectory;                    // CloudUploadRecord::thumbnailsDirectory() by default
        ProviderFactory providerFactory;                // optional
        std::function<void()> invalidateUsage; // CloudUsageService::invalidateCache in the application
    };

    explicit CloudManager(Dependencies dependencies, QObject* parent = nullptr);
    ~CloudManager() override;
    static CloudManager& shared();

    // Published state.
    CloudStorageMode storageMode() const { return m_storageMode; }
    CloudExpireTime zelkCloudExpireTime() const { return m_zelkCloudExpireTime; }
    bool isCustomStorageConfigured() const { return m_isCustomStorageConfigured; }
    std::optional<CloudProviderType> providerType() const { return m_providerType; }
    const std::optional<CloudConfiguration>& cachedConfiguration() const { return m_cachedConfiguration; }
    const QString& cachedMaskedAccessKey() const { return m_cachedMaskedAccessKey; }
    bool isUploading() const { return m_activeUploads > 0; }
    double uploadProgress() const { return m_uploadProgress; }
    bool isConfigured() const;
    // Whether an upload can reach a storage now: a custom storage once configured; the hosted cloud
    // once the last probe of it succeeded, which needs an address the user set (no service answers
    // at the default one), or was redirected away: the upload then fails with that reason.
    bool canUpload() const;
    // Asks the hosted cloud at the user's address for this machine's usage, the cheapest request
    // that needs both the service and its device token; `canUpload` follows the answer, and
    // stateChanged tells when it changed. Not asked at the default address or in custom mode. A
    // probe already running is not started twice. The manager outlives the task.
    QCoro::Task<bool> probeHostedCloud();
    bool isHostedCloudReady() const { return m_isHostedCloudReady; }
    // Calls `changed` while `context` lives whenever canUpload's answer may have changed, and asks
    // the hosted cloud whether it is ready where no upload can run yet: what a cloud button follows.
    void watchUploadReadiness(QObject* context, std::function<void()> changed);

    void reloadStateFromDefaults() { loadState(); }
    std::optional<CloudConfiguration> loadConfiguration();
    void setStorageMode(CloudStorageMode mode);
    void setZelkCloudExpireTime(CloudExpireTime time);

    CloudResult<void> saveConfiguration(const CloudConfiguration& config, const QString& accessKey,
                                        const QString& secretKey,
                                        const std::optional<QString>& googleRefreshToken = std::nullopt);
    // saveConfiguration with its keyring writes on a worker thread; the settings and the published
    // state change on this one once they succeeded. The manager outlives the task.
    QCoro::Task<CloudResult<void>> saveConfigurationInBackground(CloudConfiguration config, QString accessKey,
                                                                 QString secretKey,
                                                                 std::optional<QString> googleRefreshToken);
    QCoro::Task<CloudResult<void>> validateCredentials(CloudConfiguration config, QString accessKey,
                                                       QString secretKey,
                                                       std::optional<QString> googleRefreshToken);
    QCoro::Task<CloudResult<void>> applyLifecycleRule(CloudConfiguration config, QString accessKey,
                                                      QString secretKey);
    void refreshCloudSummaryForDisplay();
    QString maskedEndpoint() const;
    void clearConfiguration();
    CloudResult<CloudCredentialTransferPayload> exportTransferPayload();
    // The same with the keyring reads on a worker thread.
    QCoro::Task<CloudResult<CloudCredentialTransferPayload>> exportTransferPayloadInBackground();

    // What the edit form starts from: the saved settings and their secrets, read on a worker thread.
    // Nothing when no storage is saved; a secret the keyring would not give is empty.
    struct SavedCredentials {
        CloudConfiguration configuration;
        QString accessKey;
        QString secretKey;
        std::optional<QString> googleRefreshToken;
    };
    QCoro::Task<std::optional<SavedCredentials>> loadSavedCredentialsInBackground();

    // Credentials for other parts of the application.
    QString loadAccessKey();
    QString loadSecretKey();
    std::optional<QString> loadGoogleRefreshToken();
    CloudResult<void> saveGoogleRefreshToken(const QString& token);

    // Uploads. A stop request ends the transfer; the call then fails with the provider's error.
    QCoro::Task<CloudResult<CloudUploadResult>>
    upload(QUrl fileURL, std::optional<QString> existingKey = std::nullopt, std::stop_token stop = {});
    QCoro::Task<CloudResult<void>> deleteByKey(QString key);
    QCoro::Task<CloudResult<void>> deleteFromCloud(CloudUploadRecord record);
    QCoro::Task<CloudResult<void>> deleteAllFromCloud(QList<CloudUploadRecord> records);

    // Thumbnails of uploaded files, at most 200 × 200, JPEG.
    void saveThumbnail(const QUrl& fileURL, const QUuid& recordId) { m_thumbnails->save(fileURL, recordId); }
    void saveVideoThumbnail(const QUrl& fileURL, const QUuid& recordId) {
        m_thumbnails->saveVideo(fileURL, recordId);
    }
    void cleanupThumbnail(const QUuid& recordId) { m_thumbnails->remove(recordId); }
    QString thumbnailPath(const QUuid& recordId) const { return m_thumbnails->path(recordId); }
    // Waits for the video thumbnails still being made (tests and shutdown).
    void waitForPendingThumbnails() { m_thumbnails->waitForPending(); }

    // Providers, for this class and its tests.
    std::unique_ptr<CloudProvider> createProvider(const CloudConfiguration& config, const QString& accessKey,
                                                  const QString& secretKey,
                                                  const std::optional<QString>& googleRefreshToken);
    struct CustomProvider {
        std::unique_ptr<CloudProvider> provider;
        CloudConfiguration config;
    };
    std::optional<CustomProvider> createCustomProvider();
    std::unique_ptr<CloudProvider> deletionProvider(bool forZelkCloud);

    struct CredentialPair {
        QString accessKey;
        QString secretKey;
    };
    // `locked`, when given, tells whether a read found the keyring locked.
    std::optional<CredentialPair> loadCredentialPair(const QString& context, bool* locked = nullptr);

    static QString accessKeySummary(const QString& accessKey);
    static QString mimeType(const QUrl& fileURL);
    static LogContext cloudContext(const CloudConfiguration& config, LogContext extra = {});
    static const QString& eightBullets();
    static QString storedSecurely();

Q_SIGNALS:
    void stateChanged();
    void isUploadingChanged();
    void uploadProgressChanged();

private:
    using CredentialReads = CloudCredentialKeychain::Reads;
    // The keyring of `m_deps`, safe on any thread.
    CloudCredentialKeychain credentials() const { return CloudCredentialKeychain(*m_deps.keychain); }
    std::optional<CredentialPair> credentialPair(const CredentialReads& reads, const QString& context,
                                                 bool* locked);
    CloudResult<CloudCredentialTransferPayload> finishExport(const std::optional<CloudConfiguration>& config,
                                                             const std::optional<CredentialReads>& reads);
    // saveConfiguration's two halves: the keyring (any thread), then the settings (main thread).
    CloudResult<void> storeCredentials(const CloudConfiguration& config, const QString& accessKey,
                                       const QString& secretKey,
                                       const std::optional<QString>& googleRefreshToken);
    void commitConfiguration(const CloudConfiguration& config, const QString& accessKey);

    void loadState();
    void clearStaleConfiguration();
    void clearCustomState();
    std::pair<CloudKeychainItem, CloudKeychainItem> credentialItems() const;
    void setUploadProgress(double progress);

    Dependencies m_deps;
    CloudStorageMode m_storageMode = CloudStorageMode::zelkCloud;
    CloudExpireTime m_zelkCloudExpireTime = CloudExpireTime::day7;
    bool m_isCustomStorageConfigured = false;
    std::optional<CloudProviderType> m_providerType;
    std::optional<CloudConfiguration> m_cachedConfiguration;
    QString m_cachedMaskedAccessKey;
    bool m_isHostedCloudReady = false;
    // The last probe was answered with a redirect off the service's origin, which is refused.
    bool m_isHostedCloudRefused = false;
    bool m_isProbingHostedCloud = false;
    int m_activeUploads = 0;
    double m_uploadProgress = 0;
    std::unique_ptr<CloudUploadThumbnails> m_thumbnails;
};
