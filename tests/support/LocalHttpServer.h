/*
 * Gathers the bytes of each socket in a buffer of its own until a header and its whole body are
 * present, then records the request and writes the answer. The answer function returns the raw
 * response, which goes out unchanged.
 */
#pragma once

#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>

// A one-purpose HTTP/1.1 server on 127.0.0.1: reads each request whole, records it and answers
// with `answer`, or stays silent when `silent` is set.
class LocalHttpServer : public QObject {
public:
    struct Request {
        QByteArray method, path;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Names are matched without regard to case, and the first of several equal names wins; an
        // absent header gives an empty array.
        QByteArray header(const QByteArray& name) const {
            for (const auto& [n, v] : headers)
                if (n.compare(name, Qt::CaseInsensitive) == 0)
                    return v;
            return {};
        }
    };
    // A replacement must return the status line, headers, blank line and body itself, with a
    // Content-Length that fits the body, as 2 fits "ok" here.
    std::function<QByteArray(const Request&)> answer = [](const Request&) {
        return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Test: yes\r\n\r\nok");
    };
    bool silent = false;
    QList<Request> requests;

    LocalHttpServer() {
        // Port 0 takes any free port, which url() then reads from the server.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request r;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        const qsizetype length = r.header("Content-Length").toLongLong();
        // Nothing is removed until the body is whole, so the header is parsed again on each
        // arrival. With the header ending at 100 and a length of 20, 124 bytes are needed, 4 of
        // them for the blank line.
        if (buffer.size() < end + 4 + length)
            return;
        r.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        requests.append(r);
        if (!silent)
            socket->write(answer(r));
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
