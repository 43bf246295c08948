/*
 * Sends requests through Qt's network manager as coroutines. data() and upload() prepare the body
 * and hand over to send(), which loops over hops: it opens a fresh body device, runs one
 * exchange(), and either returns the result or has RedirectPolicy judge the next address.
 * exchange() owns a single reply with its timers, size cap and stop callback, and turns the
 * outcome into a response or a URLError. The count of reported upload bytes is shared across the
 * hops of one send.
 */
#include "URLSession.h"

#include "RedirectPolicy.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace {

// Consulted when a reply has an error and no HTTP status. Errors without a case become unknown,
// and the reply's own error string, stored as the detail, then tells them apart.
URLError::Code codeFor(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return URLError::Code::cannotConnectToHost;
    case QNetworkReply::HostNotFoundError:
        return URLError::Code::cannotFindHost;
    case QNetworkReply::TimeoutError:
        return URLError::Code::timedOut;
    case QNetworkReply::OperationCanceledError:
        return URLError::Code::cancelled;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return URLError::Code::networkConnectionLost;
    case QNetworkReply::SslHandshakeFailedError:
        return URLError::Code::secureConnectionFailed;
    case QNetworkReply::ProtocolUnknownError:
        return URLError::Code::unsupportedURL;
    default:
        return URLError::Code::unknown;
    }
}

// Other 3xx codes, such as 300 and 304, go back to the caller as ordinary answers.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

URLSession::URLSession(Configuration configuration, QObject* parent)
    : QObject(parent), m_configuration(configuration) {
    // Qt would carry the request's headers and body to any host a redirect names; send() decides.
    m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

URLSession::URLSession() : URLSession(Configuration{}) {}

URLSession::~URLSession() = default;

// The session belongs to the thread that makes the first call, since that call constructs it.
URLSession& URLSession::shared() {
    static URLSession* session = new URLSession(); // lives until exit, like the application's other services
    return *session;
}

QCoro::Task<URLSessionResult> URLSession::data(URLRequest request, URLSessionTaskDelegate* delegate,
                                               std::stop_token stop) {
    // An empty httpBody counts as no body, so it does not by itself tie the request to its origin
    // when a redirect is judged.
    std::optional<Body> body;
    if (!request.httpBody.isEmpty())
        body = Body{request.httpBody, {}};
    auto sending = send(std::move(request), std::move(body), delegate, std::move(stop));
    co_return co_await sending;
}

QCoro::Task<URLSessionResult> URLSession::upload(URLRequest request, QString filePath,
                                                 URLSessionTaskDelegate* delegate, std::stop_token stop) {
    // Opened here for its size and to fail before anything is sent; send() opens the file again
    // for each hop.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        co_return std::unexpected(URLError{URLError::Code::cannotOpenFile, file.errorString()});
    if (!request.value("Content-Length"))
        request.setValue(QByteArray::number(file.size()), "Content-Length");
    file.close();
    auto sending = send(std::move(request), Body{{}, std::move(filePath)}, delegate, std::move(stop));
    co_return co_await sending;
}

QCoro::Task<URLSessionResult> URLSession::send(URLRequest request, std::optional<Body> body,
                                               URLSessionTaskDelegate* delegate, std::stop_token stop) {
    // A file URL has no host and is let through; any other URL without one is rejected.
    if (!request.url.isValid() ||
        (request.url.host().isEmpty() && request.url.scheme() != QLatin1String("file")))
        co_return std::unexpected(URLError{URLError::Code::badURL, {}});

    qint64 reportedBytes = 0;
    for (int redirects = 0;; ++redirects) {
        if (stop.stop_requested())
            co_return std::unexpected(URLError{URLError::Code::cancelled, {}});
        // Each hop needs a new device, because the previous one was handed to the previous reply
        // and is destroyed with it.
        QIODevice* device = nullptr;
        if (body && !body->filePath.isEmpty()) {
            auto* file = new QFile(body->filePath);
            if (!file->open(QIODevice::ReadOnly)) {
                const QString detail = file->errorString();
                delete file;
                co_return std::unexpected(URLError{URLError::Code::cannotOpenFile, detail});
            }
            device = file;
        } else if (body) {
            auto* buffer = new QBuffer();
            buffer->setData(body->bytes);
            buffer->open(QIODevice::ReadOnly);
            device = buffer;
        }
        auto exchanging = exchange(request, device, delegate, stop, reportedBytes);
        URLSessionResult result = co_await exchanging;
        if (!result || !request.followsRedirects || !result->second.statusCode ||
            !isRedirect(*result->second.statusCode))
            co_return result;
        const std::optional<QByteArray> location = result->second.value("Location");
        if (!location || location->trimmed().isEmpty())
            co_return result;
        // A relative Location is resolved against the current hop, not the first URL.
        const QUrl target = request.url.resolved(QUrl::fromEncoded(location->trimmed()));
        if (auto refused = RedirectPolicy::refusal(request, body.has_value(), target))
            co_return std::unexpected(*refused);
        // The counter holds the redirects already followed: ten are followed and the eleventh
        // fails, after at most eleven exchanges.
        if (redirects == maximumRedirects)
            co_return std::unexpected(URLError{URLError::Code::httpTooManyRedirects, {}});

        const int status = *result->second.statusCode;
        const QByteArray method = request.httpMethod;
        // 303 turns every method but GET and HEAD into GET, and 301 or 302 does so for POST alone.
        // A PUT answered with 301, or anything answered with 307 or 308, keeps its method and
        // body.
        if ((status == 303 && method != "GET" && method != "HEAD") ||
            ((status == 301 || status == 302) && method == "POST")) {
            // Sent again as a GET, an upload would arrive without its bytes and pass for done.
            if (body)
                co_return std::unexpected(URLError{URLError::Code::redirectRefused,
                                                   RedirectPolicy::authority(target),
                                                   URLError::Refusal::droppedBody});
            request.httpMethod = "GET";
            request.httpBody.clear();
            body.reset();
            for (const QByteArray field : {"Content-Type", "Content-Length", "Content-Encoding"})
                request.removeValue(field);
        }
        // A Host header set for the old origin would name the wrong server at the new one.
        if (!RedirectPolicy::sameOrigin(request.url, target))
            request.removeValue("Host");
        // The next redirect is judged against this address. For a request with credentials it is
        // still the first origin, as no other target gets this far.
        request.url = target;
    }
}

QCoro::Task<URLSessionResult> URLSession::exchange(const URLRequest& request, QIODevice* body,
                                                   URLSessionTaskDelegate* delegate, std::stop_token stop,
                                                   qint64& reportedBytes) {
    // Holds the device until a reply exists to take it over.
    std::unique_ptr<QIODevice> bodyOwner(body);
    QNetworkRequest qrequest(request.url);
    for (const auto& [name, value] : request.allHTTPHeaderFields())
        qrequest.setRawHeader(name, value);
    // Timeouts are ours (below), so that they can be told apart from a cancellation.
    qrequest.setTransferTimeout(0);

    const QByteArray method = request.httpMethod;
    QNetworkReply* raw = nullptr;
    if (method == "GET")
        raw = m_manager.get(qrequest);
    else if (method == "HEAD")
        raw = m_manager.head(qrequest);
    else if (method == "DELETE" && !body)
        raw = m_manager.deleteResource(qrequest);
    else if (method == "PUT")
        raw = body ? m_manager.put(qrequest, body) : m_manager.put(qrequest, QByteArray());
    else if (method == "POST")
        raw = body ? m_manager.post(qrequest, body) : m_manager.post(qrequest, QByteArray());
    else
        raw = m_manager.sendCustomRequest(qrequest, method, body);
    std::unique_ptr<QNetworkReply> reply(raw);
    if (body) {
        bodyOwner.release()->setParent(raw); // the reply reads it until it finishes
    }

    bool timedOut = false;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(request.timeoutInterval);
    QTimer connecting;
    connecting.setSingleShot(true);
    // The shorter limit wins: with the defaults 30 s of a possible 60 s, but 10 s for a request
    // whose timeout is 10 s.
    connecting.setInterval(std::min(m_configuration.connectTimeout, request.timeoutInterval));
    auto expire = [&] {
        // Set before the abort, which Qt reports as a cancelled operation; without the flag a
        // timeout would come out as cancelled.
        timedOut = true;
        reply->abort();
    };
    QObject::connect(&idle, &QTimer::timeout, raw, expire);
    QObject::connect(&connecting, &QTimer::timeout, raw, expire);
    auto traffic = [&] { idle.start(); };
    auto connected = [&] { connecting.stop(); };
    QObject::connect(raw, &QNetworkReply::requestSent, raw, connected);
    QObject::connect(raw, &QNetworkReply::encrypted, raw, connected);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [&] {
        connected();
        traffic();
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [&](qint64, qint64) {
        connected();
        traffic();
    });
    // A body sent again after a redirect is reported only past what was reported before.
    QObject::connect(raw, &QNetworkReply::uploadProgress, raw, [&](qint64 sent, qint64 total) {
        if (sent > 0)
            connected();
        traffic();
        // If 600 bytes were reported before a redirect, a resend stays silent up to 600, and
        // progress to 700 then reports 100.
        if (delegate && sent > reportedBytes) {
            delegate->didSendBodyData(sent - reportedBytes, sent, total);
            reportedBytes = sent;
        }
    });
    // The cap counts what arrives, so an answer without a length is held to it too.
    bool tooLong = false;
    const auto overCap = [&](qint64 bytes) {
        // A body of exactly the maximum is accepted. The tooLong test keeps a second signal from
        // aborting again.
        if (!request.maximumResponseLength || bytes <= *request.maximumResponseLength || tooLong)
            return;
        tooLong = true;
        reply->abort();
    };
    if (request.maximumResponseLength) {
        QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [&] {
            // A declared length over the cap ends the exchange before the body is taken in.
            const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
            if (declared.isValid())
                overCap(declared.toLongLong());
        });
        // Nothing is read from the reply before it ends, so bytesAvailable() is the total received
        // so far.
        QObject::connect(raw, &QIODevice::readyRead, raw, [&] { overCap(reply->bytesAvailable()); });
    }
    idle.start();
    connecting.start();
    // The stop may come from any thread; the reply is aborted on its own.
    QPointer<QNetworkReply> guarded(raw);
    // If the stop was already requested, the callback runs inside this constructor; queuing delays
    // the abort until control is back in the event loop. The pointer is tested again there because
    // the reply may be gone by then.
    std::stop_callback onStop(stop, [guarded] {
        QMetaObject::invokeMethod(
            guarded,
            [guarded] {
                if (guarded)
                    guarded->abort();
            },
            Qt::QueuedConnection);
    });

    if (!reply->isFinished()) {
        // While the coroutine is suspended here, the timers and signal handlers run and reach its
        // locals by reference.
        auto finishing = qCoro(raw).waitForFinished();
        co_await finishing;
    }
    idle.stop();
    connecting.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Both flags are tested before the status, since an aborted reply may already have received
    // its headers.
    if (timedOut)
        co_return std::unexpected(URLError{URLError::Code::timedOut, {}});
    if (tooLong)
        co_return std::unexpected(URLError{URLError::Code::dataLengthExceedsMaximum, {}});
    // A status makes this an answer even where Qt sets an error: a 404 returns with its code and
    // body. Without a status or an error, as for a file URL, the response carries no status code
    // and send() passes it on.
    if (!status.isValid()) {
        if (reply->error() != QNetworkReply::NoError)
            co_return std::unexpected(URLError{codeFor(reply->error()), reply->errorString()});
        URLResponse response;
        response.url = reply->url();
        co_return std::pair{reply->readAll(), response};
    }
    URLResponse response = URLResponse::http(status.toInt(), reply->rawHeaderPairs(), reply->url());
    co_return std::pair{reply->readAll(), std::move(response)};
}
