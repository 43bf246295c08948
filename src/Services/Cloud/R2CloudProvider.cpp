#include "R2CloudProvider.h"

#include "CloudLog.h"

namespace {

const CloudLog& r2Log() {
    static const CloudLog instance(QStringLiteral("R2CloudProvider"));
    return instance;
}

CloudConfiguration withAutoRegion(CloudConfiguration config) {
    config.region = QStringLiteral("auto");
    return config;
}

} // namespace

R2CloudProvider::R2CloudProvider(const CloudConfiguration& config, QString accessKey, QString secretKey,
                                 URLSessionProtocol& session)
    : m_s3Provider(withAutoRegion(config), std::move(accessKey), std::move(secretKey), session) {}

QCoro::Task<CloudResult<CloudUploadResult>> R2CloudProvider::upload(QUrl fileURL, QString contentType,
                                                                    CloudExpireTime expireTime,
                                                                    std::optional<QString> existingKey,
                                                                    CloudProgressHandler progress,
                                                                    std::stop_token stop) {
    r2Log().info(QStringLiteral("R2 upload starting: %1").arg(fileURL.fileName()));
    co_return co_await m_s3Provider.upload(fileURL, contentType, expireTime, existingKey, progress, stop);
}

QCoro::Task<CloudResult<void>> R2CloudProvider::deleteObject(QString key) {
    r2Log().info(QStringLiteral("R2 delete: %1").arg(key));
    co_return co_await m_s3Provider.deleteObject(key);
}

QCoro::Task<CloudResult<void>> R2CloudProvider::setExpiration(int days) {
    r2Log().info(QStringLiteral("R2 setExpiration: %1 days").arg(days));
    co_return co_await m_s3Provider.setExpiration(days);
}

QCoro::Task<CloudResult<void>> R2CloudProvider::removeExpiration() {
    r2Log().info(QStringLiteral("R2 removeExpiration"));
    co_return co_await m_s3Provider.removeExpiration();
}

QCoro::Task<CloudResult<void>> R2CloudProvider::validate() {
    auto result = co_await m_s3Provider.validate();
    if (result)
        r2Log().info(QStringLiteral("R2 credentials validated successfully"));
    co_return result;
}
