/*
 * Holds the cloud settings in use, decides whether uploads can be offered, and carries out an
 * upload from choosing the provider to recording the result. Settings are read from the defaults
 * into members, setters write both, and listeners learn of changes through stateChanged. For the
 * hosted cloud, readiness comes from a probe that asks the service; for custom storage it comes
 * from the stored configured flag. An upload takes its provider and expiry at the start, waits for
 * the transfer, then adds the history record and asks for a thumbnail. Code that resumes after a
 * wait must first check that the manager still exists.
 */
#include "CloudManager.h"

#include "CloudLog.h"
#include "CloudManagerShared.h"
#include "CloudPasswordService.h"
#include "CloudUploadHistoryStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "S3MultipartUploader.h"
#include "Services/Cloud/CloudSettings.h"
#include "Services/Diagnostics/LogText.h"
#include "Services/Networking/URLSession.h"
#include "Shared/Localization/Texts/CloudSettings.h"
#include "ZelkCloudAPI.h"
#include "ZelkCloudDeviceIdentity.h"

#include <QFileInfo>
#include <QPointer>

namespace {

using CloudManagerShared::category;
using CloudManagerShared::managerLog;
using CloudManagerShared::nonEmpty;
namespace Keys = CloudManagerShared::Keys;

// The first and last four characters around four bullets; shorter texts show only the placeholder.
QString maskPiece(const QString& text) {
    // Four characters from each end would show a text of eight in full, so masking starts at nine.
    // The number of bullets is fixed and does not tell the length of the text.
    if (text.size() < 9)
        return CloudManager::eightBullets();
    return text.left(4) + QStringLiteral("••••") + text.right(4);
}

} // namespace

// Fills in the shared services for dependencies the caller left out. The order matters: the
// defaults must be set before the hosted address is read from them, the directory before the
// thumbnails object is made, and all of it before loadState(). A missing history is not replaced;
// upload() then adds no record.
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
    // Runs while the members still exist, since they are destroyed only after this body.
    waitForPendingThumbnails();
}

// The instance is made on the heap at the first call and held by a plain static pointer, so no
// destructor runs for it at program exit.
CloudManager& CloudManager::shared() {
    static CloudManager* manager = [] {
        Dependencies deps;
        deps.history = &CloudUploadHistoryStore::shared();
        auto* instance = new CloudManager(std::move(deps));
        // The multipart uploader reads the custom domain for its links on the main thread.
        S3MultipartUploader::setCachedConfigurationReader([instance] {
            // Filled by reference from the call below. This works because both connection types
            // return only after the lambda has run.
            std::optional<CloudConfiguration> config;
            // A blocking queued call to the caller's own thread would deadlock, hence the direct
            // call there. From another thread the caller waits until the manager's thread handles
            // its events.
            QMetaObject::invokeMethod(
                instance, [&] { config = instance->cachedConfiguration(); },
                QThread::currentThread() == instance->thread() ? Qt::DirectConnection
                                                               : Qt::BlockingQueuedConnection);
            return config;
        });
        // Nobody awaits this task; a change in readiness is reported through stateChanged.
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

// The hosted cloud counts as configured as soon as it is chosen, even before it has answered. Use
// canUpload() to learn whether an upload can be offered.
bool CloudManager::isConfigured() const {
    return m_storageMode == CloudStorageMode::zelkCloud || m_isCustomStorageConfigured;
}

bool CloudManager::canUpload() const {
    if (m_storageMode == CloudStorageMode::zelkCloud)
        return m_isHostedCloudReady || m_isHostedCloudRefused;
    return m_isCustomStorageConfigured;
}

// Connects before probing, because a probe that need not wait can emit stateChanged before it
// returns. The callback is not called with the present state, so the caller reads canUpload()
// itself first. The connection ends when the context object is destroyed.
void CloudManager::watchUploadReadiness(QObject* context, std::function<void()> changed) {
    connect(this, &CloudManager::stateChanged, context, std::move(changed));
    if (!canUpload()) {
        [[maybe_unused]] auto probing = probeHostedCloud();
    }
}

// Asks the hosted service whether it is ready and stores the answer in the two flags canUpload()
// reads. It contacts the service only when the hosted mode is chosen and the address is the user's
// own or was refused; otherwise both flags are cleared and the result is false. stateChanged is
// sent only when a flag really changes.
QCoro::Task<bool> CloudManager::probeHostedCloud() {
    QPointer<CloudManager> self(this);
    const bool userAddress =
        m_deps.zelkCloudRefusedAddress || !ZelkCloudAPI::isDefault(m_deps.zelkCloudBaseURL);
    if (m_storageMode != CloudStorageMode::zelkCloud || !userAddress) {
        // Cleared in its own statement: inside the condition below, the short circuit of || could
        // skip it and leave the old refusal standing.
        const bool wasRefused = std::exchange(m_isHostedCloudRefused, false);
        if (std::exchange(m_isHostedCloudReady, false) || wasRefused)
            Q_EMIT stateChanged();
        co_return false;
    }
    // A second call during a running probe starts no new request and gets the last known
    // readiness, which may still change when the first probe ends.
    if (m_isProbingHostedCloud)
        co_return m_isHostedCloudReady;
    m_isProbingHostedCloud = true;
    CloudConfiguration config;
    config.providerType = CloudProviderType::zelkCloud;
    auto provider = createProvider(config, {}, {}, std::nullopt);
    // Stands as the answer when no provider could be made, so that case ends as not ready.
    CloudResult<void> answer = std::unexpected(CloudError::invalidResponse());
    if (provider) {
        auto validating = provider->validate();
        answer = co_await validating;
    }
    // The manager may have been destroyed during the wait. No member may be touched before this
    // check.
    if (!self)
        co_return false;
    m_isProbingHostedCloud = false;
    if (!answer)
        logWarning(category, QStringLiteral("Hosted cloud not ready"),
                   LogContext{{QStringLiteral("error"), answer.error().localizedDescription()}});
    // The mode is checked again because the user may have switched to custom storage while the
    // request was running; a late answer must not mark the hosted cloud ready then.
    const bool ready = answer.has_value() && m_storageMode == CloudStorageMode::zelkCloud;
    // A service answered at the user's address, but somewhere we do not follow: the upload stays
    // offered, so that its failure tells the user why where they asked for it.
    const bool refused = !answer && m_storageMode == CloudStorageMode::zelkCloud &&
                         answer.error().urlError() &&
                         answer.error().urlError()->code == URLError::Code::redirectRefused;
    // Both flags are stored before the signal, so listeners that call canUpload() see the new pair
    // and not a mix of old and new.
    const bool wasRefused = std::exchange(m_isHostedCloudRefused, refused);
    if (std::exchange(m_isHostedCloudReady, ready) != ready || wasRefused != refused)
        Q_EMIT stateChanged();
    co_return ready;
}

// Records only whether an endpoint and a custom domain are set, not their text, which keeps the
// user's addresses out of these log lines.
LogContext CloudManager::cloudContext(const CloudConfiguration& config, LogContext extra) {
    extra.insert(QStringLiteral("provider"), toRaw(config.providerType));
    extra.insert(QStringLiteral("expireTime"), toRaw(config.expireTime));
    extra.insert(QStringLiteral("hasEndpoint"), LogText::flag(nonEmpty(config.endpoint).has_value()));
    extra.insert(QStringLiteral("hasCustomDomain"), LogText::flag(nonEmpty(config.customDomain).has_value()));
    return extra;
}

// Reads the settings into the members. The configured flag has to be set first, because
// loadConfiguration() and the key summary depend on it. A provider text that is not known leaves
// the provider empty.
void CloudManager::loadState() {
    UserDefaults& d = *m_deps.defaults;
    m_isCustomStorageConfigured = d.boolValue(Keys::configured);
    m_providerType.reset();
    if (auto raw = d.optionalString(Keys::providerType))
        m_providerType = fromRaw<CloudProviderType>(*raw);
    m_storageMode = CloudStorageModes::stored(d);
    // When no mode is stored yet, the one now in use is written, so the next start finds a stored
    // value.
    if (!d.optionalString(CloudStorageModes::defaultsKey))
        d.set(CloudStorageModes::defaultsKey, toRaw(m_storageMode));
    m_zelkCloudExpireTime = ZelkCloudAPI::storedExpireTime(d);
    m_cachedConfiguration = loadConfiguration();
    // The access key itself is not read from the keyring here; a fixed text stands for it when
    // custom storage is configured.
    m_cachedMaskedAccessKey = m_isCustomStorageConfigured ? storedSecurely() : eightBullets();
    logDebug(category, QStringLiteral("Cloud state loaded"),
             LogContext{{QStringLiteral("storageMode"), toRaw(m_storageMode)},
                        {QStringLiteral("configured"), LogText::flag(m_isCustomStorageConfigured)},
                        {QStringLiteral("provider"),
                         m_providerType ? toRaw(*m_providerType) : QStringLiteral("none")}});
    Q_EMIT stateChanged();
}

// Builds the custom storage settings from the defaults, without credentials. It gives nothing when
// storage is not configured or the provider type is missing or unknown. A missing bucket or region
// becomes empty text and is not treated as an error here.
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
    // Current values are taken as they are and older ones are converted: "30d" stays day30, while
    // "15d" becomes day14. With nothing stored, the "7d" above applies.
    config.expireTime = fromRaw<CloudExpireTime>(expire).value_or(CloudExpire::fromLegacyRawValue(expire));
    return config;
}

// The member and the stored value change before the signal and the probe, since both listeners and
// the probe look at the new mode. When leaving the hosted cloud, the probe clears the readiness
// flags, so stateChanged may be sent a second time.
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
    // A period the hosted cloud does not accept is dropped without an error and the old one stays.
    // An unchanged value causes no write and no signal.
    if (!ZelkCloudAPI::isAcceptedExpireTime(time) || time == m_zelkCloudExpireTime)
        return;
    m_zelkCloudExpireTime = time;
    m_deps.defaults->set(ZelkCloudAPI::expireTimeDefaultsKey, toRaw(time));
    Q_EMIT stateChanged();
}

QString CloudManager::accessKeySummary(const QString& accessKey) {
    // Eight characters are shown only when they are at most half of the key; a shorter key shows
    // nothing of itself.
    if (accessKey.size() < 16)
        return storedSecurely();
    // A key of 20 characters such as "ABCDEFGHIJKLMNOPQRST" is shown as "ABCD••••QRST".
    return accessKey.left(4) + QStringLiteral("••••") + accessKey.right(4);
}

// Reads the configuration again from the defaults but leaves the configured flag as it is. When
// storage is configured, the masked key text also stays unchanged, and the keyring is not read.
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
    // Text typed without a scheme parses with an empty host and ends here. Eight characters at the
    // start and four at the end are shown, so 13 is the shortest length that hides something:
    // "s3.example.com" becomes "s3.examp••••.com".
    if (endpoint.size() >= 13)
        return endpoint.left(8) + QStringLiteral("••••") + endpoint.right(4);
    return eightBullets();
}

// ---- Upload road ----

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

// Runs one upload and returns the provider's result or the error. Setup happens before the first
// wait, so a change of mode or expiry during the transfer does not affect it. An existing key asks
// to replace that object, which is possible in place only with the provider that stored it.
QCoro::Task<CloudResult<CloudUploadResult>>
CloudManager::upload(QUrl fileURL, std::optional<QString> existingKey, std::stop_token stop) {
    std::unique_ptr<CloudProvider> provider;
    // Copied here, so the provider and the history record get the same expiry even if the setting
    // changes during the transfer.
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
        // The conditional yields a list of its own, which the reference keeps alive to the end of
        // the block. The iterator below points into it and must not be used outside.
        const auto& records = m_deps.history ? m_deps.history->records() : QList<CloudUploadRecord>{};
        const auto found = std::find_if(records.begin(), records.end(),
                                        [&](const CloudUploadRecord& r) { return r.key == *existingKey; });
        // A key that the history does not know goes to the current provider unchanged. Only a
        // record that names another provider leads to a new upload with a later removal of the old
        // object.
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
    // The provider may report from any thread, so the value is passed to the application's thread
    // and the manager is checked there. With overlapping uploads the latest report wins, as there
    // is one progress value for all.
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
    // If the manager is gone, the caller still gets the result, but there is no history record,
    // thumbnail or log line for it.
    if (!self)
        co_return result;
    // Must be called once on each way out below, or the uploading flag would stay up. It uses this
    // directly, so it is valid only after the check above.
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
    // The same id is passed on with the thumbnail request, which ties the image to this history
    // entry.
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

    // Reached only after the new object is stored, so a failed upload leaves the old object and
    // its link untouched. The removal is queued and the caller does not wait for it; if it fails,
    // that is logged and the upload still counts as successful.
    if (replacedKey) {
        QMetaObject::invokeMethod(
            this,
            [self, key = *replacedKey] {
                if (!self)
                    return;
                // The manager and the key are passed as parameters because a coroutine copies
                // those into its own frame. Captures belong to the lambda object, which is gone
                // once the coroutine first suspends and the call returns.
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
    // Added only now, since the size comes from the provider's result; the other entries are those
    // logged at the start.
    context.insert(QStringLiteral("fileSize"), QString::number(result->fileSize));
    logInfo(category, QStringLiteral("Cloud upload completed"), context);
    finish();
    co_return result;
}
