/*
 * Presents an R2 bucket as a cloud provider by passing each operation to an S3CloudProvider it
 * owns. The only difference in behaviour is set up in the constructor, where the region is
 * replaced; after that the methods log the call and hand back the S3 provider's result unchanged,
 * errors included.
 */
#include "R2CloudProvider.h"

#include "CloudLog.h"

namespace {

const CloudLog& r2Log() {
    static const CloudLog instance(QStringLiteral("R2CloudProvider"));
    return instance;
}

// Works on its own copy, so the caller's configuration keeps its region. A region the user has
// entered is overridden as well, because R2 signatures use "auto".
CloudConfiguration withAutoRegion(CloudConfiguration config) {
    config.region = QStringLiteral("auto");
    return config;
}

} // namespace

R2CloudProvider::R2CloudProvider(const CloudConfiguration& config, QString accessKey, QString secretKey,
                                 URLSessionProtocol& session)
    : m_s3Provider(withAutoRegion(config), std::move(accessKey), std::move(secretKey), session) {}

// The stop token and the progress handler are passed through, so cancelling and progress reports
// work as they do for S3.
QCoro::Task<CloudResult<CloudUploadResult>> R2CloudProvider::upload(QUrl fileURL, QString contentType,
                                                                    CloudExpireTime expireTime,
                                                                    std::optional<QString> existingKey,
                                                                    CloudProgressHandler progress,
                                                                    std::stop_token stop) {
    r2Log().info(QStringLiteral("R2 upload starting: %1").arg(fileURL.fileName()));
    auto uploading = m_s3Provider.upload(fileURL, contentType, expireTime, existingKey, progress, stop);
    co_return co_await uploading;
}

QCoro::Task<CloudResult<void>> R2CloudProvider::deleteObject(QString key) {
    r2Log().info(QStringLiteral("R2 delete: %1").arg(key));
    auto deleting = m_s3Provider.deleteObject(key);
    co_return co_await deleting;
}

QCoro::Task<CloudResult<void>> R2CloudProvider::setExpiration(int days) {
    r2Log().info(QStringLiteral("R2 setExpiration: %1 days").arg(days));
    auto setting = m_s3Provider.setExpiration(days);
    co_return co_await setting;
}

QCoro::Task<CloudResult<void>> R2CloudProvider::removeExpiration() {
    r2Log().info(QStringLiteral("R2 removeExpiration"));
    auto removing = m_s3Provider.removeExpiration();
    co_return co_await removing;
}

// A success is logged here; a failure goes to the caller without a line from this class.
QCoro::Task<CloudResult<void>> R2CloudProvider::validate() {
    auto validation = m_s3Provider.validate();
    auto result = co_await validation;
    if (result)
        r2Log().info(QStringLiteral("R2 credentials validated successfully"));
    co_return result;
}
