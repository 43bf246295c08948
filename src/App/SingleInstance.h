#pragma once

#include "App/Launch/LaunchRequest.h"
#include "Platform/Foundation/LocalListenerLimits.h"

#include <QHash>
#include <QObject>
#include <QSet>

class QLocalServer;

// One running process per user session. Later launches hand their request to it over a local
// socket in the runtime folder (user-only access) and exit. The first launch is the one that
// holds the lock file beside the socket (flock); only it listens, so two launches at the same
// moment cannot both become the running instance.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Sending to the running instance is LaunchForwarding's, which the launcher shares.

    enum class Election {
        primary,         // this process is the running instance and listens
        anotherInstance, // another process holds the lock: it is, or is becoming, the running instance
        unavailable,     // no lock file or socket could be made
    };
    // Takes the lock, without listening yet: needs no Qt application, so a launch claims it before
    // any heavy start-up. A later launch that finds it held waits for the holder to listen.
    Election claim();
    // Claims (unless done) and listens.
    Election listen();
    // Stops listening (the lock stays until the object goes): before the application object goes,
    // which the server's socket notifier needs.
    void stopListening();

    // A peer (process) holds at most this many connections at once; more are closed at once, so a
    // flood of idle connections cannot keep the launchers waiting.
    static constexpr int maxConnectionsPerPeer = LocalListenerLimits::maxConnectionsPerPeer;
    // A connection that has not sent its whole request by then is closed.
    static constexpr int idleTimeoutMs = LocalListenerLimits::idleTimeoutMs;

Q_SIGNALS:
    void requestReceived(const LaunchRequest& request);

private:
    void acceptConnections();

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
    int m_lockFd = -1;
    QHash<qint64, int> m_openByPeer; // open connections per peer process id
    QSet<qint64> m_warnedPeers;
};
