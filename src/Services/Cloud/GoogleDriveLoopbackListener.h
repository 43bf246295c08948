#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

// The one-shot loopback HTTP listener of one consent attempt, on 127.0.0.1 at a port the system
// picks. It reads the browser's request line (at most 8 KB per connection) and answers it. Like the
// launch socket it holds a few connections per peer and none past a short idle time.
class GoogleDriveLoopbackListener : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maximumRequestSize = 8192;

    explicit GoogleDriveLoopbackListener(QString state, QObject* parent = nullptr);

    // The port, or 0 when nothing could listen.
    quint16 start();
    void stop();

    // What one request of the browser gets: the redirect's code or error counts only with our state.
    struct Answer {
        enum class Kind { badRequest, notFound, code, error };
        Kind kind = Kind::badRequest;
        QString value; // code: the authorization code; error: the error the consent page gave
        bool operator==(const Answer&) const = default;
    };
    static Answer answer(const QByteArray& request, const QString& state);

    // Connections whose request line has not come in full yet.
    qsizetype pendingRequestCount() const;

Q_SIGNALS:
    void codeReceived(QString code);
    void errorReceived(QString error);

private:
    void accept();
    void read(QTcpSocket* socket);
    void respond(QTcpSocket* socket, int status, const QByteArray& body);
    void drop(QTcpSocket* socket);

    QString m_state;
    QTcpServer* m_server; // a child, so that it moves to the listener's thread
};
