/*
 * Declares the holder of the latest storage figures from two separate sources, each with its own
 * value, loading flag and error, so that one can fail or load while the other stays readable. The
 * getters hand out the stored state, and changed() carries no arguments, so a listener re-reads
 * what it shows. Fetches are coroutines, and the bucket measurement belongs to the worker member.
 */
#pragma once

#include "CloudUsageWorker.h"
#include "Services/Diagnostics/DiagnosticLogEntry.h"
#include "ZelkCloudProvider.h"

#include <QObject>
#include <memory>

class CloudManager;
class UserDefaults;

// How much storage the uploads take: a custom S3 or R2 bucket measured by the worker, with a
// one-entry cache in the defaults, and the hosted cloud's own usage answer. Main thread only.
class CloudUsageService : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        CloudManager* manager = nullptr;
        URLSessionProtocol* session = nullptr;
        // Makes the hosted-cloud provider for a usage read.
        std::function<std::unique_ptr<ZelkCloudProvider>()> makeZelkCloudProvider;
    };

    explicit CloudUsageService(Dependencies dependencies, QObject* parent = nullptr);
    ~CloudUsageService() override;
    static CloudUsageService& shared();

    // This and the other getters that return a reference expose the member itself; copy the value
    // if it has to survive a co_await.
    const std::optional<CloudUsageInfo>& usageInfo() const { return m_usageInfo; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<ZelkCloudUsage>& zelkCloudUsage() const { return m_zelkCloudUsage; }
    const std::optional<QDateTime>& zelkCloudUsageFetchedAt() const { return m_zelkCloudUsageFetchedAt; }
    bool isLoadingZelkCloudUsage() const { return m_isLoadingZelkCloudUsage; }
    const std::optional<QString>& zelkCloudUsageError() const { return m_zelkCloudUsageError; }

    QCoro::Task<void> fetchUsage(bool forceRefresh);
    QCoro::Task<void> fetchZelkCloudUsage();
    void hydrateCachedUsageIfAvailable();
    void invalidateCache();
    QString estimatedMonthlyCost() const;
    CloudUsageWorker& worker() { return m_worker; }

    static QString makeConfigFingerprint(const CloudConfiguration& config);
    static inline const QString cacheKey = QStringLiteral("cloud.usageStatsCache");
    static constexpr qint64 freshSeconds = 600;

Q_SIGNALS:
    void changed();

private:
    struct CacheEntry {
        int schemaVersion = 1;
        QString configFingerprint;
        CloudUsageInfo info;
    };
    class Fetch;
    std::optional<std::pair<QString, QString>> loadCredentials();
    bool applyCachedUsageIfAvailable(const QString& fingerprint);
    std::optional<CacheEntry> loadCacheEntry(const QString& fingerprint);
    std::optional<CacheEntry> readStoredEntry(bool atStartup);
    void persistCacheEntry(const CacheEntry& entry);
    void loadCacheIntoMemoryIfPossible();
    static LogContext usageContext(const CloudConfiguration& config, LogContext extra = {});
    static QString userFacingErrorMessage(const CloudError& error);
    // Static, with a QPointer and arguments by value: the coroutine may still be suspended when
    // the service is destroyed, and then the pointer reads null instead of dangling.
    static QCoro::Task<void> runFetch(QPointer<CloudUsageService> self, std::shared_ptr<Fetch> fetch,
                                      CloudConfiguration config, QString accessKey, QString secretKey,
                                      QString fingerprint);

    // Members are built in this order, so the dependencies are ready before m_worker, which keeps
    // a reference to its session, is constructed.
    Dependencies m_deps;
    CloudUsageWorker m_worker;
    std::optional<CloudUsageInfo> m_usageInfo;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    std::optional<ZelkCloudUsage> m_zelkCloudUsage;
    std::optional<QDateTime> m_zelkCloudUsageFetchedAt;
    bool m_isLoadingZelkCloudUsage = false;
    std::optional<QString> m_zelkCloudUsageError;
    // Shared with runFetch, so a Fetch stays alive for the running coroutine even after this
    // member lets go of it.
    std::shared_ptr<Fetch> m_inFlight;
    std::optional<CacheEntry> m_memoryCache;
};
