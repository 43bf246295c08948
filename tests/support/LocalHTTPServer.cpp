/*
 * Accepts connections on a port the system picks and parses requests from each one as bytes
 * arrive. Every connection has its own parse state, shared with its readyRead handler, so a
 * request may come in any number of pieces and several may follow each other on one socket. A
 * complete request is recorded first, then passed to the handler, whose response is written back
 * with a computed Content-Length.
 */
#include "LocalHTTPServer.h"

#include <QTcpSocket>

namespace {

// Parse state kept between readyRead signals: bytes not yet used, whether the header of the
// current request is parsed, and how many body bytes are still to come.
struct Connection {
    QByteArray buffer;
    bool headerDone = false;
    LocalHTTPServer::Request request;
    qint64 remaining = 0;
};

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Resume Incomplete";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

LocalHTTPServer::LocalHTTPServer(Handler handler, const QHostAddress& address)
    : m_handler(std::move(handler)) {
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHTTPServer::accept);
    // Port 0 lets the system choose a free port; baseURL() and url() read the chosen one back from
    // the server.
    m_server.listen(address, 0);
}

LocalHTTPServer::~LocalHTTPServer() = default;

QUrl LocalHTTPServer::baseURL() const {
    return QUrl(
        QStringLiteral("http://%1:%2/").arg(m_server.serverAddress().toString()).arg(m_server.serverPort()));
}

QUrl LocalHTTPServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://%1:%2%3")
                    .arg(m_server.serverAddress().toString())
                    .arg(m_server.serverPort())
                    .arg(path));
}

QList<LocalHTTPServer::Request> LocalHTTPServer::requests(const QByteArray& method,
                                                          const QString& pathPrefix) const {
    QList<Request> out;
    // The prefix is compared with the path alone, without the query; the default empty prefix
    // matches every path.
    for (const auto& r : m_requests)
        if (r.method == method && r.url().path().startsWith(pathPrefix))
            out.append(r);
    return out;
}

LocalHTTPServer::Response LocalHTTPServer::json(int status, const QByteArray& body) {
    return {status, body, {{"Content-Type", "application/json"}}};
}

void LocalHTTPServer::accept() {
    // One signal can stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        // The socket goes once the peer disconnects, and the parse state held by its readyRead
        // handler goes with it.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, connection] {
            Connection& c = *connection;
            // Goes on while bytes are left in the socket or the buffer, so requests sent back to
            // back are handled within one signal.
            while (socket->bytesAvailable() > 0 || !c.buffer.isEmpty()) {
                if (!c.headerDone) {
                    c.buffer += socket->readAll();
                    const qsizetype end = c.buffer.indexOf("\r\n\r\n");
                    // The header is still incomplete: what came stays in the buffer and is
                    // searched again when more arrives.
                    if (end < 0)
                        return;
                    // Splitting at the line feed leaves a carriage return on each line, which the
                    // trimming below takes off.
                    const QList<QByteArray> lines = c.buffer.left(end).split('\n');
                    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                    c.request = Request{};
                    c.request.method = first.value(0);
                    c.request.target = first.value(1);
                    for (qsizetype i = 1; i < lines.size(); ++i) {
                        const qsizetype colon = lines[i].indexOf(':');
                        if (colon > 0)
                            c.request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                                     lines[i].mid(colon + 1).trimmed());
                    }
                    // A missing Content-Length reads as 0, and the request is then complete right
                    // after its header.
                    c.remaining = c.request.headers.value("content-length").toLongLong();
                    c.buffer = c.buffer.mid(end + 4);
                    c.headerDone = true;
                } else {
                    c.buffer += socket->readAll();
                }
                // Never takes more than this request's body: with 10 bytes remaining and 14
                // buffered, 10 are taken and 4 stay as the start of the next request.
                const qint64 take = std::min<qint64>(c.remaining, c.buffer.size());
                // Stores the body only up to the limit while bodySize counts all of it. With a
                // limit of 8 and two pieces of 6 bytes, 6 and then 2 are stored and bodySize ends
                // at 12.
                if (c.request.body.size() < recordedBodyLimit)
                    c.request.body +=
                        c.buffer.left(std::min<qint64>(take, recordedBodyLimit - c.request.body.size()));
                c.request.bodySize += take;
                c.buffer.remove(0, take);
                c.remaining -= take;
                if (c.remaining > 0)
                    return;
                // Recorded before the handler runs, so a handler that looks at requests() finds
                // the current one there, and silent mode records as well.
                m_requests.append(c.request);
                c.headerDone = false;
                if (silent)
                    continue;
                const Response response = m_handler ? m_handler(c.request) : Response{};
                QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                                 reasonPhrase(response.status) + "\r\n";
                for (const auto& [name, value] : response.headers)
                    out += name + ": " + value + "\r\n";
                // The length comes from the body here, so handlers need not supply that header.
                out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n" +
                       response.body;
                socket->write(out);
                if (c.buffer.isEmpty() && socket->bytesAvailable() == 0)
                    return;
            }
        });
    }
}
