#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <functional>

// A scripted HTTP/1.1 server on 127.0.0.1 (or another address of this machine) for the peers our
// clients talk to. Runs on the thread that
// made it (the test's, whose event loop QCoro::waitFor spins). Each request is answered by the
// handler (an empty 200 without one), or by nothing at all while `silent` is set; every request is
// recorded, its body only up to `recordedBodyLimit` bytes.
class LocalHTTPServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;                     // path and query as sent
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
        qint64 bodySize = 0;
        QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1") + QString::fromUtf8(target)); }
        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
    };
    using Handler = std::function<Response(const Request&)>;

    explicit LocalHTTPServer(Handler handler = {}, const QHostAddress& address = QHostAddress::LocalHost);
    ~LocalHTTPServer() override;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    QUrl baseURL() const;                // http://<address>:<port>/
    QUrl url(const QString& path) const; // `path` (with its query) as encoded, on this server
    const QList<Request>& requests() const { return m_requests; }
    QList<Request> requests(const QByteArray& method, const QString& pathPrefix = {}) const;
    qint64 recordedBodyLimit = 16 * 1024 * 1024;
    bool silent = false; // take the requests and never answer

    static Response json(int status, const QByteArray& body);

private:
    void accept();
    QTcpServer m_server;
    Handler m_handler;
    QList<Request> m_requests;
};
