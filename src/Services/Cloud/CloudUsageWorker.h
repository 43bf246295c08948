#pragma once

#include "CloudConfiguration.h"
#include "CloudError.h"
#include "Services/Networking/URLSessionProtocol.h"

#include <QCoroTask>
#include <QDateTime>
#include <stop_token>

// The usage of a custom storage at one moment.
struct CloudUsageInfo {
    CloudProviderType providerType = CloudProviderType::awsS3;
    qint64 totalStorageBytes = 0;
    qint64 objectCount = 0;
    std::optional<int> lifecycleRuleDays;
    QDateTime fetchedAt;

    bool operator==(const CloudUsageInfo&) const = default;
    // Decimal units chosen by size, as file browsers show sizes.
    QString formattedStorage() const;
    QJsonObject toJson() const;
    static std::optional<CloudUsageInfo> fromJson(const QJsonObject& json);
};

// One page of a ListObjectsV2 answer: sums and the token of the next page only.
struct ListObjectsV2Parser {
    struct Result {
        qint64 totalSize = 0;
        qint64 objectCount = 0;
        std::optional<QString> nextContinuationToken;
    };
    // What was read before malformed XML still counts.
    static Result parse(const QByteArray& data);
};

struct LifecycleRuleParser {
    // Days of the enabled rule "zurivedizoduvu-auto-expire"; the last such rule with days wins.
    static std::optional<int> parseZuriVedizoduvuExpireDays(const QByteArray& data);
};

// Measures a custom S3 or R2 bucket: the objects under the upload prefix, page by page, and the
// days of our own expiry rule. Requests are signed GETs, one after another.
class CloudUsageWorker {
public:
    explicit CloudUsageWorker(URLSessionProtocol& session) : m_session(session) {}

    QCoro::Task<CloudResult<CloudUsageInfo>> fetchUsage(CloudConfiguration config, QString accessKey,
                                                        QString secretKey, std::stop_token stop = {});

    struct RequestContext {
        QString endpoint;
        QString region;
    };
    // Keys per listing page; 1000 unless a test asks for smaller pages.
    void setMaxKeys(int maxKeys) { m_maxKeys = maxKeys; }

    static RequestContext makeRequestContext(const CloudConfiguration& config);
    static QString normalizeEndpoint(const QString& endpoint);
    static QString usageErrorMessage(int statusCode, const QString& body, CloudProviderType providerType);

private:
    struct Totals {
        qint64 bytes = 0;
        qint64 objects = 0;
    };
    QCoro::Task<CloudResult<Totals>> listAllObjects(CloudConfiguration config, RequestContext context,
                                                    QString accessKey, QString secretKey,
                                                    std::stop_token stop);
    QCoro::Task<CloudResult<std::optional<int>>> getLifecycleRuleDays(CloudConfiguration config,
                                                                      RequestContext context,
                                                                      QString accessKey, QString secretKey);
    QCoro::Task<CloudResult<std::pair<QByteArray, int>>> signedGet(QString url, QString accessKey,
                                                                   QString secretKey, QString region);

    URLSessionProtocol& m_session;
    int m_maxKeys = 1000;
};
