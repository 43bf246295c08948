/*
 * Measures how much a custom storage holds, caches the result and turns it into a cost estimate;
 * the hosted cloud's usage is read separately, with its own loading flag and error. `fetchUsage`
 * checks the configuration and credentials, shows a cached result if one matches, and then joins
 * the running measurement or starts one in `runFetch`. Results are cached in memory and in the
 * user defaults under a fingerprint of the configuration, so figures of one bucket are not shown
 * for another. Changes of state are announced by `changed`.
 */
#include "CloudUsageService.h"

#include "CloudLog.h"
#include "CloudManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Networking/URLSession.h"
#include "Shared/Localization/Texts/CloudUsage.h"
#include "ZelkCloudAPI.h"
#include "ZelkCloudDeviceIdentity.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr auto usageCategory = DiagnosticLogCategory::cloud;

const CloudLog& usageLog() {
    static const CloudLog instance(QStringLiteral("CloudUsageService"));
    return instance;
}

} // namespace

// The running custom-storage measurement; callers that join wait for `finished`.
class CloudUsageService::Fetch : public QObject {
    Q_OBJECT
public:
    // `invalidateCache` requests the stop here; `runFetch` passes the token to the worker and
    // checks it again once the result arrives.
    std::stop_source stop;
    // Set before `finished` is emitted. Callers test it first, because waiting for a signal that
    // has already been sent would not end.
    bool done = false;
Q_SIGNALS:
    void finished();
};

// Fills in the dependencies left empty. The session is chosen in the initializer list because
// `m_worker` needs it there. Loading the cache comes last, since it reads `m_deps.defaults`.
CloudUsageService::CloudUsageService(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)),
      m_worker(m_deps.session ? *m_deps.session : URLSession::shared()) {
    if (!m_deps.defaults)
        m_deps.defaults = &UserDefaults::standard();
    if (!m_deps.manager)
        m_deps.manager = &CloudManager::shared();
    if (!m_deps.makeZelkCloudProvider)
        m_deps.makeZelkCloudProvider = [] {
            return std::make_unique<ZelkCloudProvider>(ZelkCloudAPI::baseURL(), URLSession::shared(),
                                                       ZelkCloudDeviceIdentity::shared());
        };
    loadCacheIntoMemoryIfPossible();
}

CloudUsageService::~CloudUsageService() = default;

// Created on first use and kept until the process ends.
CloudUsageService& CloudUsageService::shared() {
    static CloudUsageService* service = new CloudUsageService(Dependencies{});
    return *service;
}

// Identifies the storage being measured. Case and outer spaces are ignored, so an S3 bucket "
// Photos " with an empty region and no endpoint gives the provider's raw value followed by
// "|photos|us-east-1|". Credentials are not part of it, so a new key for the same bucket keeps the
// cache.
QString CloudUsageService::makeConfigFingerprint(const CloudConfiguration& config) {
    QString region;
    switch (config.providerType) {
    case CloudProviderType::awsS3:
        region = config.region.trimmed().toLower();
        if (region.isEmpty())
            region = QStringLiteral("us-east-1");
        break;
    case CloudProviderType::cloudflareR2:
        // The region is fixed for this provider, so editing the region field does not make the
        // cached figures unusable.
        region = QStringLiteral("auto");
        break;
    default:
        break;
    }
    return QStringList{toRaw(config.providerType), config.bucket.trimmed().toLower(), region,
                       config.endpoint.value_or(QString()).trimmed().toLower()}
        .join(QLatin1Char('|'));
}

// Logs whether an endpoint is set, not its text.
LogContext CloudUsageService::usageContext(const CloudConfiguration& config, LogContext extra) {
    extra.insert(QStringLiteral("provider"), toRaw(config.providerType));
    extra.insert(QStringLiteral("hasEndpoint"), config.endpoint && !config.endpoint->isEmpty()
                                                    ? QStringLiteral("true")
                                                    : QStringLiteral("false"));
    return extra;
}

QString CloudUsageService::userFacingErrorMessage(const CloudError& error) {
    if (error.kind() == CloudError::Kind::uploadFailed)
        return error.message();
    return error.localizedDescription();
}

// Both keys are trimmed, and a blank one counts as missing, so the caller gets a complete pair or
// nothing.
std::optional<std::pair<QString, QString>> CloudUsageService::loadCredentials() {
    const QString access = m_deps.manager->loadAccessKey().trimmed();
    const QString secret = m_deps.manager->loadSecretKey().trimmed();
    if (access.isEmpty() || secret.isEmpty())
        return std::nullopt;
    return std::pair{access, secret};
}

// Completes when the figures are settled: at once for a missing configuration, a provider that is
// not measured here or a fresh cache, otherwise when the measurement ends. The outcome is left in
// the members, not returned.
QCoro::Task<void> CloudUsageService::fetchUsage(bool forceRefresh) {
    const auto config = m_deps.manager->loadConfiguration();
    if (!config) {
        m_usageInfo.reset();
        m_error = L10n::CloudUsage::notConfigured();
        logWarning(usageCategory, QStringLiteral("Cloud usage fetch skipped; configuration missing"));
        Q_EMIT changed();
        co_return;
    }
    // These two are not measured here. That is not an error, so both the figures and the message
    // are cleared.
    if (config->providerType == CloudProviderType::googleDrive ||
        config->providerType == CloudProviderType::zelkCloud) {
        m_usageInfo.reset();
        m_error.reset();
        Q_EMIT changed();
        co_return;
    }
    const auto credentials = loadCredentials();
    if (!credentials) {
        m_usageInfo.reset();
        m_error = L10n::CloudUsage::notConfigured();
        logWarning(usageCategory, QStringLiteral("Cloud usage fetch skipped; credentials unavailable"),
                   usageContext(*config));
        Q_EMIT changed();
        co_return;
    }
    const QString fingerprint = makeConfigFingerprint(*config);
    // A stale entry also lands in `m_usageInfo`, so the old figures stay visible while new ones
    // are fetched. `forceRefresh` skips just the early return below, not the cached display.
    const bool fresh = applyCachedUsageIfAvailable(fingerprint);
    if (fresh && !forceRefresh) {
        m_error.reset();
        logDebug(usageCategory, QStringLiteral("Cloud usage served from fresh cache"), usageContext(*config));
        Q_EMIT changed();
        co_return;
    }
    if (m_inFlight) {
        logDebug(usageCategory, QStringLiteral("Cloud usage fetch joined in-flight request"),
                 usageContext(*config));
        // The local copy keeps the object alive while waiting, since `m_inFlight` is reset when
        // the fetch ends or is invalidated.
        auto joined = m_inFlight;
        if (!joined->done) {
            auto signalled = qCoro(joined.get(), &Fetch::finished);
            co_await signalled;
        }
        co_return;
    }
    m_isLoading = true;
    m_error.reset();
    logInfo(
        usageCategory, QStringLiteral("Cloud usage fetch started"),
        usageContext(*config, LogContext{{QStringLiteral("forceRefresh"),
                                          forceRefresh ? QStringLiteral("true") : QStringLiteral("false")}}));
    Q_EMIT changed();
    auto fetch = std::make_shared<Fetch>();
    // Must be set before `runFetch` starts. That coroutine runs at once up to its first suspension
    // and, if it finishes there, compares `m_inFlight` with its own fetch to clear the loading
    // state.
    m_inFlight = fetch;
    runFetch(QPointer<CloudUsageService>(this), fetch, *config, credentials->first, credentials->second,
             fingerprint);
    // The fetch may already be over at this point; then there is no signal left to wait for.
    if (!fetch->done) {
        auto signalled = qCoro(fetch.get(), &Fetch::finished);
        co_await signalled;
    }
}

// Performs one measurement and publishes its outcome. The arguments are taken by value because the
// coroutine goes on after the call that started it has returned, and references could dangle.
QCoro::Task<void> CloudUsageService::runFetch(QPointer<CloudUsageService> self, std::shared_ptr<Fetch> fetch,
                                              CloudConfiguration config, QString accessKey, QString secretKey,
                                              QString fingerprint) {
    auto measuring = self->m_worker.fetchUsage(config, accessKey, secretKey, fetch->stop.get_token());
    CloudResult<CloudUsageInfo> result = co_await measuring;
    // A stop request counts as cancellation even if a result arrived, so figures measured before
    // an invalidation are not written back into the cleared cache.
    const bool cancelled =
        fetch->stop.stop_requested() || (!result && result.error().urlError() &&
                                         result.error().urlError()->code == URLError::Code::cancelled);
    // The service may have been destroyed during the wait; the guarded pointer is then null and
    // just the waiting callers are served.
    if (self) {
        if (cancelled) {
            logDebug(usageCategory, QStringLiteral("Cloud usage fetch cancelled"), usageContext(config));
        } else if (result) {
            self->m_usageInfo = *result;
            self->m_error.reset();
            // Stored under the fingerprint taken when the fetch began, which describes the
            // configuration that was measured.
            self->m_memoryCache = CacheEntry{1, fingerprint, *result};
            self->persistCacheEntry(*self->m_memoryCache);
            usageLog().info(QStringLiteral("Usage fetched: %1, %2 objects")
                                .arg(result->formattedStorage(), QString::number(result->objectCount)));
            logInfo(usageCategory, QStringLiteral("Cloud usage fetch completed"),
                    LogContext{{QStringLiteral("provider"), toRaw(result->providerType)},
                               {QStringLiteral("storageBytes"), QString::number(result->totalStorageBytes)},
                               {QStringLiteral("objectCount"), QString::number(result->objectCount)},
                               {QStringLiteral("lifecycleDays"),
                                result->lifecycleRuleDays ? QString::number(*result->lifecycleRuleDays)
                                                          : QStringLiteral("none")}});
        } else {
            // With figures on display the message says that they are cached; with none it gives
            // the reason for the failure.
            self->m_error = self->m_usageInfo ? L10n::CloudUsage::couldntRefreshShowingCached()
                                              : userFacingErrorMessage(result.error());
            DiagnosticLogger::shared().logError(usageCategory, cloudDiagnostic(result.error()),
                                                QStringLiteral("Cloud usage fetch failed"),
                                                usageContext(config));
        }
        // After an invalidation a newer fetch may be running. The loading state then belongs to
        // that one and must not be cleared here.
        if (self->m_inFlight == fetch) {
            self->m_isLoading = false;
            self->m_inFlight.reset();
        }
        Q_EMIT self->changed();
    }
    // Outside the check of `self`, so that callers waiting on this fetch resume in each case,
    // cancelled and failed ones included.
    fetch->done = true;
    Q_EMIT fetch->finished();
}

// Shows a matching cached entry whatever its age, and returns whether it is still fresh; an age of
// exactly `freshSeconds` is. False therefore means either no entry or a stale one already on
// display.
bool CloudUsageService::applyCachedUsageIfAvailable(const QString& fingerprint) {
    auto entry = loadCacheEntry(fingerprint);
    if (!entry)
        return false;
    m_usageInfo = entry->info;
    m_memoryCache = entry;
    const qint64 age = entry->info.fetchedAt.secsTo(QDateTime::currentDateTimeUtc());
    return age <= freshSeconds;
}

// Reads and checks the stored entry. Content that cannot be used is removed, so it is reported
// once and not at each read. `atStartup` changes just the log text.
std::optional<CloudUsageService::CacheEntry> CloudUsageService::readStoredEntry(bool atStartup) {
    const QByteArray data = m_deps.defaults->data(cacheKey);
    if (data.isEmpty())
        return std::nullopt;
    const QJsonObject json = QJsonDocument::fromJson(data).object();
    const QJsonValue version = json.value(QStringLiteral("schemaVersion"));
    const auto info = CloudUsageInfo::fromJson(json.value(QStringLiteral("info")).toObject());
    // Malformed JSON gives an empty object and fails here too. The version must be a number at
    // this point; a number other than 1 is handled below as a schema mismatch.
    if (!version.isDouble() || !json.value(QStringLiteral("configFingerprint")).isString() || !info) {
        m_deps.defaults->remove(cacheKey);
        logErrorMessage(usageCategory,
                        atStartup ? QStringLiteral("Cloud usage cache decode failed at startup")
                                  : QStringLiteral("Cloud usage cache decode failed"),
                        LogContext{{QStringLiteral("dataBytes"), QString::number(data.size())}});
        return std::nullopt;
    }
    if (version.toInt() != 1) {
        m_deps.defaults->remove(cacheKey);
        logWarning(usageCategory, QStringLiteral("Cloud usage cache discarded due schema mismatch"),
                   LogContext{{QStringLiteral("schemaVersion"), QString::number(version.toInt())}});
        return std::nullopt;
    }
    return CacheEntry{1, json.value(QStringLiteral("configFingerprint")).toString(), *info};
}

// Memory is tried first, then the stored entry. Both must carry the requested fingerprint.
std::optional<CloudUsageService::CacheEntry> CloudUsageService::loadCacheEntry(const QString& fingerprint) {
    if (m_memoryCache && m_memoryCache->schemaVersion == 1 && m_memoryCache->configFingerprint == fingerprint)
        return m_memoryCache;
    auto entry = readStoredEntry(false);
    if (!entry || entry->configFingerprint != fingerprint)
        return std::nullopt; // an entry of another configuration stays stored
    m_memoryCache = entry;
    return entry;
}

// There is one slot for all configurations, so saving replaces an entry written for another one.
void CloudUsageService::persistCacheEntry(const CacheEntry& entry) {
    const QJsonObject json{{QStringLiteral("schemaVersion"), entry.schemaVersion},
                           {QStringLiteral("configFingerprint"), entry.configFingerprint},
                           {QStringLiteral("info"), entry.info.toJson()}};
    m_deps.defaults->set(cacheKey, QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// Fills the memory cache but not `m_usageInfo`: the entry is shown after a later call has matched
// its fingerprint with the current configuration.
void CloudUsageService::loadCacheIntoMemoryIfPossible() {
    if (auto entry = readStoredEntry(true))
        m_memoryCache = entry;
}

// Forgets the figures everywhere and abandons a running fetch. Requesting the stop before letting
// go of `m_inFlight` is what keeps that fetch from writing its result back later.
void CloudUsageService::invalidateCache() {
    if (m_inFlight) {
        m_inFlight->stop.request_stop();
        m_inFlight.reset();
    }
    // Cleared here because the abandoned fetch no longer matches `m_inFlight` and will leave the
    // flag alone.
    m_isLoading = false;
    m_usageInfo.reset();
    m_error.reset();
    m_memoryCache.reset();
    m_deps.defaults->remove(cacheKey);
    logDebug(usageCategory, QStringLiteral("Cloud usage cache invalidated"));
    Q_EMIT changed();
}

// Shows cached figures without a network request. Unlike `fetchUsage`, a missing configuration
// sets no error, and a stale entry does not start a refresh.
void CloudUsageService::hydrateCachedUsageIfAvailable() {
    const auto config = m_deps.manager->loadConfiguration();
    if (!config) {
        m_usageInfo.reset();
        m_error.reset();
        logDebug(usageCategory, QStringLiteral("Cloud usage cache hydrate skipped; configuration missing"));
        Q_EMIT changed();
        return;
    }
    const bool fresh = applyCachedUsageIfAvailable(makeConfigFingerprint(*config));
    logDebug(usageCategory, QStringLiteral("Cloud usage cache hydration checked"),
             usageContext(*config, LogContext{{QStringLiteral("hydrated"),
                                               fresh ? QStringLiteral("true") : QStringLiteral("false")}}));
    m_error.reset();
    Q_EMIT changed();
}

// A second call during a running one returns at once and does not wait for it. On failure the last
// figures and their time are kept beside the new error.
QCoro::Task<void> CloudUsageService::fetchZelkCloudUsage() {
    if (m_isLoadingZelkCloudUsage)
        co_return;
    m_isLoadingZelkCloudUsage = true;
    Q_EMIT changed();
    // Held by the coroutine until the end, so the provider outlives the request made through it.
    auto provider = m_deps.makeZelkCloudProvider();
    auto fetching = provider->fetchUsage();
    auto result = co_await fetching;
    if (result) {
        m_zelkCloudUsage = *result;
        m_zelkCloudUsageFetchedAt = QDateTime::currentDateTimeUtc();
        m_zelkCloudUsageError.reset();
    } else {
        // The upload texts say that nothing was uploaded: a usage read says what it could not do.
        const CloudError& error = result.error();
        m_zelkCloudUsageError =
            error.kind() == CloudError::Kind::hostedCloudUnreachable
                ? L10n::CloudUsage::zelkCloudUnreachable(
                      error.urlError() ? error.urlError()->localizedDescription() : QString())
                : error.localizedDescription();
        DiagnosticLogger::shared().logError(usageCategory, cloudDiagnostic(result.error()),
                                            QStringLiteral("Zelk Cloud usage fetch failed"));
    }
    m_isLoadingZelkCloudUsage = false;
    Q_EMIT changed();
}

// Bills what exceeds the free allowance, 10 GiB for R2 and 5 GiB otherwise. With 30 GiB on R2, 20
// GiB × 0.015 gives "$0.30". With 5.2 GiB elsewhere, 0.2 GiB × 0.023 is about 0.0046, shown as "<
// $0.01". A dash means that no figures are loaded.
QString CloudUsageService::estimatedMonthlyCost() const {
    if (!m_usageInfo)
        return QStringLiteral("—");
    const bool r2 = m_usageInfo->providerType == CloudProviderType::cloudflareR2;
    const qint64 allowance = r2 ? 10'737'418'240LL : 5'368'709'120LL;
    const double price = r2 ? 0.015 : 0.023;
    if (m_usageInfo->totalStorageBytes <= allowance)
        return L10n::CloudUsage::freeTier();
    const double gib = 1073741824.0;
    const double billable = double(m_usageInfo->totalStorageBytes) / gib - double(allowance) / gib;
    const double cost = billable * price;
    if (billable < 0 || cost < 0.01)
        return QStringLiteral("< $0.01");
    // The C locale gives a decimal point whatever the user's language, in keeping with the fixed
    // dollar text above.
    return QStringLiteral("$") + QLocale::c().toString(cost, 'f', 2);
}

#include "CloudUsageService.moc"
