/*
 * Declares a provider that holds an S3 provider as a member instead of deriving from it, so
 * callers see the CloudProvider interface while requests and signing stay in one place.
 */
#pragma once

#include "S3CloudProvider.h"

// An R2 bucket: the S3 provider against the R2 endpoint, signing with the region "auto".
class R2CloudProvider final : public CloudProvider {
public:
    R2CloudProvider(const CloudConfiguration& config, QString accessKey, QString secretKey,
                    URLSessionProtocol& session);

    CloudProviderType providerType() const override { return CloudProviderType::cloudflareR2; }
    QCoro::Task<CloudResult<CloudUploadResult>>
    upload(QUrl fileURL, QString contentType, CloudExpireTime expireTime, std::optional<QString> existingKey,
           CloudProgressHandler progress, std::stop_token stop = {}) override;
    QCoro::Task<CloudResult<void>> deleteObject(QString key) override;
    QCoro::Task<CloudResult<void>> setExpiration(int days) override;
    QCoro::Task<CloudResult<void>> removeExpiration() override;
    QCoro::Task<CloudResult<void>> validate() override;

    // Read-only view of the inner provider; the reference is valid only as long as this object
    // lives.
    const S3CloudProvider& s3Provider() const { return m_s3Provider; }

private:
    S3CloudProvider m_s3Provider;
};
