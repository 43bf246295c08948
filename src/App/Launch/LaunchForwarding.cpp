#include "LaunchForwarding.h"

#include "Platform/Foundation/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Wire format: a 4-byte big-endian length, then the encoded request; the receiver answers one byte.

namespace LaunchForwarding {

QString defaultSocketPath() {
    const std::optional<QString> dir = AppPaths::runtimeDir();
    return dir ? QDir(*dir).filePath(QStringLiteral("zurivedizoduvu.socket")) : QString();
}

namespace {

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool connectTo(const QString& socketPath, int& fdOut) {
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un addr{};
    if (path.isEmpty() || path.size() >= static_cast<qsizetype>(sizeof addr.sun_path))
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false;
    }
    fdOut = fd;
    return true;
}

} // namespace

bool isListening(const QString& socketPath) {
    int fd = -1;
    if (!connectTo(socketPath, fd))
        return false;
    ::close(fd);
    return true;
}

Delivery send(const QString& socketPath, const LaunchRequest& request, int timeoutMs, int waitForListenerMs) {
    int fd = -1;
    for (int waited = 0; !connectTo(socketPath, fd); waited += 20) {
        if (waited >= waitForListenerMs)
            return Delivery::notSent;
        ::usleep(20 * 1000);
    }
    Delivery outcome = Delivery::notSent;
    {
        const QByteArray body = request.encode();
        char header[4];
        qToBigEndian<quint32>(static_cast<quint32>(body.size()), header);
        // A message cut short is dropped by the instance, so only a whole one can have been taken.
        if (writeAll(fd, header, 4) && writeAll(fd, body.constData(), static_cast<size_t>(body.size()))) {
            pollfd p{fd, POLLIN, 0};
            char ack = 0;
            const bool answered = ::poll(&p, 1, timeoutMs) == 1 && ::recv(fd, &ack, 1, 0) == 1 && ack == 1;
            outcome = answered ? Delivery::delivered : Delivery::unanswered;
        }
    }
    ::close(fd);
    return outcome;
}

bool forward(const QString& socketPath, const LaunchRequest& request, int timeoutMs, int waitForListenerMs) {
    return send(socketPath, request, timeoutMs, waitForListenerMs) == Delivery::delivered;
}

} // namespace LaunchForwarding
