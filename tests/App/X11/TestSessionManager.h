#pragma once

// A session manager of the tests' own: an XSMP server on a local ICE socket, run on a thread of
// its own (libSM is called from that thread only). The application reaches it through
// SESSION_MANAGER; the test asks for a save or a logout and reads what the client answered. One
// client at a time.
#include <QString>
#include <QStringList>

#include <memory>

class TestSessionManager {
public:
    // What the client told us, as it stands; all new once it has gone.
    struct State {
        bool registered = false;
        bool connected = false;
        int interactRequests = 0;
        int interactsDone = 0;
        bool lastInteractCancelled = false;
        int savesDone = 0;
        bool lastSaveSucceeded = false;
        // What the client said of the last save asked, in order: "InteractRequest",
        // "InteractDone cancelShutdown=True|False", "SaveYourselfDone success=True|False".
        QStringList heardOfLastSave;
        QStringList restartCommand;
    };

    TestSessionManager();
    ~TestSessionManager();
    TestSessionManager(const TestSessionManager&) = delete;
    TestSessionManager& operator=(const TestSessionManager&) = delete;

    // SESSION_MANAGER for the client; empty when the server could not listen.
    QString address() const;
    State state() const;
    // A logout's save: the client's data and state, then the end of the session. `interact`: the
    // client may ask the person (the interaction it requests is granted at once).
    void requestLogout(bool interact);
    // A checkpoint: the client's data and state, and the session goes on. `interact` as above.
    void requestCheckpoint(bool interact);
    // The session ends: the client is to end.
    void die();
    // The manager goes away (a crash, a restart): the client's connection is cut.
    void dropConnection();

private:
    class Impl;
    std::unique_ptr<Impl> m;
};
