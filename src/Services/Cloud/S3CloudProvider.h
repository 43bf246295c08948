#pragma once

#include "CloudConfiguration.h"
#include "CloudProvider.h"
#include "LifecycleXMLParser.h"
#include "S3MultipartUploader.h"
#include "Services/Networking/URLSessionProtocol.h"

// A bucket reached through the S3 REST API (Amazon S3, and R2 through R2CloudProvider), addressed in
// path style; every request signed with Signature Version 4 for the service "s3".
class S3CloudProvider final : public CloudProvider {
public:
    static constexpr qint64 multipartThreshold = 52'428'800; // 50 MiB: larger files go in parts
    static constexpr qint64 partSize = 10'485'760;           // 10 MiB

    S3CloudProvider(const CloudConfiguration& config, QString accessKey, QString secretKey,
                    URLSessionProtocol& session);

    CloudProviderType providerType() const override { return CloudProviderType::awsS3; }
    QCoro::Task<CloudResult<CloudUploadResult>>
    upload(QUrl fileURL, QString contentType, CloudExpireTime expireTime, std::optional<QString> existingKey,
           CloudProgressHandler progress, std::stop_token stop = {}) override;
    QCoro::Task<CloudResult<void>> deleteObject(QString key) override;
    QCoro::Task<CloudResult<void>> setExpiration(int days) override;
    QCoro::Task<CloudResult<void>> removeExpiration() override;
    QCoro::Task<CloudResult<void>> validate() override;

    QUrl generatePublicURL(const QString& key) const;
    // zurivedizoduvu/<seconds>-<8 hex>-<name>.<extension>
    static QString generateObjectKey(const QString& fileName, qint64 unixSeconds);

    const QString& region() const { return m_region; }
    const QUrl& endpoint() const { return m_endpoint; }
    S3MultipartUploader& multipartUploader() { return m_multipartUploader; }

private:
    CloudResult<URLRequest> signedRequest(URLRequest request, const QByteArray& body) const;
    QString responseText(const QByteArray& body, const QString& fallback) const;
    // Signs and sends a bucket or object request; the session's failures are passed on unchanged.
    struct Answer {
        QByteArray body;
        int status = 0;
    };
    QCoro::Task<CloudResult<Answer>> send(URLRequest request, QByteArray body);

    // The rules the bucket holds; no value (and nothing may be written) when they cannot be read.
    struct RuleRead {
        std::optional<QList<LifecycleXMLParser::Rule>> rules;
    };
    QCoro::Task<CloudResult<RuleRead>> getLifecycleRulesXML();
    QCoro::Task<CloudResult<void>> putLifecycleConfiguration(QList<QByteArray> rules);
    QCoro::Task<CloudResult<void>> deleteLifecycleConfiguration();

    QString m_accessKey;
    QString m_secretKey;
    QString m_bucket;
    QString m_region;
    QUrl m_endpoint;
    std::optional<QString> m_customDomain;
    URLSessionProtocol& m_session;
    S3MultipartUploader m_multipartUploader;
};
