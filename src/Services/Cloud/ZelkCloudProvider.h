#pragma once

#include "CloudProvider.h"
#include "Services/Networking/URLSessionProtocol.h"

#include <QJsonObject>

class ZelkCloudDeviceIdentity;

// The hosted cloud's usage answer.
struct ZelkCloudUsage {
    qint64 objectCount = 0;
    qint64 totalBytes = 0;
    qint64 quotaBytes = 0;
    qint64 maxUploadBytes = 0;
    qint64 uploadsToday = 0;
    qint64 dailyUploadLimit = 0;

    bool operator==(const ZelkCloudUsage&) const = default;
    // Every key required.
    static std::optional<ZelkCloudUsage> fromJson(const QByteArray& json);
};

// The maker's hosted cloud: uploads authenticated by the device token, each carrying its own
// expiry as a day count, so there are no storage-wide expiry rules.
class ZelkCloudProvider final : public CloudProvider {
public:
    // With `refusedAddress` (the setting's address when it cannot be used) every exchange fails
    // with that reason and nothing is sent.
    ZelkCloudProvider(QUrl baseURL, URLSessionProtocol& session, ZelkCloudDeviceIdentity& identity,
                      std::optional<QString> refusedAddress = std::nullopt);

    CloudProviderType providerType() const override { return CloudProviderType::zelkCloud; }
    QCoro::Task<CloudResult<CloudUploadResult>>
    upload(QUrl fileURL, QString contentType, CloudExpireTime expireTime, std::optional<QString> existingKey,
           CloudProgressHandler progress, std::stop_token stop = {}) override;
    QCoro::Task<CloudResult<void>> deleteObject(QString key) override;
    QCoro::Task<CloudResult<void>> setExpiration(int) override { co_return CloudResult<void>{}; }
    QCoro::Task<CloudResult<void>> removeExpiration() override { co_return CloudResult<void>{}; }
    QCoro::Task<CloudResult<void>> validate() override;
    QCoro::Task<CloudResult<ZelkCloudUsage>> fetchUsage();

    QUrl uploadURL(const std::optional<QString>& id, const QString& fileName, int expireDays) const;
    // The service's answer to an upload, whose expiry was `expireDays` from now.
    static CloudResult<CloudUploadResult> uploadResult(const QByteArray& body, int expireDays);

private:
    using Exchange = std::pair<QByteArray, URLResponse>;
    using Step = std::function<QCoro::Task<CloudResult<Exchange>>(QString token)>;
    QCoro::Task<CloudResult<Exchange>> sendRenewingTokenOnce(Step step);
    URLRequest request(const QByteArray& method, const QUrl& url, const QString& token) const;

    QUrl m_baseURL;
    std::optional<QString> m_refusedAddress;
    URLSessionProtocol& m_session;
    ZelkCloudDeviceIdentity& m_identity;
};
