// The session manager of the tests (TestSessionManager.h). Out of the unity batches: the X
// headers define macros (Bool, Status, True) that other sources' names would meet.
#include "TestSessionManager.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs a small XSMP server on one background thread and lets the test's thread talk to it. Calls
// from the test become commands: post() queues them and writes to a pipe, and run() wakes from
// poll() and executes them between socket events. What the client sends arrives in the callbacks
// that newClient() installs, which record it in the shared state through update(). The test reads
// copies of that state under the same mutex. The constructor returns once the address is settled,
// and the destructor stops the loop and joins the thread, which does its own closing.
class TestSessionManager::Impl {
public:
    using State = TestSessionManager::State;

    Impl() {
        // Started in the constructor's body, so the members declared after m_thread are
        // initialised before run() touches them.
        m_thread = std::thread([this] { run(); });
        std::unique_lock lock(m_mutex);
        // The predicate covers a thread that was ready before this wait began. Past this line the
        // pipe has been set up and the address no longer changes.
        m_changed.wait(lock, [this] { return m_ready; });
    }
    ~Impl() {
        // The flag goes up before the wake, so the loop finds it set when poll() returns.
        m_stop = true;
        wake();
        m_thread.join();
    }

    // SESSION_MANAGER for the client; empty when the server could not listen.
    QString address() const {
        std::lock_guard lock(m_mutex);
        return m_address;
    }
    State state() const {
        std::lock_guard lock(m_mutex);
        // Returns a copy, which later messages from the client do not alter.
        return m_state;
    }

    // The client's data and state; `shutdown`: then the end of the session. `interact`: the client
    // may ask the person (the interaction it requests is granted at once).
    void requestSave(bool shutdown, bool interact) {
        // Captured by value, since the command runs after this call may have returned.
        post([this, shutdown, interact] {
            // Cleared on the server's thread just before the request goes out, so no answer to
            // this save can be wiped. Until the command runs, state() still shows the previous
            // list. The counters are not reset, so a test compares them with their earlier values.
            update([](State& s) { s.heardOfLastSave.clear(); });
            // Without a client the request is dropped, not kept for the next one.
            if (m_client)
                SmsSaveYourself(m_client, SmSaveBoth, shutdown ? True : False,
                                interact ? SmInteractStyleAny : SmInteractStyleNone, False);
        });
    }
    // The session ends: the client is to end.
    void die() {
        post([this] {
            if (m_client)
                SmsDie(m_client);
        });
    }

    void dropConnection() {
        post([this] { dropClient(); });
    }

    void post(std::function<void()> command) {
        {
            std::lock_guard lock(m_mutex);
            m_commands.push_back(std::move(command));
        }
        wake();
    }
    // The byte's value means nothing. If the pipe is full the non-blocking write fails, but the
    // unread bytes already there wake poll() anyway.
    void wake() { [[maybe_unused]] auto n = ::write(m_wake[1], "x", 1); }
    template <typename F> void update(F change) {
        // `change` runs with the mutex held, so it must not call update(), post() or state(),
        // which lock it again.
        std::lock_guard lock(m_mutex);
        change(m_state);
    }

    static Impl& self(SmPointer data) { return *static_cast<Impl*>(data); }
    static QString truth(Bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

    static Status newClient(SmsConn conn, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks,
                            char** failure) {
        Impl& sm = self(data);
        if (sm.m_client) {
            *failure = strdup("one client at a time");
            // Zero refuses the client. libSM frees the reason, hence the strdup() rather than a
            // literal.
            return 0;
        }
        sm.m_client = conn;
        std::memset(callbacks, 0, sizeof *callbacks);
        callbacks->register_client.callback = [](SmsConn c, SmPointer d, char* previous) -> Status {
            // A client resuming a session brings its previous ID and keeps it; otherwise a new one
            // is generated. Both strings are on the heap and ours to free.
            char* id = previous ? previous : SmsGenerateClientID(c);
            const Status replied = SmsRegisterClientReply(c, id);
            std::free(id);
            self(d).update([](State& s) { s.registered = true; });
            return replied;
        };
        callbacks->interact_request.callback = [](SmsConn c, SmPointer d, int) {
            // Recorded before the grant is sent, so the request is in the state by the time the
            // client can act on it.
            self(d).update([](State& s) {
                ++s.interactRequests;
                s.heardOfLastSave << QStringLiteral("InteractRequest");
            });
            SmsInteract(c);
        };
        callbacks->interact_done.callback = [](SmsConn c, SmPointer d, Bool cancel) {
            self(d).update([cancel](State& s) {
                ++s.interactsDone;
                s.lastInteractCancelled = cancel;
                s.heardOfLastSave << QStringLiteral("InteractDone cancelShutdown=%1").arg(truth(cancel));
            });
            if (cancel)
                SmsShutdownCancelled(c);
        };
        callbacks->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
        callbacks->save_yourself_phase2_request.callback = [](SmsConn c, SmPointer) {
            // Granted at once: with a single client there are no others whose first phase must
            // finish.
            SmsSaveYourselfPhase2(c);
        };
        callbacks->save_yourself_done.callback = [](SmsConn, SmPointer d, Bool success) {
            self(d).update([success](State& s) {
                ++s.savesDone;
                s.lastSaveSucceeded = success;
                s.heardOfLastSave << QStringLiteral("SaveYourselfDone success=%1").arg(truth(success));
            });
        };
        callbacks->close_connection.callback = [](SmsConn, SmPointer d, int count, char** reasons) {
            SmFreeReasons(count, reasons);
            // Only marked here, because IceProcessMessages() is still using the connection while
            // this callback runs. The loop drops the client after that call returns.
            self(d).m_closing = true;
        };
        callbacks->set_properties.callback = [](SmsConn, SmPointer d, int count, SmProp** props) {
            for (int i = 0; i < count; ++i) {
                if (std::strcmp(props[i]->name, SmRestartCommand) == 0) {
                    // One value per argument: values "app", "-x" and "1" become a list of three
                    // strings. The length is passed because a value carries its own size.
                    QStringList command;
                    for (int v = 0; v < props[i]->num_vals; ++v)
                        command << QString::fromUtf8(static_cast<const char*>(props[i]->vals[v].value),
                                                     props[i]->vals[v].length);
                    self(d).update([&](State& s) { s.restartCommand = command; });
                }
                // The callback owns the properties and the array holding them, so both are freed,
                // including properties that are not recorded.
                SmFreeProperty(props[i]);
            }
            std::free(props);
        };
        callbacks->delete_properties.callback = [](SmsConn, SmPointer, int count, char** names) {
            for (int i = 0; i < count; ++i)
                std::free(names[i]);
            std::free(names);
        };
        callbacks->get_properties.callback = [](SmsConn c, SmPointer) { SmsReturnProperties(c, 0, nullptr); };
        // Every callback has its own data pointer, left null by the memset, and self()
        // dereferences it. A callback added above needs an entry here and its bit in the mask.
        for (auto* cb :
             {&callbacks->register_client.manager_data, &callbacks->interact_request.manager_data,
              &callbacks->interact_done.manager_data, &callbacks->save_yourself_request.manager_data,
              &callbacks->save_yourself_phase2_request.manager_data,
              &callbacks->save_yourself_done.manager_data, &callbacks->close_connection.manager_data,
              &callbacks->set_properties.manager_data, &callbacks->delete_properties.manager_data,
              &callbacks->get_properties.manager_data})
            *cb = data;
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
                SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
                SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
                SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
        return 1;
    }

    void dropClient() {
        // The session object goes before the ICE connection it runs over. Either may be absent: a
        // connection exists before its client has opened a session.
        if (m_client)
            SmsCleanUp(m_client);
        m_client = nullptr;
        if (m_connection) {
            // Without negotiation the close takes effect at once instead of asking the client to
            // agree first.
            IceSetShutdownNegotiation(m_connection, False);
            IceCloseConnection(m_connection);
        }
        m_connection = nullptr;
        m_closing = false;
        update([](State& s) { s = State{}; });
    }

    void run() {
        // Non-blocking reads let the draining loop below end once the pipe is empty.
        [[maybe_unused]] int piped = ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK);
        // The library's own handlers end the process on a broken connection.
        IceSetIOErrorHandler([](IceConn) {});
        SmsSetErrorHandler([](SmsConn, Bool, int, unsigned long, int, int, SmPointer) {});
        char error[256] = {};
        int count = 0;
        IceListenObj* listeners = nullptr;
        // The listeners that are polled and advertised. The full array stays in `listeners`, which
        // is what must be freed at the end.
        std::vector<IceListenObj> local;
        // If either call fails, `local` stays empty; the thread still reports ready and the
        // address is left empty.
        if (SmsInitialize(
                "zr-tests", "1", newClient, this, [](char*) -> Bool { return True; }, sizeof error, error) &&
            IceListenForConnections(&count, &listeners, sizeof error, error)) {
            for (int i = 0; i < count; ++i) {
                char* id = IceGetListenConnectionString(listeners[i]);
                // This machine's socket only: nothing else is offered to the client.
                if (id && std::strncmp(id, "local/", 6) == 0) {
                    // An ID starting "local/" passes the six-character comparison, one starting
                    // "tcp/" does not.
                    local.push_back(listeners[i]);
                    IceSetHostBasedAuthProc(listeners[i], [](char*) -> Bool { return True; });
                }
                std::free(id);
            }
        }
        {
            std::lock_guard lock(m_mutex);
            if (!local.empty()) {
                char* ids = IceComposeNetworkIdList(int(local.size()), local.data());
                m_address = QString::fromLatin1(ids);
                std::free(ids);
            }
            m_ready = true;
        }
        m_changed.notify_all();
        while (!m_stop) {
            // Rebuilt on each pass as the connection comes and goes. With one listener, slot 0 is
            // the pipe, slot 1 the listener and slot 2 the connection, if there is one.
            std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}};
            for (IceListenObj l : local)
                fds.push_back({IceGetListenConnectionNumber(l), POLLIN, 0});
            if (m_connection)
                fds.push_back({IceConnectionNumber(m_connection), POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 1000) < 0)
                continue;
            char drained[64];
            // Drained before the queue is taken: a command posted after the swap then leaves its
            // byte in the pipe and wakes the next poll(). The other order could swallow that byte
            // and delay the command.
            while (::read(m_wake[0], drained, sizeof drained) > 0) {
            }
            std::deque<std::function<void()>> commands;
            {
                // Taken out under the lock but run without it, since commands call update(), which
                // locks the same mutex.
                std::lock_guard lock(m_mutex);
                commands.swap(m_commands);
            }
            for (auto& command : commands)
                command();
            for (size_t i = 0; i < local.size(); ++i) {
                if (!(fds[1 + i].revents & POLLIN) || m_connection)
                    continue;
                IceAcceptStatus status;
                IceConn conn = IceAcceptConnection(local[i], &status);
                if (!conn)
                    continue;
                IceConnectStatus connected;
                // Sees the ICE handshake through to its end. On an I/O error the status is still
                // pending, so the connection is closed below like a rejected one.
                while ((connected = IceConnectionStatus(conn)) == IceConnectPending)
                    if (IceProcessMessages(conn, nullptr, nullptr) == IceProcessMessagesIOError)
                        break;
                if (connected == IceConnectAccepted) {
                    m_connection = conn;
                    // Means the ICE connection only; `registered` follows once the client has
                    // registered with the session manager.
                    update([](State& s) { s.connected = true; });
                } else {
                    IceCloseConnection(conn);
                }
            }
            if (m_connection && (fds.back().revents & (POLLIN | POLLHUP | POLLERR))) {
                // The callbacks run inside this call, on this thread and without m_mutex held.
                const IceProcessMessagesStatus processed = IceProcessMessages(m_connection, nullptr, nullptr);
                if (processed != IceProcessMessagesSuccess || m_closing)
                    dropClient();
            }
        }
        dropClient();
        if (listeners)
            IceFreeListenObjs(count, listeners);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }

    // Guards m_ready, m_address, m_state and m_commands; mutable so that the const getters can
    // lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ready = false;
    QString m_address;
    State m_state;
    std::deque<std::function<void()>> m_commands;
    // Atomic because the loop reads it without the mutex.
    std::atomic<bool> m_stop = false;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    // The thread's own.
    SmsConn m_client = nullptr;
    IceConn m_connection = nullptr;
    bool m_closing = false;
};

TestSessionManager::TestSessionManager() : m(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as the unique_ptr needs to delete it.
TestSessionManager::~TestSessionManager() = default;
QString TestSessionManager::address() const {
    return m->address();
}
TestSessionManager::State TestSessionManager::state() const {
    return m->state();
}
void TestSessionManager::requestLogout(bool interact) {
    m->requestSave(true, interact);
}
void TestSessionManager::requestCheckpoint(bool interact) {
    m->requestSave(false, interact);
}
void TestSessionManager::die() {
    m->die();
}
void TestSessionManager::dropConnection() {
    m->dropConnection();
}
