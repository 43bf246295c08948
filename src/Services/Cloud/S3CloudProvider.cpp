/*
 * Stores files in an S3 bucket and manages the one lifecycle rule that expires them. Requests are
 * built from S3Addressing addresses, signed, and run through the session; the short ones share
 * send(), while upload() drives its own exchange to report progress and react to a stop, and
 * leaves large files to the multipart uploader. The lifecycle methods form a read, filter and
 * write sequence in which setExpiration and removeExpiration replace only the rule that is their
 * own.
 */
#include "S3CloudProvider.h"

#include "AWSV4Signer.h"
#include "CloudLog.h"
#include "CloudUploadProgressDelegate.h"
#include "S3Addressing.h"
#include "S3ResponseText.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

const CloudLog& providerLog() {
    static const CloudLog instance(QStringLiteral("S3CloudProvider"));
    return instance;
}

const QString noResponseBody = QStringLiteral("No response body");

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

} // namespace

// m_endpoint is built from m_region, and the uploader from several other members. Members are
// initialised in the order of their declaration, so those have to be declared first. The uploader
// is given m_accessKey and m_secretKey because the parameters have been moved from by then.
S3CloudProvider::S3CloudProvider(const CloudConfiguration& config, QString accessKey, QString secretKey,
                                 URLSessionProtocol& session)
    : m_accessKey(std::move(accessKey)), m_secretKey(std::move(secretKey)), m_bucket(config.bucket),
      m_region(config.region.isEmpty() ? QStringLiteral("us-east-1") : config.region),
      m_endpoint(config.endpoint && !config.endpoint->isEmpty()
                     ? QUrl(*config.endpoint)
                     : QUrl(QStringLiteral("https://s3.%1.amazonaws.com").arg(m_region))),
      m_customDomain(config.customDomain), m_session(session),
      m_multipartUploader(m_accessKey, m_secretKey, m_region, m_endpoint, m_bucket, session, partSize) {}

// Builds a key from the time, eight random hex digits and the file name. "My Shot.PNG" at
// 1700000000 may become "zurivedizoduvu/1700000000-3f2a9c1e-my-shot.PNG": the name is lowered and
// its spaces turn into hyphens, the extension keeps its case. The prefix has to equal
// LifecycleXMLParser::ownPrefix, or the expiry rule would not cover the object.
QString S3CloudProvider::generateObjectKey(const QString& fileName, qint64 unixSeconds) {
    QString name = fileName;
    QString extension;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Only the last dot splits, so "a.tar.gz" gives "a.tar" and "gz". A dot at index 0 marks a
    // hidden file and does not start an extension.
    if (dot > 0) {
        name = fileName.left(dot);
        extension = fileName.mid(dot + 1);
    }
    const QString random = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8).toLower();
    return QStringLiteral("zurivedizoduvu/%1-%2-%3.%4")
        .arg(QString::number(unixSeconds), random, name.replace(QLatin1Char(' '), QLatin1Char('-')).toLower(),
             extension);
}

QUrl S3CloudProvider::generatePublicURL(const QString& key) const {
    return S3Addressing::publicURL(m_customDomain, m_endpoint, m_bucket, key);
}

CloudResult<URLRequest> S3CloudProvider::signedRequest(URLRequest request, const QByteArray& body) const {
    return AWSV4Signer::signS3Request(std::move(request), body, m_accessKey, m_secretKey, m_region);
}

// Signs and runs one request. Any HTTP status comes back as an Answer, because its meaning differs
// between callers: a 404 is fine for a delete but not for validate(). Only signing, transport and
// non-HTTP failures are errors here.
QCoro::Task<CloudResult<S3CloudProvider::Answer>> S3CloudProvider::send(URLRequest request, QByteArray body) {
    auto signedReq = signedRequest(std::move(request), body);
    if (!signedReq)
        co_return std::unexpected(signedReq.error());
    auto exchange = m_session.data(*signedReq);
    URLSessionResult result = co_await exchange;
    if (!result)
        co_return std::unexpected(CloudError::transport(result.error()));
    if (!result->second.isHTTP())
        co_return std::unexpected(CloudError::invalidResponse());
    co_return Answer{std::move(result->first), *result->second.statusCode};
}

QString S3CloudProvider::responseText(const QByteArray& body, const QString& fallback) const {
    return S3ResponseText::fromBody(body, m_accessKey, fallback);
}

QCoro::Task<CloudResult<CloudUploadResult>> S3CloudProvider::upload(QUrl fileURL, QString contentType,
                                                                    CloudExpireTime expireTime,
                                                                    std::optional<QString> existingKey,
                                                                    CloudProgressHandler progress,
                                                                    std::stop_token stop) {
    const QString path = fileURL.toLocalFile();
    const QFileInfo info(path);
    if (!info.exists())
        co_return std::unexpected(CloudError::fileNotFound(fileURL));
    const qint64 size = info.size();
    // A given key is used as it is, so the upload replaces the object stored under it and its link
    // stays the same.
    const QString key = existingKey
                            ? *existingKey
                            : generateObjectKey(fileURL.fileName(), QDateTime::currentSecsSinceEpoch());

    // A file of exactly multipartThreshold bytes still goes out in a single PUT. That path reads
    // the whole file into memory, which the threshold keeps within bounds.
    if (size > multipartThreshold) {
        auto uploading = m_multipartUploader.upload(fileURL, key, contentType, expireTime, progress, stop);
        co_return co_await uploading;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return std::unexpected(CloudError::platform(
            PlatformError{QStringLiteral("QFileDevice"), qint64(file.error()), file.errorString()}));
    const QByteArray data = file.readAll();
    // readAll() has no way of its own to report a failure and may return a part of the file;
    // without this check a truncated object would be stored as a success.
    if (file.error() != QFileDevice::NoError)
        co_return std::unexpected(CloudError::platform(
            PlatformError{QStringLiteral("QFileDevice"), qint64(file.error()), file.errorString()}));
    file.close();

    URLRequest request(S3Addressing::objectURL(m_endpoint, m_bucket, key));
    request.httpMethod = "PUT";
    request.setValue(contentType.toUtf8(), "Content-Type");
    // Taken from the bytes actually read, not from the size looked up earlier, as the file may
    // have changed in between.
    request.setValue(QByteArray::number(data.size()), "Content-Length");
    // Caches may keep the object for as long as its expiry time; 86400 seconds gives "public,
    // max-age=86400". An expire time without seconds sends no such header.
    if (auto seconds = CloudExpire::seconds(expireTime))
        request.setValue("public, max-age=" + QByteArray::number(*seconds), "Cache-Control");
    // Signing comes after the last header is set, since changing a signed header later would make
    // the signature invalid.
    auto signedReq = signedRequest(std::move(request), data);
    if (!signedReq)
        co_return std::unexpected(signedReq.error());
    // A stop that came while the file was read and signed ends here, before anything is sent, with
    // the cancelled code of a network error.
    if (stop.stop_requested())
        co_return std::unexpected(CloudError::networkError(URLError{URLError::Code::cancelled, {}}));

    // The session gets a pointer to this delegate, so it has to stay in the coroutine's frame
    // until the exchange is over.
    CloudUploadProgressDelegate delegate(progress);
    // A stop during the exchange aborts it: a closed editor's upload must not hold its window open.
    auto exchange = m_session.data(*signedReq, &delegate, stop);
    const URLSessionResult result = co_await exchange;
    if (!result)
        co_return std::unexpected(CloudError::networkError(result.error()));
    const auto& [body, response] = *result;
    if (!response.isHTTP())
        co_return std::unexpected(CloudError::invalidResponse());
    const int status = *response.statusCode;
    if (isSuccess(status)) {
        // The link is computed from the key; no request checks that it can be reached.
        const QUrl link = generatePublicURL(key);
        providerLog().info(
            QStringLiteral("S3 upload succeeded: %1 → %2").arg(key, link.toString(QUrl::FullyEncoded)));
        co_return CloudUploadResult{link, key, qint64(data.size()), QDateTime::currentDateTimeUtc()};
    }
    const QString message = responseText(body, noResponseBody);
    providerLog().error(
        QStringLiteral("S3 upload failed: HTTP %1 — %2").arg(QString::number(status), message));
    co_return std::unexpected(CloudError::uploadFailed(status, message));
}

QCoro::Task<CloudResult<void>> S3CloudProvider::validate() {
    URLRequest request(S3Addressing::bucketURL(m_endpoint, m_bucket));
    // HEAD tests the address, the signature and the access rights without listing objects. Its
    // answer has no body, so a failure below carries a fixed text instead of the server's message.
    request.httpMethod = "HEAD";
    auto sending = send(std::move(request), {});
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(answer.error());
    const int status = answer->status;
    if (status == 403)
        co_return std::unexpected(CloudError::invalidCredentials());
    // Only a real success: a missing bucket (404) or a bucket in another region (301) must not be
    // saved as working.
    if (!isSuccess(status))
        co_return std::unexpected(
            CloudError::uploadFailed(status, CloudOperationText::bucketValidationFailed()));
    providerLog().info(QStringLiteral("S3 credentials validated successfully"));
    co_return CloudResult<void>{};
}

QCoro::Task<CloudResult<void>> S3CloudProvider::deleteObject(QString key) {
    URLRequest request(S3Addressing::objectURL(m_endpoint, m_bucket, key));
    request.httpMethod = "DELETE";
    auto sending = send(std::move(request), {});
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(answer.error());
    const auto& [body, status] = *answer;
    // An object that is already gone counts as deleted, so a delete can be repeated without an
    // error.
    if (isSuccess(status) || status == 404) {
        providerLog().info(QStringLiteral("S3 delete succeeded: %1").arg(key));
        co_return CloudResult<void>{};
    }
    const QString text = responseText(body, noResponseBody);
    providerLog().error(QStringLiteral("S3 delete failed: HTTP %1 — %2").arg(QString::number(status), text));
    co_return std::unexpected(CloudError::uploadFailed(status, CloudOperationText::deleteFailed(text)));
}

// Lifecycle rules. A write replaces the bucket's whole configuration, so every change reads the
// rules first and writes the owner's rules back byte for byte; when they cannot be read, nothing is
// written.

QCoro::Task<CloudResult<S3CloudProvider::RuleRead>> S3CloudProvider::getLifecycleRulesXML() {
    // Has three outcomes that callers must keep apart: a list of rules, possibly empty; a RuleRead
    // without a value when reading is forbidden; and an error for everything else. Only the first
    // allows a write.
    URLRequest request(S3Addressing::bucketURL(m_endpoint, m_bucket, QStringLiteral("lifecycle")));
    request.httpMethod = "GET";
    auto sending = send(std::move(request), {});
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(answer.error());
    const auto& [body, status] = *answer;
    // S3 answers 404 when a bucket has no lifecycle configuration, so this reads as an empty list
    // and not as a failure.
    if (status == 404)
        co_return RuleRead{QList<LifecycleXMLParser::Rule>{}};
    if (isSuccess(status)) {
        auto rules = LifecycleXMLParser::parseRules(body);
        if (!rules) {
            providerLog().error(QStringLiteral("GET lifecycle returned a document that cannot be read — %1")
                                    .arg(responseText(body, QString())));
            co_return std::unexpected(CloudError::invalidResponse());
        }
        co_return RuleRead{std::move(*rules)};
    }
    const QString text = responseText(body, QString());
    // Not an empty list: setExpiration would take that for a bucket without rules and overwrite
    // the ones it was not allowed to see.
    if (status == 403) {
        providerLog().error(QStringLiteral("GET lifecycle denied (HTTP 403) — credentials lack lifecycle "
                                           "permissions; leaving rules unchanged"));
        co_return RuleRead{std::nullopt};
    }
    providerLog().error(
        QStringLiteral("GET lifecycle failed: HTTP %1 — %2").arg(QString::number(status), text));
    co_return std::unexpected(
        CloudError::uploadFailed(status, CloudOperationText::getLifecycleConfigFailed(text)));
}

QCoro::Task<CloudResult<void>> S3CloudProvider::putLifecycleConfiguration(QList<QByteArray> rules) {
    const QByteArray xml = LifecycleXMLParser::document(rules);
    providerLog().debug(QStringLiteral("Lifecycle XML body: %1").arg(QString::fromUtf8(xml)));
    URLRequest request(S3Addressing::bucketURL(m_endpoint, m_bucket, QStringLiteral("lifecycle")));
    request.httpMethod = "PUT";
    request.setValue("application/xml", "Content-Type");
    request.setValue(QByteArray::number(xml.size()), "Content-Length");
    // S3 checks the body against this digest, so it is computed from the same bytes that are
    // passed to send().
    request.setValue(AWSV4Signer::md5Base64(xml).toLatin1(), "Content-MD5");
    auto sending = send(std::move(request), xml);
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(answer.error());
    const auto& [body, status] = *answer;
    if (isSuccess(status))
        co_return CloudResult<void>{};
    // Lacking permission for lifecycle rules is logged but reported as success, so it does not
    // fail the caller's operation.
    if (status == 403) {
        providerLog().error(QStringLiteral("PUT lifecycle denied (HTTP 403) — credentials lack lifecycle "
                                           "permissions; skipping rule update"));
        co_return CloudResult<void>{};
    }
    const QString text = responseText(body, QString());
    providerLog().error(
        QStringLiteral("PUT lifecycle failed: HTTP %1 — %2").arg(QString::number(status), text));
    co_return std::unexpected(
        CloudError::uploadFailed(status, CloudOperationText::setLifecycleConfigFailed(text)));
}

QCoro::Task<CloudResult<void>> S3CloudProvider::deleteLifecycleConfiguration() {
    URLRequest request(S3Addressing::bucketURL(m_endpoint, m_bucket, QStringLiteral("lifecycle")));
    request.httpMethod = "DELETE";
    auto sending = send(std::move(request), {});
    auto answer = co_await sending;
    if (!answer)
        co_return std::unexpected(answer.error());
    const auto& [body, status] = *answer;
    // A 404 means there was no configuration to delete, which is the state asked for.
    if (isSuccess(status) || status == 404)
        co_return CloudResult<void>{};
    if (status == 403) {
        providerLog().error(QStringLiteral(
            "DELETE lifecycle denied (HTTP 403) — credentials lack lifecycle permissions; skipping removal"));
        co_return CloudResult<void>{};
    }
    const QString text = responseText(body, QString());
    providerLog().error(
        QStringLiteral("DELETE lifecycle failed: HTTP %1 — %2").arg(QString::number(status), text));
    co_return std::unexpected(
        CloudError::uploadFailed(status, CloudOperationText::deleteLifecycleConfigFailed(text)));
}

// Replaces the expiry rule and keeps the others in their order. With rules A, own (7 days) and B,
// a call with 30 writes A, B and own (30 days). Every earlier own rule is filtered out first, so
// repeated calls leave just one.
QCoro::Task<CloudResult<void>> S3CloudProvider::setExpiration(int days) {
    auto reading = getLifecycleRulesXML();
    auto read = co_await reading;
    if (!read)
        co_return std::unexpected(read.error());
    if (!read->rules)
        co_return CloudResult<void>{}; // the owner's rules are hidden from us: leave them be
    QList<QByteArray> keep;
    for (const auto& rule : *read->rules)
        if (!rule.isOwn())
            keep.append(rule.text);
    keep.append(LifecycleXMLParser::ownRule(days));
    auto writing = putLifecycleConfiguration(keep);
    auto written = co_await writing;
    if (!written)
        co_return std::unexpected(written.error());
    providerLog().info(
        QStringLiteral("Lifecycle rule set: expire zurivedizoduvu/ objects after %1 days").arg(days));
    co_return CloudResult<void>{};
}

// Takes out the own rule and leaves the owner's in place. When the rules may not be read, it
// returns success without writing, as setExpiration does.
QCoro::Task<CloudResult<void>> S3CloudProvider::removeExpiration() {
    auto reading = getLifecycleRulesXML();
    auto read = co_await reading;
    if (!read)
        co_return std::unexpected(read.error());
    if (!read->rules)
        co_return CloudResult<void>{};
    QList<QByteArray> keep;
    for (const auto& rule : *read->rules)
        if (!rule.isOwn())
            keep.append(rule.text);
    // Own rule alone: the configuration is deleted, since S3 does not accept one without rules. A
    // and own: A is written back. A alone: the sizes are equal, nothing was removed and no write
    // is sent. A bucket with no rules also takes the delete branch, where a 404 counts as success.
    if (keep.isEmpty()) {
        auto deleting = deleteLifecycleConfiguration();
        auto deleted = co_await deleting;
        if (!deleted)
            co_return std::unexpected(deleted.error());
    } else if (keep.size() < read->rules->size()) {
        auto writing = putLifecycleConfiguration(keep);
        auto written = co_await writing;
        if (!written)
            co_return std::unexpected(written.error());
    }
    providerLog().info(QStringLiteral("Lifecycle rule removed for zurivedizoduvu/ prefix"));
    co_return CloudResult<void>{};
}
