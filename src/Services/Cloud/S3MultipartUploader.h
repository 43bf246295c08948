#pragma once

#include "CloudConfiguration.h"
#include "CloudProvider.h"
#include "Services/Networking/URLSessionProtocol.h"

#include <QHash>
#include <QMutex>
#include <chrono>

class QFile;

// Sends one large file to an S3-compatible bucket in numbered 10 MiB parts, one after another, with
// up to three attempts per part; an upload that fails or is stopped after it was opened is aborted.
class S3MultipartUploader {
public:
    S3MultipartUploader(QString accessKey, QString secretKey, QString region, QUrl endpoint, QString bucket,
                        URLSessionProtocol& session, qint64 partSize);

    QCoro::Task<CloudResult<CloudUploadResult>> upload(QUrl fileURL, QString key, QString contentType,
                                                       CloudExpireTime expireTime,
                                                       CloudProgressHandler progress,
                                                       std::stop_token stop = {});

    // The upload manager's current settings, read for the public link of each finished upload.
    // The manager installs its reader once at start; without one, links use the endpoint.
    using ConfigurationReader = std::function<std::optional<CloudConfiguration>()>;
    static void setCachedConfigurationReader(ConfigurationReader reader);

    // One wait unit between part attempts: 2 units after the first failure, 4 after the second.
    void setRetryUnit(std::chrono::milliseconds unit) { m_retryUnit = unit; }

    static constexpr int maxAttempts = 3;

private:
    struct Part {
        int partNumber;
        QString eTag;
    };

    QUrl objectURL(const QString& key, const QString& query) const;
    CloudResult<URLRequest> signedRequest(URLRequest request, const QByteArray& body) const;
    QCoro::Task<CloudResult<QString>> initiateMultipartUpload(QString key, QString contentType,
                                                              CloudExpireTime expireTime);
    QCoro::Task<CloudResult<QString>> uploadPart(QString key, QString uploadId, int partNumber,
                                                 QByteArray data, std::function<void(double)> onProgress);
    QCoro::Task<CloudResult<QUrl>> completeMultipartUpload(QString key, QString uploadId, QList<Part> parts);
    QCoro::Task<void> abortMultipartUpload(QString key, QString uploadId);
    CloudResult<void> validateResponse(const URLSessionResult& result, const QString& operation) const;
    QUrl publicURL(const QString& key) const;

    QString m_accessKey;
    QString m_secretKey;
    QString m_region;
    QUrl m_endpoint;
    QString m_bucket;
    URLSessionProtocol& m_session;
    qint64 m_partSize;
    std::chrono::milliseconds m_retryUnit{1000};
};

// A small map that progress reports from any thread write into and the combiner reads.
template <typename K, typename V> class ThreadSafeDictionary {
public:
    void set(const K& key, const V& value) {
        QMutexLocker lock(&m_mutex);
        m_dictionary.insert(key, value);
    }
    std::optional<V> value(const K& key) const {
        QMutexLocker lock(&m_mutex);
        auto it = m_dictionary.constFind(key);
        if (it == m_dictionary.constEnd())
            return std::nullopt;
        return *it;
    }
    QList<V> allValues() const {
        QMutexLocker lock(&m_mutex);
        return m_dictionary.values();
    }

private:
    mutable QMutex m_mutex;
    QHash<K, V> m_dictionary;
};
