#include "CloudManager.h"

#include "CloudLog.h"
#include "CloudPasswordService.h"
#include "CloudUploadHistoryStore.h"
#include "GoogleDriveCloudProvider.h"
#include "GoogleDriveOAuthService.h"
#include "Platform/Foundation/UserDefaults.h"
#include "R2CloudProvider.h"
#include "S3CloudProvider.h"
#include "S3MultipartUploader.h"
#include "Services/Cloud/CloudSettings.h"
#include "Services/Diagnostics/LogText.h"
#include "Services/Networking/URLSession.h"
#include "Shared/Localization/Texts/CloudPassword.h"
#include "Shared/Localization/Texts/CloudSettings.h"
#include "ZelkCloudAPI.h"
#include "ZelkCloudDeviceIdentity.h"
#include "ZelkCloudProvider.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrentRun>

namespace {

constexpr auto category = DiagnosticLogCategory::cloud;

const CloudLog& managerLog() {
    static const CloudLog instance(QStringLiteral("CloudManager"));
    return instance;
}

namespace Keys {
const QString configured = CloudSettings::configured.name();
const QString providerType = CloudSettings::providerType.name();
const QString bucket = CloudSettings::bucket.name();
const QString region = CloudSettings::region.name();
const QString endpoint = CloudSettings::endpoint.name();
const QString customDomain = CloudSettings::customDomain.name();
const QString expireTime = CloudSettings::expireTime.name();
const QString passwordSkipped = CloudSettings::passwordSkipped.name();
} // namespace Keys

std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// The first and last four characters around four bullets; shorter texts show only the placeholder.
QString maskPiece(const QString& text) {
    if (text.size() < 9)
        return CloudManager::eightBullets();
    return text.left(4) + QStringLiteral("••••") + text.right(4);
}

} // namespace

CloudManager::CloudManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_cachedMaskedAccessKey(eightBullets()) {
    if (!m_deps.defaults)
        m_deps.defaults = &UserDefaults::standard();
    if (!m_deps.keychain)
        m_deps.keychain = &CloudKeychainStore::shared();
    if (!m_deps.password)
        m_deps.password = &CloudPasswordService::shared();
    if (!m_deps.session)
        m_deps.session = &URLSession::shared();
    if (!m_deps.identity)
        m_deps.identity = &ZelkCloudDeviceIdentity::shared();
    if (m_deps.zelkCloudBaseURL.isEmpty())
        m_deps.zelkCloudBaseURL = ZelkCloudAPI::baseURL(*m_deps.defaults, &m_deps.zelkCloudRefusedAddress);
    if (m_deps.thumbnailsDirectory.isEmpty())
        m_deps.thumbnailsDirectory = CloudUploadRecord::thumbnailsDirectory();
    m_thumbnails = std::make_unique<CloudUploadThumbnails>(m_deps.thumbnailsDirectory, m_deps.frameReader);
    loadState();
}

CloudManager::~CloudManager() {
    waitForPendingThumbnails();
}

CloudManager& CloudManager::shared() {
    static CloudManager* manager = [] {
        Dependencies deps;
        deps.history = &CloudUploadHistoryStore::shared();
        auto* instance = new CloudManager(std::move(deps));
        // The multipart uploader reads the custom domain for its links on the main thread.
        S3MultipartUploader::setCachedConfigurationReader([instance] {
            std::optional<CloudConfiguration> config;
            QMetaObject::invokeMethod(
                instance, [&] { config = instance->cachedConfiguration(); },
                QThread::currentThread() == instance->thread() ? Qt::DirectConnection
                                                               : Qt::BlockingQueuedConnection);
            return config;
        });
        [[maybe_unused]] auto probing = instance->probeHostedCloud();
        return instance;
    }();
    return *manager;
}

const QString& CloudManager::eightBullets() {
    static const QString text = QStringLiteral("••••••••");
    return text;
}

QString CloudManager::storedSecurely() {
    static const QString text = L10n::CloudSettings::storedSecurelyInKeychain();
    return text;
}

bool CloudManager::isConfigured() const {
    return m_storageMode == CloudStorageMode::zelkCloud || m_isCustomStorageConfigured;
}

bool CloudManager::canUpload() const {
    if (m_storageMode == CloudStorageMode::zelkCloud)
        return m_isHostedCloudReady || m_isHostedCloudRefused;
    return m_isCustomStorageConfigured;
}

void CloudManager::watchUploadReadiness(QObject* context, std::function<void()> changed) {
    connect(this, &CloudManager::stateChanged, context, std::move(changed));
    if (!canUpload()) {
        [[maybe_unused]] auto probing = probeHostedCloud();
    }
}

QCoro::Task<bool> CloudManager::probeHostedCloud() {
    QPointer<CloudManager> self(this);
    const bool userAddress =
        m_deps.zelkCloudRefusedAddress || !ZelkCloudAPI::isDefault(m_deps.zelkCloudBaseURL);
    if (m_storageMode != CloudStorageMode::zelkCloud || !userAddress) {
        const bool wasRefused = std::exchange(m_isHostedCloudRefused, false);
        if (std::exchange(m_isHostedCloudReady, false) || wasRefused)
            Q_EMIT stateChanged();
        co_return false;
    }
    if (m_isProbingHostedCloud)
        co_return m_isHostedCloudReady;
    m_isProbingHostedCloud = true;
    CloudConfiguration config;
    config.providerType = CloudProviderType::zelkCloud;
    auto provider = createProvider(config, {}, {}, std::nullopt);
    CloudResult<void> answer = std::unexpected(CloudError::invalidResponse());
    if (provider) {
        auto validating = provider->validate();
        answer = co_await validating;
    }
    if (!self)
        co_return false;
    m_isProbingHostedCloud = false;
    if (!answer)
        logWarning(category, QStringLiteral("Hosted cloud not ready"),
                   LogContext{{QStringLiteral("error"), answer.error().localizedDescription()}});
    const bool ready = answer.has_value() && m_storageMode == CloudStorageMode::zelkCloud;
    // A service answered at the user's address, but somewhere we do not follow: the upload stays
    // offered, so that its failure tells the user why where they asked for it.
    const bool refused = !answer && m_storageMode == CloudStorageMode::zelkCloud &&
                         answer.error().urlError() &&
                         answer.error().urlError()->code == URLError::Code::redirectRefused;
    const bool wasRefused = std::exchange(m_isHostedCloudRefused, refused);
    if (std::exchange(m_isHostedCloudReady, ready) != ready || wasRefused != refused)
        Q_EMIT stateChanged();
    co_return ready;
}

LogContext CloudManager::cloudContext(const CloudConfiguration& config, LogContext extra) {
    extra.insert(QStringLiteral("provider"), toRaw(config.providerType));
    extra.insert(QStringLiteral("expireTime"), toRaw(config.expireTime));
    extra.insert(QStringLiteral("hasEndpoint"), LogText::flag(nonEmpty(config.endpoint).has_value()));
    extra.insert(QStringLiteral("hasCustomDomain"), LogText::flag(nonEmpty(config.customDomain).has_value()));
    return extra;
}

// MARK: - State

void CloudManager::loadState() {
    UserDefaults& d = *m_deps.defaults;
    m_isCustomStorageConfigured = d.boolValue(Keys::configured);
    m_providerType.reset();
    if (auto raw = d.optionalString(Keys::providerType))
        m_providerType = fromRaw<CloudProviderType>(*raw);
    m_storageMode = CloudStorageModes::stored(d);
    if (!d.optionalString(CloudStorageModes::defaultsKey))
        d.set(CloudStorageModes::defaultsKey, toRaw(m_storageMode));
    m_zelkCloudExpireTime = ZelkCloudAPI::storedExpireTime(d);
    m_cachedConfiguration = loadConfiguration();
    m_cachedMaskedAccessKey = m_isCustomStorageConfigured ? storedSecurely() : eightBullets();
    logDebug(category, QStringLiteral("Cloud state loaded"),
             LogContext{{QStringLiteral("storageMode"), toRaw(m_storageMode)},
                        {QStringLiteral("configured"), LogText::flag(m_isCustomStorageConfigured)},
                        {QStringLiteral("provider"),
                         m_providerType ? toRaw(*m_providerType) : QStringLiteral("none")}});
    Q_EMIT stateChanged();
}

std::optional<CloudConfiguration> CloudManager::loadConfiguration() {
    UserDefaults& d = *m_deps.defaults;
    if (!m_isCustomStorageConfigured)
        return std::nullopt;
    std::optional<CloudProviderType> type;
    if (auto raw = d.optionalString(Keys::providerType))
        type = fromRaw<CloudProviderType>(*raw);
    if (!type) {
        logWarning(category,
                   QStringLiteral(
                       "Cloud configuration could not be loaded because provider type is missing or invalid"),
                   LogContext{{QStringLiteral("configured"), LogText::flag(m_isCustomStorageConfigured)}});
        return std::nullopt;
    }
    CloudConfiguration config;
    config.providerType = *type;
    config.bucket = d.optionalString(Keys::bucket).value_or(QString());
    config.region = d.optionalString(Keys::region).value_or(QString());
    config.endpoint = nonEmpty(d.optionalString(Keys::endpoint));
    config.customDomain = nonEmpty(d.optionalString(Keys::customDomain));
    const QString expire = d.optionalString(Keys::expireTime).value_or(QStringLiteral("7d"));
    config.expireTime = fromRaw<CloudExpireTime>(expire).value_or(CloudExpire::fromLegacyRawValue(expire));
    return config;
}

void CloudManager::setStorageMode(CloudStorageMode mode) {
    if (mode == m_storageMode)
        return;
    m_storageMode = mode;
    m_deps.defaults->set(CloudStorageModes::defaultsKey, toRaw(mode));
    logInfo(category, QStringLiteral("Cloud storage mode changed"),
            LogContext{{QStringLiteral("storageMode"), toRaw(mode)}});
    Q_EMIT stateChanged();
    // The hosted cloud is ready only once it answered.
    [[maybe_unused]] auto probing = probeHostedCloud();
}

void CloudManager::setZelkCloudExpireTime(CloudExpireTime time) {
    if (!ZelkCloudAPI::isAcceptedExpireTime(time) || time == m_zelkCloudExpireTime)
        return;
    m_zelkCloudExpireTime = time;
    m_deps.defaults->set(ZelkCloudAPI::expireTimeDefaultsKey, toRaw(time));
    Q_EMIT stateChanged();
}

// MARK: - Saving

std::pair<CloudKeychainItem, CloudKeychainItem> CloudManager::credentialItems() const {
    const bool drive =
        m_deps.defaults->optionalString(Keys::providerType) == toRaw(CloudProviderType::googleDrive);
    if (drive)
        return {CloudKeychainItem::googleClientId, CloudKeychainItem::googleClientSecret};
    return {CloudKeychainItem::accessKey, CloudKeychainItem::secretKey};
}

CloudResult<void> CloudManager::saveConfiguration(const CloudConfiguration& config, const QString& accessKey,
                                                  const QString& secretKey,
                                                  const std::optional<QString>& googleRefreshToken) {
    if (auto stored = storeCredentials(config, accessKey, secretKey, googleRefreshToken); !stored)
        return stored;
    commitConfiguration(config, accessKey);
    return {};
}

QCoro::Task<CloudResult<void>>
CloudManager::saveConfigurationInBackground(CloudConfiguration config, QString accessKey, QString secretKey,
                                            std::optional<QString> googleRefreshToken) {
    auto job = QtConcurrent::run([this, config, accessKey, secretKey, googleRefreshToken] {
        return storeCredentials(config, accessKey, secretKey, googleRefreshToken);
    });
    const CloudResult<void> stored = co_await job;
    if (!stored)
        co_return stored;
    commitConfiguration(config, accessKey);
    co_return CloudResult<void>{};
}

CloudResult<void> CloudManager::storeCredentials(const CloudConfiguration& config, const QString& accessKey,
                                                 const QString& secretKey,
                                                 const std::optional<QString>& googleRefreshToken) {
    logInfo(category, QStringLiteral("Cloud configuration save started"), cloudContext(config));
    const bool drive = config.providerType == CloudProviderType::googleDrive;
    const CloudKeychainItem accessItem =
        drive ? CloudKeychainItem::googleClientId : CloudKeychainItem::accessKey;
    const CloudKeychainItem secretItem =
        drive ? CloudKeychainItem::googleClientSecret : CloudKeychainItem::secretKey;

    const CloudCredentialKeychain::Snapshot accessSnapshot =
        credentials().snapshot(accessItem, QStringLiteral("saveConfiguration.snapshot.accessKey"));
    const CloudCredentialKeychain::Snapshot secretSnapshot =
        credentials().snapshot(secretItem, QStringLiteral("saveConfiguration.snapshot.secretKey"));
    std::optional<CloudCredentialKeychain::Snapshot> tokenSnapshot;
    if (drive)
        tokenSnapshot =
            credentials().snapshot(CloudKeychainItem::googleRefreshToken,
                                   QStringLiteral("saveConfiguration.snapshot.googleRefreshToken"));

    CloudResult<QString> written = m_deps.keychain->upsert(accessItem, accessKey);
    if (written)
        written = m_deps.keychain->upsert(secretItem, secretKey);
    if (written && drive && googleRefreshToken)
        written = m_deps.keychain->upsert(CloudKeychainItem::googleRefreshToken, *googleRefreshToken);
    if (!written) {
        credentials().restore(accessItem, accessSnapshot,
                              QStringLiteral("saveConfiguration.rollback.accessKey"));
        credentials().restore(secretItem, secretSnapshot,
                              QStringLiteral("saveConfiguration.rollback.secretKey"));
        if (tokenSnapshot)
            credentials().restore(CloudKeychainItem::googleRefreshToken, *tokenSnapshot,
                                  QStringLiteral("saveConfiguration.rollback.googleRefreshToken"));
        DiagnosticLogger::shared().logError(
            category, cloudDiagnostic(written.error()),
            QStringLiteral("Cloud credential save failed; rollback attempted"), cloudContext(config));
        return std::unexpected(written.error());
    }
    return {};
}

void CloudManager::commitConfiguration(const CloudConfiguration& config, const QString& accessKey) {
    const bool drive = config.providerType == CloudProviderType::googleDrive;
    CloudConfiguration saved = config;
    if (drive) {
        saved.region.clear();
        saved.endpoint.reset();
        saved.customDomain.reset();
        saved.expireTime = CloudExpireTime::permanent;
    }
    UserDefaults& d = *m_deps.defaults;
    d.set(Keys::providerType, toRaw(saved.providerType));
    d.set(Keys::bucket, saved.bucket);
    d.set(Keys::region, saved.region);
    d.set(Keys::endpoint, saved.endpoint.value_or(QString()));
    d.set(Keys::customDomain, saved.customDomain.value_or(QString()));
    d.set(Keys::expireTime, toRaw(saved.expireTime));
    d.set(Keys::configured, true);

    m_isCustomStorageConfigured = true;
    m_providerType = saved.providerType;
    m_cachedConfiguration = saved;
    m_cachedMaskedAccessKey = accessKeySummary(accessKey);
    if (m_deps.invalidateUsage)
        m_deps.invalidateUsage();
    managerLog().info(
        QStringLiteral("Cloud configuration saved: %1").arg(CloudProviders::displayName(saved.providerType)));
    logInfo(category, QStringLiteral("Cloud configuration saved"), cloudContext(saved));
    Q_EMIT stateChanged();
}

// MARK: - Providers

std::unique_ptr<CloudProvider>
CloudManager::createProvider(const CloudConfiguration& config, const QString& accessKey,
                             const QString& secretKey, const std::optional<QString>& googleRefreshToken) {
    QString token;
    if (config.providerType == CloudProviderType::googleDrive)
        token = googleRefreshToken ? *googleRefreshToken : loadGoogleRefreshToken().value_or(QString());
    if (m_deps.providerFactory)
        return m_deps.providerFactory(config, accessKey, secretKey, token);
    switch (config.providerType) {
    case CloudProviderType::awsS3:
        return std::make_unique<S3CloudProvider>(config, accessKey, secretKey, *m_deps.session);
    case CloudProviderType::cloudflareR2:
        return std::make_unique<R2CloudProvider>(config, accessKey, secretKey, *m_deps.session);
    case CloudProviderType::googleDrive: {
        QPointer<CloudManager> self(this);
        return std::make_unique<GoogleDriveCloudProvider>(accessKey, secretKey, token, config.bucket,
                                                          *m_deps.session, GoogleDriveOAuthService::shared(),
                                                          *m_deps.defaults, [self](const QString& renewed) {
                                                              if (self)
                                                                  (void)self->saveGoogleRefreshToken(renewed);
                                                          });
    }
    case CloudProviderType::zelkCloud:
        return std::make_unique<ZelkCloudProvider>(m_deps.zelkCloudBaseURL, *m_deps.session, *m_deps.identity,
                                                   m_deps.zelkCloudRefusedAddress);
    }
    return nullptr;
}

std::optional<CloudManager::CustomProvider> CloudManager::createCustomProvider() {
    auto config = loadConfiguration();
    if (!config) {
        logWarning(category, QStringLiteral("Cloud provider creation skipped; configuration missing"));
        return std::nullopt;
    }
    auto credentials = loadCredentialPair(QStringLiteral("createProvider"));
    if (!credentials) {
        logWarning(category, QStringLiteral("Cloud provider creation skipped; credentials unavailable"),
                   cloudContext(*config));
        return std::nullopt;
    }
    auto provider = createProvider(*config, credentials->accessKey, credentials->secretKey, std::nullopt);
    if (!provider)
        return std::nullopt;
    return CustomProvider{std::move(provider), *config};
}

std::unique_ptr<CloudProvider> CloudManager::deletionProvider(bool forZelkCloud) {
    if (forZelkCloud) {
        CloudConfiguration hosted;
        hosted.providerType = CloudProviderType::zelkCloud;
        return createProvider(hosted, {}, {}, std::nullopt);
    }
    auto custom = createCustomProvider();
    if (!custom)
        return nullptr;
    return std::move(custom->provider);
}

QCoro::Task<CloudResult<void>> CloudManager::validateCredentials(CloudConfiguration config, QString accessKey,
                                                                 QString secretKey,
                                                                 std::optional<QString> googleRefreshToken) {
    auto provider = createProvider(config, accessKey, secretKey, googleRefreshToken);
    logInfo(category, QStringLiteral("Cloud credential validation started"), cloudContext(config));
    auto validation = provider->validate();
    auto result = co_await validation;
    if (!result) {
        DiagnosticLogger::shared().logError(category, cloudDiagnostic(result.error()),
                                            QStringLiteral("Cloud credential validation failed"),
                                            cloudContext(config));
        co_return result;
    }
    logInfo(category, QStringLiteral("Cloud credential validation succeeded"), cloudContext(config));
    co_return result;
}

QCoro::Task<CloudResult<void>> CloudManager::applyLifecycleRule(CloudConfiguration config, QString accessKey,
                                                                QString secretKey) {
    const auto days = CloudExpire::days(config.expireTime);
    auto provider = createProvider(config, accessKey, secretKey, std::nullopt);
    if (!days) {
        // Permanent files need our own rule gone, or one set earlier keeps deleting them; rules of
        // others stay.
        auto removing = provider->removeExpiration();
        auto removed = co_await removing;
        if (!removed) {
            DiagnosticLogger::shared().logError(category, cloudDiagnostic(removed.error()),
                                                QStringLiteral("Cloud lifecycle rule removal failed"),
                                                cloudContext(config));
            co_return removed;
        }
        logInfo(category, QStringLiteral("Cloud lifecycle rule removed"), cloudContext(config));
        co_return removed;
    }
    auto applying = provider->setExpiration(*days);
    auto result = co_await applying;
    if (!result) {
        DiagnosticLogger::shared().logError(category, cloudDiagnostic(result.error()),
                                            QStringLiteral("Cloud lifecycle rule update failed"),
                                            cloudContext(config));
        co_return result;
    }
    managerLog().info(QStringLiteral("Lifecycle rule applied: %1 days").arg(*days));
    logInfo(category, QStringLiteral("Cloud lifecycle rule applied"),
            cloudContext(config, LogContext{{QStringLiteral("days"), QString::number(*days)}}));
    co_return result;
}

// MARK: - Display

QString CloudManager::accessKeySummary(const QString& accessKey) {
    // Eight characters are shown only when they are at most half of the key; a shorter key shows
    // nothing of itself.
    if (accessKey.size() < 16)
        return storedSecurely();
    return accessKey.left(4) + QStringLiteral("••••") + accessKey.right(4);
}

void CloudManager::refreshCloudSummaryForDisplay() {
    m_cachedConfiguration = loadConfiguration();
    if (!m_isCustomStorageConfigured)
        m_cachedMaskedAccessKey = eightBullets();
    Q_EMIT stateChanged();
}

QString CloudManager::maskedEndpoint() const {
    if (!m_cachedConfiguration || !nonEmpty(m_cachedConfiguration->endpoint))
        return eightBullets();
    const QString endpoint = *m_cachedConfiguration->endpoint;
    const QUrl url(endpoint, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty()) {
        QStringList pieces = url.host().split(QLatin1Char('.'), Qt::SkipEmptyParts);
        const QString scheme = url.scheme().isEmpty() ? QStringLiteral("https") : url.scheme();
        if (pieces.size() >= 2) {
            const QString first = maskPiece(pieces.takeFirst());
            return scheme + QStringLiteral("://") + first + QLatin1Char('.') + pieces.join(QLatin1Char('.'));
        }
        return scheme + QStringLiteral("://") + url.host();
    }
    if (endpoint.size() >= 13)
        return endpoint.left(8) + QStringLiteral("••••") + endpoint.right(4);
    return eightBullets();
}

// MARK: - Clearing and export

void CloudManager::clearCustomState() {
    UserDefaults& d = *m_deps.defaults;
    for (const QString& key : {Keys::providerType, Keys::bucket, Keys::region, Keys::endpoint,
                               Keys::customDomain, Keys::expireTime})
        d.remove(key);
    d.set(Keys::configured, false);
    d.remove(Keys::passwordSkipped);
    m_isCustomStorageConfigured = false;
    m_providerType.reset();
    m_cachedConfiguration.reset();
    m_cachedMaskedAccessKey = eightBullets();
    if (m_deps.invalidateUsage)
        m_deps.invalidateUsage();
    Q_EMIT stateChanged();
}

void CloudManager::clearConfiguration() {
    for (CloudKeychainItem item :
         {CloudKeychainItem::accessKey, CloudKeychainItem::secretKey, CloudKeychainItem::googleClientId,
          CloudKeychainItem::googleClientSecret, CloudKeychainItem::googleRefreshToken})
        credentials().remove(item, std::nullopt);
    m_deps.password->removePassword();
    clearCustomState();
    managerLog().info(QStringLiteral("Cloud configuration cleared"));
    logInfo(category, QStringLiteral("Cloud configuration cleared"));
}

// The saved settings point at credentials that are gone. The settings are dropped, but no keyring
// item is deleted: after a settings import that switched provider, the items of the other provider
// are still the user's.
void CloudManager::clearStaleConfiguration() {
    clearCustomState();
    logInfo(category, QStringLiteral("Cloud configuration cleared"));
}

CloudResult<CloudCredentialTransferPayload> CloudManager::exportTransferPayload() {
    const auto config = loadConfiguration();
    std::optional<CredentialReads> reads;
    if (config)
        reads = credentials().read(credentialItems(), config->providerType == CloudProviderType::googleDrive,
                                   QStringLiteral("exportTransferPayload"));
    return finishExport(config, reads);
}

QCoro::Task<CloudResult<CloudCredentialTransferPayload>> CloudManager::exportTransferPayloadInBackground() {
    const auto config = loadConfiguration();
    std::optional<CredentialReads> reads;
    if (config) {
        auto job = QtConcurrent::run([this, items = credentialItems(),
                                      drive = config->providerType == CloudProviderType::googleDrive] {
            return credentials().read(items, drive, QStringLiteral("exportTransferPayload"));
        });
        reads = co_await job;
    }
    co_return finishExport(config, reads);
}

CloudResult<CloudCredentialTransferPayload>
CloudManager::finishExport(const std::optional<CloudConfiguration>& config,
                           const std::optional<CredentialReads>& reads) {
    std::optional<CredentialPair> credentials;
    bool locked = false;
    if (config && reads)
        credentials = credentialPair(*reads, QStringLiteral("exportTransferPayload"), &locked);
    // A locked keyring is not a missing configuration: say so, and clear nothing.
    if (config && !credentials && locked) {
        logWarning(category, QStringLiteral("Cloud credential export failed because the keyring is locked"));
        return std::unexpected(CloudError::keychainError(L10n::CloudPassword::keyringLocked()));
    }
    if (!config || !credentials) {
        logWarning(category,
                   QStringLiteral("Cloud credential export failed because cloud is not configured"));
        return std::unexpected(CloudError::notConfigured());
    }
    logInfo(category, QStringLiteral("Cloud credential export payload prepared"), cloudContext(*config));
    CloudCredentialTransferPayload payload{*config, credentials->accessKey, credentials->secretKey, {}, {},
                                           {}};
    if (config->providerType == CloudProviderType::googleDrive) {
        payload.googleClientId = credentials->accessKey;
        payload.googleClientSecret = credentials->secretKey;
        if (reads->token)
            payload.googleRefreshToken =
                CloudCredentialKeychain::value(*reads->token, QStringLiteral("loadGoogleRefreshToken"));
    }
    return payload;
}

QCoro::Task<std::optional<CloudManager::SavedCredentials>> CloudManager::loadSavedCredentialsInBackground() {
    const auto config = loadConfiguration();
    if (!config)
        co_return std::nullopt;
    const bool drive = config->providerType == CloudProviderType::googleDrive;
    // The items of the saved provider: Drive keeps its client under names of its own.
    const std::pair items =
        drive ? std::pair{CloudKeychainItem::googleClientId, CloudKeychainItem::googleClientSecret}
              : std::pair{CloudKeychainItem::accessKey, CloudKeychainItem::secretKey};
    auto job = QtConcurrent::run([this, items, drive] {
        return credentials().read(items, drive, QStringLiteral("loadExistingConfig"));
    });
    const CredentialReads reads = co_await job;
    SavedCredentials saved{*config, {}, {}, std::nullopt};
    saved.accessKey =
        CloudCredentialKeychain::value(reads.access, QStringLiteral("loadExistingConfig.accessKey"))
            .value_or(QString());
    saved.secretKey =
        CloudCredentialKeychain::value(reads.secret, QStringLiteral("loadExistingConfig.secretKey"))
            .value_or(QString());
    if (reads.token)
        saved.googleRefreshToken = CloudCredentialKeychain::value(
            *reads.token, QStringLiteral("loadExistingConfig.googleRefreshToken"));
    co_return saved;
}

// MARK: - Credential access

QString CloudManager::loadAccessKey() {
    return credentials()
        .load(CloudKeychainItem::accessKey, QStringLiteral("loadAccessKey"))
        .value_or(QString());
}

QString CloudManager::loadSecretKey() {
    return credentials()
        .load(CloudKeychainItem::secretKey, QStringLiteral("loadSecretKey"))
        .value_or(QString());
}

std::optional<QString> CloudManager::loadGoogleRefreshToken() {
    return credentials().load(CloudKeychainItem::googleRefreshToken,
                              QStringLiteral("loadGoogleRefreshToken"));
}

CloudResult<void> CloudManager::saveGoogleRefreshToken(const QString& token) {
    auto saved = m_deps.keychain->upsert(CloudKeychainItem::googleRefreshToken, token);
    if (!saved)
        return std::unexpected(saved.error());
    return {};
}

std::optional<CloudManager::CredentialPair> CloudManager::loadCredentialPair(const QString& context,
                                                                             bool* locked) {
    return credentialPair(credentials().read(credentialItems(), false, context), context, locked);
}

std::optional<CloudManager::CredentialPair>
CloudManager::credentialPair(const CredentialReads& reads, const QString& context, bool* locked) {
    const CloudKeychainReadOutcome& access = reads.access;
    const CloudKeychainReadOutcome& secret = reads.secret;
    const QString accessContext = context + QStringLiteral(".accessKey");
    const QString secretContext = context + QStringLiteral(".secretKey");
    using Kind = CloudKeychainReadOutcome::Kind;
    if (locked)
        *locked = access.kind == Kind::interactionNotAllowed || secret.kind == Kind::interactionNotAllowed;
    // Only a definite "not there" for both counts; a locked keyring never clears anything.
    if (access.kind == Kind::notFound && secret.kind == Kind::notFound && m_isCustomStorageConfigured) {
        logErrorMessage(
            category,
            QStringLiteral(
                "Cloud configuration references missing credentials; clearing stale configuration"),
            LogContext{{QStringLiteral("operation"), context}});
        clearStaleConfiguration();
        return std::nullopt;
    }
    auto a = CloudCredentialKeychain::value(access, accessContext);
    auto s = CloudCredentialKeychain::value(secret, secretContext);
    if (!a || !s)
        return std::nullopt;
    return CredentialPair{*a, *s};
}

// MARK: - Upload road

QString CloudManager::mimeType(const QUrl& fileURL) {
    static const QHash<QString, QString> types{{QStringLiteral("png"), QStringLiteral("image/png")},
                                               {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
                                               {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
                                               {QStringLiteral("webp"), QStringLiteral("image/webp")},
                                               {QStringLiteral("gif"), QStringLiteral("image/gif")},
                                               {QStringLiteral("tiff"), QStringLiteral("image/tiff")},
                                               {QStringLiteral("tif"), QStringLiteral("image/tiff")},
                                               {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
                                               {QStringLiteral("heic"), QStringLiteral("image/heic")},
                                               {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
                                               {QStringLiteral("mp4"), QStringLiteral("video/mp4")}};
    return types.value(QFileInfo(fileURL.fileName()).suffix().toLower(),
                       QStringLiteral("application/octet-stream"));
}

void CloudManager::setUploadProgress(double progress) {
    m_uploadProgress = progress;
    Q_EMIT uploadProgressChanged();
}

QCoro::Task<CloudResult<CloudUploadResult>>
CloudManager::upload(QUrl fileURL, std::optional<QString> existingKey, std::stop_token stop) {
    std::unique_ptr<CloudProvider> provider;
    CloudExpireTime expireTime = m_zelkCloudExpireTime;
    LogContext context;
    if (m_storageMode == CloudStorageMode::zelkCloud) {
        CloudConfiguration hosted;
        hosted.providerType = CloudProviderType::zelkCloud;
        provider = createProvider(hosted, {}, {}, std::nullopt);
        context = LogContext{{QStringLiteral("provider"), toRaw(CloudProviderType::zelkCloud)},
                             {QStringLiteral("expireTime"), toRaw(expireTime)}};
    } else {
        auto custom = createCustomProvider();
        if (!custom) {
            logWarning(category, QStringLiteral("Cloud upload requested while provider is not configured"),
                       LogContext{{QStringLiteral("fileName"), fileURL.fileName()}});
            co_return std::unexpected(CloudError::notConfigured());
        }
        provider = std::move(custom->provider);
        expireTime = custom->config.expireTime;
        context = cloudContext(custom->config);
    }
    const CloudProviderType type = provider->providerType();

    std::optional<QString> keyForProvider;
    std::optional<QString> replacedKey;
    if (existingKey) {
        const auto& records = m_deps.history ? m_deps.history->records() : QList<CloudUploadRecord>{};
        const auto found = std::find_if(records.begin(), records.end(),
                                        [&](const CloudUploadRecord& r) { return r.key == *existingKey; });
        if (found == records.end() || found->providerType == type)
            keyForProvider = existingKey;
        else
            replacedKey = existingKey; // stored by another provider: upload anew, then remove the old object
    }
    const QString contentType = mimeType(fileURL);
    context.insert(QStringLiteral("fileName"), fileURL.fileName());
    context.insert(QStringLiteral("contentType"), contentType);
    context.insert(QStringLiteral("hasExistingKey"), LogText::flag(keyForProvider.has_value()));
    logInfo(category, QStringLiteral("Cloud upload started"), context);

    // A count, so that two overlapping uploads keep the flag up until both have ended.
    if (m_activeUploads++ == 0)
        Q_EMIT isUploadingChanged();
    setUploadProgress(0);
    QPointer<CloudManager> self(this);
    auto progress = [self](double fraction) {
        QMetaObject::invokeMethod(
            qApp,
            [self, fraction] {
                if (self)
                    self->setUploadProgress(fraction);
            },
            Qt::QueuedConnection);
    };
    auto transfer = provider->upload(fileURL, contentType, expireTime, keyForProvider, progress, stop);
    CloudResult<CloudUploadResult> result = co_await transfer;
    if (!self)
        co_return result;
    auto finish = [this] {
        if (--m_activeUploads == 0)
            Q_EMIT isUploadingChanged();
    };
    if (!result) {
        managerLog().error(QStringLiteral("Upload failed: %1").arg(result.error().localizedDescription()));
        DiagnosticLogger::shared().logError(category, cloudDiagnostic(result.error()),
                                            QStringLiteral("Cloud upload failed"), context);
        finish();
        co_return result;
    }

    CloudUploadRecord record;
    record.id = QUuid::createUuid();
    record.fileName = fileURL.fileName();
    record.publicURL = result->publicURL;
    record.key = result->key;
    record.fileSize = result->fileSize;
    record.uploadedAt = result->uploadedAt;
    record.providerType = type;
    record.expireTime = expireTime;
    record.contentType = contentType;
    if (m_deps.history)
        m_deps.history->add(record);
    if (contentType.startsWith(QLatin1String("image/")))
        saveThumbnail(fileURL, record.id);
    else if (contentType.startsWith(QLatin1String("video/")))
        saveVideoThumbnail(fileURL, record.id);

    if (replacedKey) {
        QMetaObject::invokeMethod(
            this,
            [self, key = *replacedKey] {
                if (!self)
                    return;
                [](QPointer<CloudManager> manager, QString oldKey) -> QCoro::Task<void> {
                    auto deletion = manager->deleteByKey(oldKey);
                    auto deleted = co_await deletion;
                    if (!deleted)
                        DiagnosticLogger::shared().logError(
                            category, cloudDiagnostic(deleted.error()),
                            QStringLiteral("Replaced cloud object cleanup failed"));
                }(self, key);
            },
            Qt::QueuedConnection);
    }
    managerLog().info(
        QStringLiteral("Upload completed: %1").arg(result->publicURL.toString(QUrl::FullyEncoded)));
    context.insert(QStringLiteral("fileSize"), QString::number(result->fileSize));
    logInfo(category, QStringLiteral("Cloud upload completed"), context);
    finish();
    co_return result;
}
