#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

// The application's end of the desktop's session management: a connection to the session
// manager that asks it to save before a logout, may let it ask the person, and tells it to end.
// Everything runs on the main thread; the connection is made off it, within a bound, and a
// manager that goes away or never answers only ends the connection, never the process.
class SessionManagerClient : public QObject {
    Q_OBJECT
public:
    struct SaveRequest {
        bool shutdown = false;           // the session ends after the save (a logout)
        bool interactionAllowed = false; // the person may be asked
        bool fast = false;
    };

    using QObject::QObject;

    // Connects to `address` (SESSION_MANAGER) as the client `previousId` (empty: a new one).
    // `connected` or `unavailable` follows, the latter at the latest once `bound` has passed.
    virtual void connectTo(const QString& address, const QString& previousId,
                           std::chrono::milliseconds bound) = 0;
    virtual bool isConnected() const = 0;
    // The id the session manager knows us by; empty while not connected.
    virtual QString clientId() const = 0;

    // What the session manager runs to start us again, and the rest of what it keeps of us.
    virtual void setRestartCommand(const QStringList& command) = 0;
    // During a save that allows it: `interactionGranted` once the person may be asked.
    virtual void requestInteraction() = 0;
    // The questions are answered; `cancelShutdown` cancels the logout.
    virtual void interactionDone(bool cancelShutdown) = 0;
    // The save asked by `saveRequested` is over.
    virtual void saveDone(bool success) = 0;

Q_SIGNALS:
    void connected();
    void unavailable(const QString& reason);
    // The manager went away (crashed, restarted, ended): the connection is closed.
    void lost(const QString& reason);
    void saveRequested(const SessionManagerClient::SaveRequest& request);
    void interactionGranted();
    // The session ends: the application is to end.
    void dieRequested();
    void shutdownCancelled();
};
