/*
 * Elects one running process by an flock on a file beside the socket, and takes in the launch
 * requests that other processes send it. `claim` takes the lock; `listen` claims if need be,
 * clears a left-over socket file and opens the server. From then on `acceptConnections` counts
 * each connection against its process, gathers its bytes, decodes them, answers and emits
 * `requestReceived`. The lock outlives the server, so `stopListening` ends the service without
 * giving up the election.
 */
#include "SingleInstance.h"

#include "App/Launch/LaunchForwarding.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

// Wire format: a 4-byte big-endian length, then the encoded request; the receiver answers one byte.

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath)) {}

// The server goes first, while the members still exist: it owns its sockets, and their destroyed
// handlers free the buffers and update `m_openByPeer`. The lock is released last, so no other
// process can bind the path while this server still has it.
SingleInstance::~SingleInstance() {
    delete m_server;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

void SingleInstance::stopListening() {
    delete std::exchange(m_server, nullptr);
}

SingleInstance::Election SingleInstance::claim() {
    // A repeated call must not open the file again: flock belongs to the open descriptor, so a
    // second one here would be refused as if another instance ran.
    if (m_lockFd >= 0)
        return Election::primary;
    if (m_socketPath.isEmpty())
        return Election::unavailable;
    const QByteArray lockPath = QFile::encodeName(m_socketPath + QStringLiteral(".lock"));
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor, and with it the
    // lock.
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Election::unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close, which may overwrite it.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Election::anotherInstance : Election::unavailable;
    }
    m_lockFd = fd;
    return Election::primary;
}

SingleInstance::Election SingleInstance::listen() {
    if (m_server)
        return Election::primary;
    if (const Election claimed = claim(); claimed != Election::primary)
        return claimed;
    // Holding the lock, no other instance runs: a socket file left is from a process that ended
    // without cleaning up. (Qt binds under a temporary name and renames it into place.)
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        // The pointer is cleared so that a later call does not take this server for a listening
        // one; the lock stays held.
        delete m_server;
        m_server = nullptr;
        return Election::unavailable;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return Election::primary;
}

namespace {
// The process at the other end of a connection (SO_PEERCRED); 0 when it cannot be told.
qint64 peerProcess(QLocalSocket* socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return 0;
    return credentials.pid;
}
} // namespace

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        const qint64 peer = peerProcess(socket);
        // Processes that cannot be identified share the count under key 0.
        int& open = m_openByPeer[peer];
        if (open >= maxConnectionsPerPeer) {
            // Said once per flood: until that process's connections are gone.
            if (!m_warnedPeers.contains(peer)) {
                m_warnedPeers.insert(peer);
                logWarning(DiagnosticLogCategory::system,
                           QStringLiteral("Rejected launch connections over the per-process limit"),
                           LogContext{{QStringLiteral("pid"), QString::number(peer)}});
            }
            // A refused socket was not counted and gets no destroyed handler, so the count stays
            // right.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++open;
        // Shared by the two handlers below; the destroyed handler frees it.
        auto* buffer = new QByteArray;
        // A client that never finishes its message is dropped.
        QTimer::singleShot(idleTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, buffer, peer] {
            delete buffer;
            auto it = m_openByPeer.find(peer);
            if (it != m_openByPeer.end() && --*it <= 0) {
                m_openByPeer.erase(it);
                m_warnedPeers.remove(peer);
            }
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() < 4)
                return;
            // The message may come in pieces. Length bytes 00 00 00 0A mean 10, so decoding waits
            // until 14 bytes are there.
            const quint32 length = qFromBigEndian<quint32>(buffer->constData());
            if (length > LaunchRequest::maxEncodedSize) {
                logWarning(DiagnosticLogCategory::system, QStringLiteral("Rejected oversized launch request"),
                           LogContext{{QStringLiteral("bytes"), QString::number(length)}});
                socket->abort();
                return;
            }
            if (buffer->size() < 4 + static_cast<qsizetype>(length))
                return;
            const auto request = LaunchRequest::decode(buffer->mid(4, length));
            buffer->clear();
            if (!request) {
                logWarning(DiagnosticLogCategory::system,
                           QStringLiteral("Rejected malformed launch request"));
                socket->abort();
                return;
            }
            // The answer goes out before the signal, so the sender does not wait for what the
            // receivers do.
            socket->write(QByteArray(1, '\x01'));
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT requestReceived(*request);
        });
    }
}
