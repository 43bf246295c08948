#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <memory>

// A local peer between the application and the S3 test server that holds each upload (a PUT) open:
// its bytes wait here until `release`, so the upload is still running when the test ends the
// application. Everything else passes at once. It runs in a thread of its own, so a test blocked in
// a wait (a process's end) still leaves it serving.
class HeldUploadProxy {
public:
    explicit HeldUploadProxy(const QUrl& upstream) {
        m_thread.start();
        auto* server = new QTcpServer;
        server->moveToThread(&m_thread);
        m_server = server;
        QMetaObject::invokeMethod(
            server,
            [this, server, host = upstream.host(), port = quint16(upstream.port(80))] {
                QObject::connect(server, &QTcpServer::newConnection, server, [this, server, host, port] {
                    while (QTcpSocket* client = server->nextPendingConnection())
                        pass(client, host, port);
                });
                server->listen(QHostAddress::LocalHost);
                m_port = server->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~HeldUploadProxy() {
        QMetaObject::invokeMethod(
            m_server, [server = m_server.data()] { delete server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    HeldUploadProxy(const HeldUploadProxy&) = delete;
    HeldUploadProxy& operator=(const HeldUploadProxy&) = delete;

    // The storage's endpoint setting that goes through here.
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // Uploads whose request has come and waits here.
    int held() const { return m_held.load(); }
    // Lets every held upload through, and the later ones at once.
    void release() {
        QMetaObject::invokeMethod(
            m_server,
            [this] {
                m_holding = false;
                for (const auto& link : m_links)
                    link->flush();
            },
            Qt::BlockingQueuedConnection);
    }

private:
    struct Link {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
        QByteArray waiting; // from the client, until the upstream is connected or the hold ends
        bool connected = false;
        bool held = false;
        void flush() {
            held = false;
            if (connected && upstream && !waiting.isEmpty())
                upstream->write(std::exchange(waiting, {}));
        }
    };

    void pass(QTcpSocket* client, const QString& host, quint16 port) {
        auto link = std::make_shared<Link>();
        link->client = client;
        auto* upstream = new QTcpSocket(client);
        link->upstream = upstream;
        m_links << link;
        QObject::connect(upstream, &QTcpSocket::connected, client, [link] {
            link->connected = true;
            if (!link->held)
                link->flush();
        });
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, link] {
            const QByteArray bytes = link->client->readAll();
            // A request starts where the last answer ended: its first bytes name its method.
            if (m_holding && !link->held && link->waiting.isEmpty() && bytes.startsWith("PUT ")) {
                link->held = true;
                ++m_held;
            }
            link->waiting += bytes;
            if (!link->held)
                link->flush();
        });
        QObject::connect(upstream, &QTcpSocket::readyRead, client,
                         [link] { link->client->write(link->upstream->readAll()); });
        const auto drop = [this, link] {
            m_links.removeAll(link);
            if (link->client)
                link->client->disconnectFromHost();
            if (link->upstream)
                link->upstream->disconnectFromHost();
        };
        QObject::connect(client, &QTcpSocket::disconnected, client, drop);
        QObject::connect(upstream, &QTcpSocket::disconnected, client, drop);
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        upstream->connectToHost(host, port);
    }

    QThread m_thread;
    QPointer<QTcpServer> m_server;
    quint16 m_port = 0;
    std::atomic<int> m_held = 0;
    bool m_holding = true; // the proxy's thread only
    QList<std::shared_ptr<Link>> m_links;
};
