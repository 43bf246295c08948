#pragma once

#include "LaunchRequest.h"

#include <QObject>

class QLocalServer;

// One running process per user session. Later launches hand their request to it over a local
// socket in the runtime folder (user-only access) and exit.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/zurivedizoduvu.socket
    static QString defaultSocketPath();

    // Sends `request` to the running instance. True when one received it. Needs no Qt application.
    static bool forward(const QString& socketPath, const LaunchRequest& request, int timeoutMs = 2000);
    // True when a running instance accepts connections on `socketPath`; sends nothing.
    static bool isListening(const QString& socketPath);

    // Becomes the running instance. False when another one is already listening.
    bool listen();

Q_SIGNALS:
    void requestReceived(const LaunchRequest& request);

private:
    void acceptConnections();

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};
