#include "GoogleDriveLoopbackListener.h"

#include "GoogleDriveOAuthService.h"
#include "Platform/Crypto/Crypto.h"
#include "Platform/Foundation/LocalListenerLimits.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

// What a connection has sent so far, kept on its socket so that it goes with the connection; absent
// once the request was answered.
constexpr const char* pendingRequestProperty = "zrPendingRequest";

struct QueryItem {
    QString name;
    std::optional<QString> value; // absent for an item without "="
};

QList<QueryItem> queryItems(const QString& query) {
    QList<QueryItem> items;
    for (const QString& part : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        auto decode = [](const QString& text) {
            return QUrl::fromPercentEncoding(
                QString(text).replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8());
        };
        if (eq < 0)
            items.append({decode(part), std::nullopt});
        else
            items.append({decode(part.left(eq)), decode(part.mid(eq + 1))});
    }
    return items;
}

std::optional<QString> firstValue(const QList<QueryItem>& items, const QString& name) {
    for (const auto& item : items)
        if (item.name == name)
            return item.value;
    return std::nullopt;
}

} // namespace

GoogleDriveLoopbackListener::GoogleDriveLoopbackListener(QString state, QObject* parent)
    : QObject(parent), m_state(std::move(state)), m_server(new QTcpServer(this)) {}

quint16 GoogleDriveLoopbackListener::start() {
    connect(m_server, &QTcpServer::newConnection, this, &GoogleDriveLoopbackListener::accept);
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        return 0;
    return m_server->serverPort();
}

void GoogleDriveLoopbackListener::stop() {
    m_server->close();
    // A browser that was answered gets the whole page before its connection goes.
    for (QTcpSocket* socket : findChildren<QTcpSocket*>()) {
        if (socket->bytesToWrite() > 0)
            socket->waitForBytesWritten(1000);
        socket->abort();
    }
}

qsizetype GoogleDriveLoopbackListener::pendingRequestCount() const {
    qsizetype count = 0;
    for (const QTcpSocket* socket : findChildren<QTcpSocket*>())
        count += socket->property(pendingRequestProperty).isValid();
    return count;
}

void GoogleDriveLoopbackListener::accept() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Every peer here is this machine, so a flood of silent connections would keep out the
        // browser's redirect if new ones were refused: the oldest silent one of that peer goes instead.
        QList<QTcpSocket*> waiting;
        for (QTcpSocket* other : findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly))
            if (other->property(pendingRequestProperty).isValid() &&
                other->peerAddress() == socket->peerAddress())
                waiting.append(other);
        for (qsizetype i = 0; i <= waiting.size() - LocalListenerLimits::maxConnectionsPerPeer; ++i)
            drop(waiting[i]);
        socket->setParent(this);
        socket->setProperty(pendingRequestProperty, QByteArray());
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        // Answered or not, nothing keeps a connection past this.
        QTimer::singleShot(LocalListenerLimits::idleTimeoutMs, socket, [this, socket] { drop(socket); });
    }
}

void GoogleDriveLoopbackListener::drop(QTcpSocket* socket) {
    socket->setProperty(pendingRequestProperty, QVariant());
    socket->abort();
    socket->deleteLater();
}

void GoogleDriveLoopbackListener::read(QTcpSocket* socket) {
    const QVariant pending = socket->property(pendingRequestProperty);
    if (!pending.isValid()) {
        socket->readAll(); // answered already: the rest of the request does not matter
        return;
    }
    QByteArray request = pending.toByteArray();
    request.append(socket->read(maximumRequestSize - request.size()));
    if (!request.contains("\r\n") && request.size() < maximumRequestSize) {
        socket->setProperty(pendingRequestProperty, request);
        return; // the request line is not complete yet
    }
    socket->setProperty(pendingRequestProperty, QVariant());
    const Answer reply = answer(request, m_state);
    switch (reply.kind) {
    case Answer::Kind::badRequest:
        return respond(socket, 400, "Bad Request");
    case Answer::Kind::notFound:
        return respond(socket, 404, "Not Found");
    case Answer::Kind::code:
        respond(socket, 200, GoogleDriveOAuthService::successPage());
        Q_EMIT codeReceived(reply.value);
        return;
    case Answer::Kind::error:
        respond(socket, 400, GoogleDriveOAuthService::failurePage(reply.value));
        Q_EMIT errorReceived(reply.value);
        return;
    }
}

void GoogleDriveLoopbackListener::respond(QTcpSocket* socket, int status, const QByteArray& body) {
    socket->write(GoogleDriveOAuthService::httpResponse(status, body));
    socket->flush();
    socket->disconnectFromHost(); // after the bytes have gone out
}

GoogleDriveLoopbackListener::Answer GoogleDriveLoopbackListener::answer(const QByteArray& request,
                                                                        const QString& state) {
    const QString text = QString::fromUtf8(request);
    const QStringList parts = text.section(QStringLiteral("\r\n"), 0, 0).split(QLatin1Char(' '));
    if (parts.size() < 2 || parts[0] != QLatin1String("GET"))
        return {};
    const QUrl url(QStringLiteral("http://127.0.0.1") + parts[1], QUrl::StrictMode);
    if (!url.isValid())
        return {};
    if (parts[1].contains(QLatin1String("favicon.ico")))
        return {Answer::Kind::notFound, {}};
    const QList<QueryItem> items = queryItems(url.query(QUrl::FullyEncoded));
    // A redirect that does not carry our state was not started by this attempt.
    const auto given = firstValue(items, QStringLiteral("state"));
    const bool ours = given && Crypto::constantTimeEquals(given->toUtf8(), state.toUtf8());
    if (!ours)
        return {};
    if (auto code = firstValue(items, QStringLiteral("code")))
        return {Answer::Kind::code, *code};
    if (auto error = firstValue(items, QStringLiteral("error")))
        return {Answer::Kind::error, *error};
    return {};
}
