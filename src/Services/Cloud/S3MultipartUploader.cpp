/*
 * Carries out a multipart upload against an S3-style REST interface: open the upload, send the
 * parts in order, then complete it, or abort it when something fails. The upload ID returned by
 * the first request ties all later requests together, and the ETag returned for each part is
 * collected for the completing request. Each request is signed before it goes to the shared
 * session, and its answer goes through one common check. Errors travel as CloudResult values up to
 * the coordinating coroutine, which chooses between retry and abort. The reader of current
 * settings is shared by all uploaders and guarded by a mutex.
 */
#include "S3MultipartUploader.h"

#include "AWSV4Signer.h"
#include "CloudLog.h"
#include "CloudUploadProgressDelegate.h"
#include "S3Addressing.h"
#include "S3ResponseText.h"

#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace {

const CloudLog& uploaderLog() {
    static const CloudLog instance(QStringLiteral("S3MultipartUploader"));
    return instance;
}

QMutex readerMutex;
// Holds an empty function until a reader is installed, so callers test it before calling. It hands
// out a bare reference; hold readerMutex for as long as that reference is used.
S3MultipartUploader::ConfigurationReader& configurationReader() {
    static S3MultipartUploader::ConfigurationReader reader;
    return reader;
}

CloudError uploadFileError(const QFile& file) {
    return CloudError::platform(
        PlatformError{QStringLiteral("QFileDevice"), qint64(file.error()), file.errorString()});
}

// Gives a stop request the same shape as a cancelled network transfer, so callers need to
// recognise only one kind of cancellation.
CloudError cancelled() {
    return CloudError::networkError(URLError{URLError::Code::cancelled, {}});
}

} // namespace

// The session is kept by reference and must outlive the uploader, and the uploader must outlive
// its running coroutines, which use its members after they resume. partSize must be above zero
// because the part count is divided by it; S3 also expects every part except the last to have at
// least 5 MiB.
S3MultipartUploader::S3MultipartUploader(QString accessKey, QString secretKey, QString region, QUrl endpoint,
                                         QString bucket, URLSessionProtocol& session, qint64 partSize)
    : m_accessKey(std::move(accessKey)), m_secretKey(std::move(secretKey)), m_region(std::move(region)),
      m_endpoint(std::move(endpoint)), m_bucket(std::move(bucket)), m_session(session), m_partSize(partSize) {
}

void S3MultipartUploader::setCachedConfigurationReader(ConfigurationReader reader) {
    QMutexLocker lock(&readerMutex);
    configurationReader() = std::move(reader);
}

QUrl S3MultipartUploader::objectURL(const QString& key, const QString& query) const {
    return S3Addressing::objectURL(m_endpoint, m_bucket, key, query);
}

// Signature Version 4 covers the method, path and query, so these must be final before this call.
// The body reaches the session only through the signed request: callers neither set it themselves
// nor pass it separately.
CloudResult<URLRequest> S3MultipartUploader::signedRequest(URLRequest request, const QByteArray& body) const {
    return AWSV4Signer::signS3Request(std::move(request), body, m_accessKey, m_secretKey, m_region);
}

// Checks in a fixed order: transport failure, then a non-HTTP answer, then the status. Success
// therefore guarantees that both the result and its status code can be dereferenced, which the
// callers rely on. Anything outside 200 to 299 is a failure, so a 304 is rejected too.
CloudResult<void> S3MultipartUploader::validateResponse(const URLSessionResult& result,
                                                        const QString& operation) const {
    if (!result)
        return std::unexpected(CloudError::networkError(result.error()));
    const auto& [body, response] = *result;
    if (!response.isHTTP())
        return std::unexpected(CloudError::invalidResponse());
    const int status = *response.statusCode;
    if (status < 200 || status > 299) {
        const QString text = S3ResponseText::fromBody(body, m_accessKey, QStringLiteral("No response body"));
        uploaderLog().error(
            QStringLiteral("%1 failed: HTTP %2 — %3").arg(operation, QString::number(status), text));
        return std::unexpected(CloudError::uploadFailed(status, text));
    }
    return {};
}

// Content type and cache lifetime are sent here because S3 takes an object's metadata when the
// upload is opened, not when it is completed. An expire time without a seconds value sends no
// Cache-Control header.
QCoro::Task<CloudResult<QString>>
S3MultipartUploader::initiateMultipartUpload(QString key, QString contentType, CloudExpireTime expireTime) {
    URLRequest request(objectURL(key, QStringLiteral("uploads")));
    request.httpMethod = "POST";
    request.setValue(contentType.toUtf8(), "Content-Type");
    if (auto seconds = CloudExpire::seconds(expireTime))
        request.setValue("public, max-age=" + QByteArray::number(*seconds), "Cache-Control");
    auto signedReq = signedRequest(std::move(request), {});
    if (!signedReq)
        co_return std::unexpected(signedReq.error());
    auto exchange = m_session.data(*signedReq);
    const URLSessionResult result = co_await exchange;
    if (auto ok = validateResponse(result, QStringLiteral("InitiateMultipartUpload")); !ok)
        co_return std::unexpected(ok.error());
    const QByteArray& body = result->first;
    // A body that is not valid UTF-8 becomes empty text, so the search below finds no tag and the
    // parse error is returned.
    const QString text = S3ResponseText::isValidUtf8(body) ? QString::fromUtf8(body) : QString();
    const qsizetype open = text.indexOf(QLatin1String("<UploadId>"));
    const qsizetype close = text.indexOf(QLatin1String("</UploadId>"));
    // The opening tag is 10 characters long, with sizeof's terminating zero taken off. For
    // "<UploadId>abc</UploadId>" open is 0, start is 10 and close is 13, so mid(10, 3) gives
    // "abc". The check for close < start keeps a negative length away from mid, which would
    // otherwise return the rest of the text.
    const qsizetype start = open + qsizetype(sizeof("<UploadId>") - 1);
    if (open < 0 || close < 0 || close < start)
        co_return std::unexpected(
            CloudError::uploadFailed(500, QStringLiteral("Failed to parse UploadId from response: ") +
                                              S3ResponseText::fromBody(body, m_accessKey, QString())));
    co_return text.mid(start, close - start);
}

QCoro::Task<CloudResult<QString>> S3MultipartUploader::uploadPart(QString key, QString uploadId,
                                                                  int partNumber, QByteArray data,
                                                                  std::function<void(double)> onProgress) {
    // The ID is opaque text from the server and is percent-encoded so that reserved characters in
    // it cannot alter the query.
    URLRequest request(
        objectURL(key, QStringLiteral("partNumber=%1&uploadId=%2")
                           .arg(QString::number(partNumber), AWSV4Signer::uriEncode(uploadId))));
    request.httpMethod = "PUT";
    request.setValue(QByteArray::number(data.size()), "Content-Length");
    auto signedReq = signedRequest(std::move(request), data);
    if (!signedReq)
        co_return std::unexpected(signedReq.error());
    // The session receives a pointer to this delegate. It lives in the coroutine frame and is
    // declared before the exchange, so it stays valid while the transfer is suspended.
    CloudUploadProgressDelegate delegate(std::move(onProgress));
    auto exchange = m_session.data(*signedReq, &delegate);
    const URLSessionResult result = co_await exchange;
    if (auto ok = validateResponse(result, QStringLiteral("UploadPart %1").arg(partNumber)); !ok)
        co_return std::unexpected(ok.error());
    // A part without an ETag counts as failed even after a 2xx status, since the completing
    // request must name the tag of every part.
    auto tag = result->second.value("ETag");
    if (!tag)
        co_return std::unexpected(CloudError::invalidResponse());
    QByteArray value = *tag;
    // The tag is kept without its surrounding quotes; completeMultipartUpload puts one pair back
    // when it builds the XML.
    while (value.startsWith('"'))
        value.remove(0, 1);
    while (value.endsWith('"'))
        value.chop(1);
    co_return QString::fromUtf8(value);
}

QCoro::Task<CloudResult<QUrl>> S3MultipartUploader::completeMultipartUpload(QString key, QString uploadId,
                                                                            QList<Part> parts) {
    // S3 requires ascending part numbers in this list, so the order in which the caller collected
    // them does not matter.
    std::sort(parts.begin(), parts.end(),
              [](const Part& a, const Part& b) { return a.partNumber < b.partNumber; });
    QByteArray xml("<CompleteMultipartUpload>");
    for (const Part& part : parts)
        xml += "<Part><PartNumber>" + QByteArray::number(part.partNumber) + "</PartNumber><ETag>\"" +
               part.eTag.toUtf8() + "\"</ETag></Part>";
    xml += "</CompleteMultipartUpload>";

    URLRequest request(objectURL(key, QStringLiteral("uploadId=") + AWSV4Signer::uriEncode(uploadId)));
    request.httpMethod = "POST";
    request.setValue("application/xml", "Content-Type");
    request.setValue(QByteArray::number(xml.size()), "Content-Length");
    auto signedReq = signedRequest(std::move(request), xml);
    if (!signedReq)
        co_return std::unexpected(signedReq.error());
    auto exchange = m_session.data(*signedReq);
    const URLSessionResult result = co_await exchange;
    if (auto ok = validateResponse(result, QStringLiteral("CompleteMultipartUpload")); !ok)
        co_return std::unexpected(ok.error());
    // S3 can answer 200 and still report a failure in the body.
    if (result->first.contains("<Error>")) {
        const QString text =
            S3ResponseText::fromBody(result->first, m_accessKey, QStringLiteral("No response body"));
        uploaderLog().error(QStringLiteral("CompleteMultipartUpload failed: HTTP %1 — %2")
                                .arg(QString::number(*result->second.statusCode), text));
        // The status is passed on as received, so this uploadFailed error can carry a 2xx code
        // such as 200.
        co_return std::unexpected(CloudError::uploadFailed(*result->second.statusCode, text));
    }
    const QUrl link = publicURL(key);
    if (!link.isValid())
        co_return std::unexpected(CloudError::invalidResponse());
    co_return link;
}

// Asks S3 to discard the parts already stored, which it would otherwise keep. The outcome is not
// returned: an HTTP error is merely logged by validateResponse, so the caller can still report the
// failure that led here.
QCoro::Task<void> S3MultipartUploader::abortMultipartUpload(QString key, QString uploadId) {
    URLRequest request(objectURL(key, QStringLiteral("uploadId=") + AWSV4Signer::uriEncode(uploadId)));
    request.httpMethod = "DELETE";
    auto signedReq = signedRequest(std::move(request), {});
    if (!signedReq)
        co_return;
    auto exchange = m_session.data(*signedReq);
    const URLSessionResult result = co_await exchange;
    (void)validateResponse(result, QStringLiteral("AbortMultipartUpload"));
}

QUrl S3MultipartUploader::publicURL(const QString& key) const {
    std::optional<CloudConfiguration> cached;
    {
        // The reader runs while the lock is held. It must not call setCachedConfigurationReader,
        // because a QMutex is not recursive and the thread would block itself.
        QMutexLocker lock(&readerMutex);
        if (configurationReader())
            cached = configurationReader()();
    }
    return S3Addressing::publicURL(cached ? cached->customDomain : std::nullopt, m_endpoint, m_bucket, key);
}

// Failures before the upload is opened return at once, as there is nothing to abort. From then on
// every error is stored in failure and control runs down to the shared abort block; an early
// co_return in between would leave the opened upload behind on the server.
QCoro::Task<CloudResult<CloudUploadResult>>
S3MultipartUploader::upload(QUrl fileURL, QString key, QString contentType, CloudExpireTime expireTime,
                            CloudProgressHandler progress, std::stop_token stop) {
    const QString path = fileURL.toLocalFile();
    const QFileInfo info(path);
    if (!info.exists())
        co_return std::unexpected(CloudError::fileNotFound(fileURL));
    const qint64 size = info.size();
    if (size <= 0)
        co_return std::unexpected(CloudError::uploadFailed(400, QStringLiteral("File is empty")));

    uploaderLog().info(QStringLiteral("Initiating S3 multipart upload for %1 (%2 bytes)").arg(key).arg(size));
    auto initiating = initiateMultipartUpload(key, contentType, expireTime);
    auto initiated = co_await initiating;
    if (!initiated)
        co_return std::unexpected(initiated.error());
    const QString uploadId = *initiated;
    uploaderLog().info(QStringLiteral("Multipart upload initiated with ID: %1").arg(uploadId));

    // Rounds up so that a remainder gets its own part. With parts of 10,485,760 bytes, a file of
    // 52,428,801 bytes gives 6 parts, the last holding a single byte.
    const int partCount = int((size + m_partSize - 1) / m_partSize);
    auto partProgress = std::make_shared<ThreadSafeDictionary<int, double>>();
    for (int n = 1; n <= partCount; ++n)
        partProgress->set(n, 0.0);

    QFile file(path);
    std::optional<CloudError> failure;
    QList<Part> parts;
    QUrl link;
    if (!file.open(QIODevice::ReadOnly))
        failure = uploadFileError(file);

    for (int n = 1; n <= partCount && !failure; ++n) {
        // A stop request is looked at before each part and during the wait between attempts.
        if (stop.stop_requested()) {
            failure = cancelled();
            break;
        }
        // Part numbers start at 1 while offsets start at 0. The product needs 64 bits: with 10 MiB
        // parts, part 206 already begins at 2,149,580,800.
        const qint64 offset = qint64(n - 1) * m_partSize;
        if (!file.seek(offset)) {
            failure = uploadFileError(file);
            break;
        }
        // The part is held in memory across its attempts, so a retry sends the same bytes without
        // reading the file again.
        const QByteArray data = file.read(m_partSize);
        // An empty read without a device error means the file now ends at or before this offset,
        // for example because it was shortened after its size was taken.
        if (data.isEmpty()) {
            failure = file.error() != QFileDevice::NoError
                          ? uploadFileError(file)
                          : CloudError::uploadFailed(
                                500, QStringLiteral("Failed to read part data at offset %1").arg(offset));
            break;
        }
        // Shares ownership of the progress map, so the callback stays usable for as long as the
        // session holds it. Dividing by the full count makes unsent parts count as zero: with 4
        // parts, three done and one half sent, it reports 3.5 / 4 = 0.875. The cap of 0.99 leaves
        // 1.0 for the completed upload.
        auto onProgress = [partProgress, progress, n, partCount](double fraction) {
            partProgress->set(n, fraction);
            double sum = 0;
            for (double v : partProgress->allValues())
                sum += v;
            if (progress)
                progress(std::min(sum / partCount, 0.99));
        };
        for (int attempt = 0;;) {
            auto partUpload = uploadPart(key, uploadId, n, data, onProgress);
            auto tag = co_await partUpload;
            if (tag) {
                parts.append(Part{n, *tag});
                break;
            }
            ++attempt;
            uploaderLog().error(QStringLiteral("Failed to upload part %1 (attempt %2/%3): %4")
                                    .arg(n)
                                    .arg(attempt)
                                    .arg(maxAttempts)
                                    .arg(tag.error().localizedDescription()));
            if (attempt >= maxAttempts) {
                failure = tag.error();
                break;
            }
            // A retried part starts its share afresh.
            partProgress->set(n, 0.0);
            // attempt has already been raised, so the default unit of 1000 ms gives 2000 ms and
            // then 4000 ms. Waiting in steps of at most 100 ms lets a stop request end the pause
            // early; a unit of zero skips the loop entirely.
            const auto wait = m_retryUnit * (1 << attempt);
            const auto step = std::min<std::chrono::milliseconds>(wait, std::chrono::milliseconds(100));
            for (auto waited = std::chrono::milliseconds(0); waited < wait && !stop.stop_requested();
                 waited += step) {
                auto pause = QCoro::sleepFor(step);
                co_await pause;
            }
            if (stop.stop_requested()) {
                failure = cancelled();
                break;
            }
        }
    }

    if (!failure) {
        uploaderLog().info(QStringLiteral("Completing multipart upload with ID: %1").arg(uploadId));
        auto completing = completeMultipartUpload(key, uploadId, parts);
        auto completed = co_await completing;
        if (completed)
            link = *completed;
        else
            failure = completed.error();
    }

    if (failure) {
        if (file.isOpen())
            file.close();
        uploaderLog().error(QStringLiteral("Multipart upload failed, aborting upload %1: %2")
                                .arg(uploadId, failure->localizedDescription()));
        auto aborting = abortMultipartUpload(key, uploadId);
        co_await aborting;
        co_return std::unexpected(*failure);
    }

    // Reached only once the server has accepted the completing request and a valid link exists, so
    // 1.0 is never reported for an upload that is then aborted.
    if (progress)
        progress(1.0);
    uploaderLog().info(
        QStringLiteral("Multipart upload completed successfully: %1").arg(link.toString(QUrl::FullyEncoded)));
    file.close();
    co_return CloudUploadResult{link, key, size, QDateTime::currentDateTimeUtc()};
}
