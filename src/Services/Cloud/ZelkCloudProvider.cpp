/*
 * Uploads files to the hosted cloud, deletes them there and queries usage, with the device token
 * as bearer token on each request. upload() first tries to overwrite a given object with PUT and
 * otherwise creates a new one with POST. POST and the usage query go through
 * sendRenewingTokenOnce(), which may register this computer and repeats a request once after a
 * 401; PUT and DELETE use only a token that is already known. Upload and usage answers are parsed
 * strictly, so a success status with an incomplete body still ends as invalidResponse.
 */
#include "ZelkCloudProvider.h"

#include "AWSV4Signer.h"
#include "CloudLog.h"
#include "CloudUploadProgressDelegate.h"
#include "ZelkCloudAPI.h"
#include "ZelkCloudDeviceIdentity.h"

#include <QFileInfo>
#include <QJsonDocument>

namespace {

constexpr auto zelkCategory = DiagnosticLogCategory::cloud;

const CloudLog& zelkProviderLog() {
    static const CloudLog instance(QStringLiteral("ZelkCloudProvider"));
    return instance;
}

bool isZelkSuccess(int status) {
    return status >= 200 && status <= 299;
}

std::optional<qint64> integer(const QJsonObject& object, const char* key) {
    const QJsonValue v = object.value(QLatin1String(key));
    if (!v.isDouble() || v.toDouble() != double(v.toInteger()))
        return std::nullopt;
    return v.toInteger();
}

} // namespace

CloudResult<CloudUploadResult> ZelkCloudProvider::uploadResult(const QByteArray& body, int expireDays) {
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue url = object.value(QStringLiteral("url"));
    const auto size = integer(object, "size");
    const auto expiresAt = integer(object, "expiresAt");
    const QUrl link(url.toString(), QUrl::StrictMode);
    // An upload without a key could never be replaced or deleted.
    if (!id.isString() || id.toString().isEmpty() || !url.isString() || !link.isValid() || link.isEmpty() ||
        !size || !expiresAt)
        return std::unexpected(CloudError::invalidResponse());
    // The answer holds only the expiry, in seconds, so the upload time is counted back from it.
    // With expiresAt 1700604800 and 7 days, 7 * 86400 = 604800 is taken off, giving 1700000000.
    // `expireDays` must therefore be the count sent with the request.
    const QDateTime uploadedAt =
        QDateTime::fromSecsSinceEpoch(*expiresAt - qint64(expireDays) * 86400, Qt::UTC);
    return CloudUploadResult{link, id.toString(), *size, uploadedAt};
}

std::optional<ZelkCloudUsage> ZelkCloudUsage::fromJson(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    const auto a = integer(o, "objectCount"), b = integer(o, "totalBytes"), c = integer(o, "quotaBytes"),
               d = integer(o, "maxUploadBytes"), e = integer(o, "uploadsToday"),
               f = integer(o, "dailyUploadLimit");
    if (!a || !b || !c || !d || !e || !f)
        return std::nullopt;
    // Filled by position: the order must match the field order of the struct, since all six have
    // the same type and a swap would still compile.
    return ZelkCloudUsage{*a, *b, *c, *d, *e, *f};
}

// Session and identity are held by reference and must outlive the provider and its running
// requests.
ZelkCloudProvider::ZelkCloudProvider(QUrl baseURL, URLSessionProtocol& session,
                                     ZelkCloudDeviceIdentity& identity, std::optional<QString> refusedAddress)
    : m_baseURL(std::move(baseURL)), m_refusedAddress(std::move(refusedAddress)), m_session(session),
      m_identity(identity) {}

QUrl ZelkCloudProvider::uploadURL(const std::optional<QString>& id, const QString& fileName,
                                  int expireDays) const {
    QUrl url = m_baseURL.resolved(QUrl(QStringLiteral("v1/uploads")));
    if (id)
        // One path segment whatever the key holds: a "/" or ".." in it cannot reach another endpoint.
        url.setPath(url.path(QUrl::FullyEncoded) + QLatin1Char('/') + AWSV4Signer::uriEncode(*id),
                    QUrl::TolerantMode);
    // The value is encoded before it is joined in, so a file name cannot add parameters: "a&b.png"
    // with 7 days gives "filename=a%26b.png&expireDays=7".
    url.setQuery(QStringLiteral("filename=") + ZelkCloudAPI::percentEncodedQueryValue(fileName) +
                     QStringLiteral("&expireDays=") + QString::number(expireDays),
                 QUrl::TolerantMode);
    return url;
}

URLRequest ZelkCloudProvider::request(const QByteArray& method, const QUrl& url, const QString& token) const {
    URLRequest request(url);
    request.httpMethod = method;
    request.setValue("Bearer " + token.toUtf8(), "Authorization");
    return request;
}

// Runs `step` at most twice. `step` is taken by value, which keeps its closure alive in this frame
// while the coroutines it started still read their captures.
QCoro::Task<CloudResult<ZelkCloudProvider::Exchange>> ZelkCloudProvider::sendRenewingTokenOnce(Step step) {
    // Before the token, whose registration would go out too.
    if (m_refusedAddress)
        co_return std::unexpected(CloudError::transport(URLError{
            URLError::Code::redirectRefused, *m_refusedAddress, URLError::Refusal::unusableAddress}));
    auto asking = m_identity.token();
    auto token = co_await asking;
    if (!token)
        co_return std::unexpected(token.error());
    auto firstPerform = ZelkCloudAPI::perform(step(*token));
    auto answer = co_await firstPerform;
    // Only a 401 leads to a second try. Transport failures and other statuses go straight back,
    // and the caller judges the status.
    if (!answer || *answer->second.statusCode != 401)
        co_return answer;
    auto renewing = m_identity.renewToken(*token);
    auto renewed = co_await renewing;
    if (!renewed)
        co_return std::unexpected(renewed.error());
    // A second 401 is returned like any other answer, so a service that keeps rejecting tokens
    // cannot cause a loop.
    auto secondPerform = ZelkCloudAPI::perform(step(*renewed));
    co_return co_await secondPerform;
}

QCoro::Task<CloudResult<CloudUploadResult>> ZelkCloudProvider::upload(QUrl fileURL, QString contentType,
                                                                      CloudExpireTime expireTime,
                                                                      std::optional<QString> existingKey,
                                                                      CloudProgressHandler progress,
                                                                      std::stop_token stop) {
    // Empty for a URL that is not a local file, which then fails the check below as fileNotFound
    // before anything is sent.
    const QString path = fileURL.toLocalFile();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        co_return std::unexpected(CloudError::fileNotFound(fileURL));
    const qint64 size = info.size();
    const int days = ZelkCloudAPI::expireDays(expireTime);
    // Shared because upload() is given a raw pointer: each copy of `send` holds a reference, so
    // the delegate outlives the transfer, including a repeated one.
    auto delegate = std::make_shared<CloudUploadProgressDelegate>(progress);
    // The coroutine reads its captures from the closure, so the closure must outlive each
    // transfer. For PUT it is this local; for POST it is the copy inside the Step.
    auto send = [this, path, contentType, size, delegate, stop, fileName = fileURL.fileName(),
                 days](QByteArray method, std::optional<QString> id,
                       QString token) -> QCoro::Task<CloudResult<Exchange>> {
        URLRequest r = request(method, uploadURL(id, fileName, days), token);
        r.setValue(contentType.toUtf8(), "Content-Type");
        r.setValue(QByteArray::number(size), "Content-Length");
        auto sent = m_session.upload(std::move(r), path, delegate.get(), stop);
        auto result = co_await sent;
        if (!result)
            co_return std::unexpected(CloudError::transport(result.error()));
        co_return std::move(*result);
    };

    // An overwrite never registers. Without a known token the code drops through to POST, and the
    // key in the result is then the one the service answers with, not `existingKey`.
    if (existingKey) {
        auto known = m_identity.existingToken();
        if (!known)
            co_return std::unexpected(known.error());
        if (*known) {
            auto putting = ZelkCloudAPI::perform(send("PUT", existingKey, **known));
            auto answer = co_await putting;
            if (!answer)
                co_return std::unexpected(answer.error());
            const int status = *answer->second.statusCode;
            if (isZelkSuccess(status)) {
                if (progress)
                    progress(1.0);
                co_return uploadResult(answer->first, days);
            }
            // 401 and 404 mean that the object cannot be replaced with this token, so the file is
            // sent as a new object. After a 401 the POST starts with the same token, and
            // sendRenewingTokenOnce() renews it if it is rejected again. Other statuses, such as
            // 413, end the upload here.
            if (status != 401 && status != 404)
                co_return std::unexpected(ZelkCloudAPI::error(status, answer->first));
            logInfo(zelkCategory,
                    QStringLiteral("Zelk Cloud overwrite target unavailable; uploading as new object"),
                    LogContext{{QStringLiteral("status"), QString::number(status)}});
        }
    }

    // Takes just the token, so that a repeat after renewal builds a whole new request and sends
    // the file from the start.
    const Step post = [send](QString token) { return send("POST", std::nullopt, std::move(token)); };
    auto posting = sendRenewingTokenOnce(post);
    auto answer = co_await posting;
    if (!answer)
        co_return std::unexpected(answer.error());
    const int status = *answer->second.statusCode;
    if (!isZelkSuccess(status))
        co_return std::unexpected(ZelkCloudAPI::error(status, answer->first));
    if (progress)
        progress(1.0);
    auto result = uploadResult(answer->first, days);
    if (result)
        zelkProviderLog().info(QStringLiteral("Zelk Cloud upload succeeded: %1").arg(result->key));
    co_return result;
}

QCoro::Task<CloudResult<void>> ZelkCloudProvider::deleteObject(QString key) {
    auto known = m_identity.existingToken();
    if (!known)
        co_return std::unexpected(known.error());
    // Without a token no request can be authorised, and registering just to delete would serve
    // nothing; the call reports success and leaves a warning in the log.
    if (!*known) {
        logWarning(zelkCategory,
                   QStringLiteral("Zelk Cloud delete skipped; no device token on this computer"));
        co_return CloudResult<void>{};
    }
    QUrl url = m_baseURL.resolved(QUrl(QStringLiteral("v1/uploads")));
    url.setPath(url.path(QUrl::FullyEncoded) + QLatin1Char('/') + AWSV4Signer::uriEncode(key),
                QUrl::TolerantMode);
    auto deleting = ZelkCloudAPI::perform(m_session.data(request("DELETE", url, **known)));
    auto answer = co_await deleting;
    if (!answer)
        co_return std::unexpected(answer.error());
    const int status = *answer->second.statusCode;
    // 404 counts as success, so deleting the same key twice does not fail. A 401 is an error here,
    // as the token is not renewed for a delete.
    if (!isZelkSuccess(status) && status != 404)
        co_return std::unexpected(ZelkCloudAPI::error(status, answer->first));
    zelkProviderLog().info(QStringLiteral("Zelk Cloud delete succeeded: %1").arg(key));
    co_return CloudResult<void>{};
}

QCoro::Task<CloudResult<ZelkCloudUsage>> ZelkCloudProvider::fetchUsage() {
    const QUrl url = m_baseURL.resolved(QUrl(QStringLiteral("v1/usage")));
    // The URL is captured by value and the token comes in as an argument, so the same step serves
    // the first try and the one after a renewal.
    const Step get = [this, url](QString token) -> QCoro::Task<CloudResult<Exchange>> {
        auto sent = m_session.data(request("GET", url, token));
        auto result = co_await sent;
        if (!result)
            co_return std::unexpected(CloudError::transport(result.error()));
        co_return std::move(*result);
    };
    auto getting = sendRenewingTokenOnce(get);
    auto answer = co_await getting;
    if (!answer)
        co_return std::unexpected(answer.error());
    const int status = *answer->second.statusCode;
    if (!isZelkSuccess(status))
        co_return std::unexpected(ZelkCloudAPI::error(status, answer->first));
    auto usage = ZelkCloudUsage::fromJson(answer->first);
    if (!usage)
        co_return std::unexpected(CloudError::invalidResponse());
    co_return *usage;
}

// Checks address, token and service with one real usage query. On a computer without a token this
// registers it as a side effect.
QCoro::Task<CloudResult<void>> ZelkCloudProvider::validate() {
    auto fetching = fetchUsage();
    auto usage = co_await fetching;
    if (!usage)
        co_return std::unexpected(usage.error());
    co_return CloudResult<void>{};
}
