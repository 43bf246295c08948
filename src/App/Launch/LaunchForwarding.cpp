#include "LaunchForwarding.h"

#include <QFile>

namespace LaunchForwarding {

namespace {
std::string nativePath(const QString& socketPath) {
    return QFile::encodeName(socketPath).toStdString();
}
} // namespace

QString defaultSocketPath() {
    return QFile::decodeName(QByteArray::fromStdString(LaunchSocket::defaultPath()));
}

Delivery send(const QString& socketPath, const LaunchRequest& request, int timeoutMs, int waitForListenerMs) {
    const QByteArray body = request.encode();
    return LaunchSocket::send(nativePath(socketPath),
                              std::string_view(body.constData(), static_cast<size_t>(body.size())), timeoutMs,
                              waitForListenerMs);
}

bool forward(const QString& socketPath, const LaunchRequest& request, int timeoutMs, int waitForListenerMs) {
    return send(socketPath, request, timeoutMs, waitForListenerMs) == Delivery::delivered;
}

} // namespace LaunchForwarding
