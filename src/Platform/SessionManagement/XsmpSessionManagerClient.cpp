// XSMP through libSM and libICE. Out of the unity batches: the X headers define macros (Bool,
// Status, True) that other sources' names would meet.
#include "XsmpSessionManagerClient.h"

#include <QByteArray>
#include <QDir>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <pwd.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A write to a manager that has gone raises SIGPIPE, which would end the process: held back on
// this thread for the call and dropped.
class PipeSignalHeld {
public:
    // Looks for a SIGPIPE already pending before it blocks the signal, so that the destructor can
    // tell an older one from one raised by the guarded call.
    PipeSignalHeld() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    // Takes a newly raised SIGPIPE out of the pending set before the old mask returns. In the
    // reverse order the signal would be delivered on unblocking. One that was pending beforehand
    // is left alone.
    ~PipeSignalHeld() {
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            // The zero timeout makes this a poll; it repeats only when another signal interrupts
            // it.
            while (sigtimedwait(&m_pipe, nullptr, &now) == -1 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    // A copy would restore the mask a second time.
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t m_pipe{};
    sigset_t m_previous{};
    bool m_wasPending = false;
};

// Set by a protocol error the library counts as fatal to the connection: it is closed then.
std::atomic<bool> g_fatalError = false;

// The libraries' defaults print and call exit(): a manager that crashes or breaks the protocol
// would end the application. Ours leave it to the caller, who sees the failed read and closes.
void installHandlers() {
    // The handlers belong to the libraries and not to a connection, so one installation serves the
    // whole process.
    static std::once_flag once;
    std::call_once(once, [] {
        // Doing nothing is enough: after it returns, IceProcessMessages reports the I/O error as
        // its status.
        IceSetIOErrorHandler([](IceConn) {});
        // Errors the connection can survive are ignored; others raise the flag that
        // processMessages reads after the library returns.
        IceSetErrorHandler([](IceConn, Bool, int, unsigned long, int, int severity, IcePointer) {
            if (severity != IceCanContinue)
                g_fatalError = true;
        });
        SmcSetErrorHandler([](SmcConn, Bool, int, unsigned long, int, int severity, SmPointer) {
            if (severity != IceCanContinue)
                g_fatalError = true;
        });
    });
}

// One connection attempt, shared by the thread that makes it and the main thread that may stop
// waiting for it.
struct Attempt {
    // Guards the fields below. Whichever of `done` and `abandoned` is set first under it decides
    // who handles the outcome: after `done` the timer stays silent, after `abandoned` the
    // connecting thread closes what it opened.
    std::mutex mutex;
    bool done = false;
    bool abandoned = false;
    SmcConn connection = nullptr;
    QString clientId;
    QString error;
};

// A property of one value or a list of values, as the protocol writes it.
class Property {
public:
    // The entries point into the bytes of `m_values`, the object's own list, so the caller's
    // values may go away but this object must outlive the library call that reads it.
    Property(const char* name, const char* type, const QList<QByteArray>& values) : m_values(values) {
        for (QByteArray& v : m_values)
            m_entries.push_back({int(v.size()), v.data()});
        m_property = {const_cast<char*>(name), const_cast<char*>(type), int(m_entries.size()),
                      m_entries.data()};
    }
    // A copy's pointers would still lead into the first object.
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    SmProp* get() { return &m_property; }

private:
    QList<QByteArray> m_values;
    std::vector<SmPropValue> m_entries;
    SmProp m_property{};
};

QList<QByteArray> local8Bit(const QStringList& texts) {
    QList<QByteArray> bytes;
    for (const QString& t : texts)
        bytes << t.toLocal8Bit();
    return bytes;
}

// A user without a password entry is named by number.
QByteArray userName() {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return QByteArray(pw->pw_name);
    return QByteArray::number(::getuid());
}

} // namespace

// Carries one connection from attempt to close. connectTo opens it on a thread of its own, finish
// takes it over on the owner's thread and watches its socket, and processMessages lets the library
// read and call back. The callbacks only queue work for the owner, so signals go out after the
// library has returned. `m_saving` and `m_interacting` record which answers the manager is waiting
// for, and the answering methods do nothing without them.
class XsmpSessionManagerClient::Impl {
public:
    explicit Impl(XsmpSessionManagerClient& owner) : q(owner) {}
    // An attempt still under way is told that nobody waits for it; the weak pointer is empty when
    // none is left.
    ~Impl() {
        if (const auto attempt = m_attempt.lock()) {
            std::lock_guard lock(attempt->mutex);
            attempt->abandoned = true;
        }
        close();
    }

    // Starts the attempt and a timer, which settle between them through the shared Attempt who
    // reports. Returns at once; the outcome arrives as a signal.
    void connectTo(const QString& address, const QString& previousId, std::chrono::milliseconds bound) {
        installHandlers();
        auto attempt = std::make_shared<Attempt>();
        m_attempt = attempt;
        // Copied into the thread, because the library gets raw pointers into these bytes for as
        // long as the call lasts.
        const QByteArray ids = address.toLocal8Bit(), previous = previousId.toLatin1();
        XsmpSessionManagerClient* owner = &q;
        Impl* self = this;
        // Off the start path: a manager that accepts and never answers holds this thread, not
        // the application. A thread nobody waits for any more ends on its own when it can.
        std::thread([attempt, ids, previous, owner, self] {
            // Blocked without being restored, since the mask ends with this thread.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            SmcCallbacks callbacks = self->callbacks();
            char error[256] = {};
            char* id = nullptr;
            // A null previous id asks for a new client. The error buffer is passed one byte short,
            // so that its last byte stays zero.
            SmcConn connection = SmcOpenConnection(
                const_cast<char*>(ids.constData()), nullptr, SmProtoMajor, SmProtoMinor,
                SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                    SmcShutdownCancelledProcMask,
                &callbacks, previous.isEmpty() ? nullptr : const_cast<char*>(previous.constData()), &id,
                sizeof error - 1, error);
            // Held to the end of the thread's work, so that the timer sees either no result or a
            // complete one.
            std::lock_guard lock(attempt->mutex);
            attempt->done = true;
            if (attempt->abandoned) {
                if (connection) {
                    // Without negotiation the close does not wait for the other side to agree.
                    IceSetShutdownNegotiation(SmcGetIceConnection(connection), False);
                    SmcCloseConnection(connection, 0, nullptr);
                }
                // The library allocates the id and leaves it to the caller, so both paths free it.
                std::free(id);
                return;
            }
            attempt->connection = connection;
            attempt->clientId = QString::fromLatin1(id ? id : "");
            attempt->error = QString::fromLocal8Bit(error).trimmed();
            std::free(id);
            // Queued to the owner, so that the members and the socket notifier are touched on its
            // thread only.
            QMetaObject::invokeMethod(
                owner, [self, attempt] { self->finish(*attempt); }, Qt::QueuedConnection);
        }).detach();
        // The owner is the timer's context, so it does not fire once the owner is gone.
        QTimer::singleShot(bound, &q, [this, attempt, bound] {
            {
                std::lock_guard lock(attempt->mutex);
                if (attempt->done)
                    return;
                attempt->abandoned = true;
            }
            Q_EMIT q.unavailable(QStringLiteral("no answer within %1 ms").arg(bound.count()));
        });
    }

    void finish(Attempt& attempt) {
        if (!attempt.connection) {
            Q_EMIT q.unavailable(attempt.error.isEmpty() ? QStringLiteral("could not connect")
                                                         : attempt.error);
            return;
        }
        // Connection and id are in place before `connected` goes out, so a slot can already read
        // both.
        m_connection = attempt.connection;
        m_clientId = attempt.clientId;
        IceConn ice = SmcGetIceConnection(m_connection);
        m_notifier = new QSocketNotifier(IceConnectionNumber(ice), QSocketNotifier::Read, &q);
        QObject::connect(m_notifier, &QSocketNotifier::activated, &q, [this] { processMessages(); });
        // Sends a restart command that was set before there was a connection.
        setProperties();
        Q_EMIT q.connected();
    }

    void processMessages() {
        if (!m_connection)
            return;
        IceProcessMessagesStatus status;
        {
            // The guard ends before the status is handled, so SIGPIPE is not held while slots run.
            PipeSignalHeld held;
            status = IceProcessMessages(SmcGetIceConnection(m_connection), nullptr, nullptr);
        }
        if (status == IceProcessMessagesIOError)
            lose(QStringLiteral("the connection broke"));
        else if (g_fatalError.exchange(false))
            lose(QStringLiteral("a protocol error"));
    }

    // Closes first, so that slots of `lost` find the client disconnected.
    void lose(const QString& reason) {
        close();
        Q_EMIT q.lost(reason);
    }

    void close() {
        delete m_notifier;
        m_notifier = nullptr;
        if (!m_connection)
            return;
        PipeSignalHeld held;
        IceSetShutdownNegotiation(SmcGetIceConnection(m_connection), False);
        SmcCloseConnection(m_connection, 0, nullptr);
        m_connection = nullptr;
        // The id and both flags belong to the closed connection; a late answer to its save must
        // not reach the next one.
        m_clientId.clear();
        m_interacting = m_saving = false;
    }

    // Runs on connecting, on a new restart command and before each save is reported done. Without
    // a connection it does nothing, as finish calls it later.
    void setProperties() {
        if (!m_connection)
            return;
        // For the command `app --restore x`, the program and clone properties hold `app` and the
        // restart property all three words.
        const QByteArray program =
            m_restartCommand.isEmpty() ? QByteArray() : m_restartCommand.first().toLocal8Bit();
        const char restartIfRunning = SmRestartIfRunning;
        Property programProperty(SmProgram, SmARRAY8, {program});
        Property user(SmUserID, SmARRAY8, {userName()});
        Property pid(SmProcessID, SmARRAY8, {QByteArray::number(qint64(::getpid()))});
        Property directory(SmCurrentDirectory, SmARRAY8, {QDir::currentPath().toLocal8Bit()});
        // A single byte and not text, hence the explicit length of 1.
        Property style(SmRestartStyleHint, SmCARD8, {QByteArray(&restartIfRunning, 1)});
        Property clone(SmCloneCommand, SmLISTofARRAY8, {program});
        Property restart(SmRestartCommand, SmLISTofARRAY8, local8Bit(m_restartCommand));
        std::vector<SmProp*> properties{user.get(), pid.get(), directory.get(), style.get()};
        // Without a restart command four properties go out, otherwise seven.
        if (!m_restartCommand.isEmpty())
            properties.insert(properties.end(), {programProperty.get(), clone.get(), restart.get()});
        PipeSignalHeld held;
        SmcSetProperties(m_connection, int(properties.size()), properties.data());
    }

    // The library takes plain function pointers, so the lambdas capture nothing and find their
    // object through the client data.
    SmcCallbacks callbacks() {
        SmcCallbacks c{};
        c.save_yourself.callback = [](SmcConn, SmPointer data, int, Bool shutdown, int interactStyle,
                                      Bool fast) {
            // Only the style that allows any interaction counts as permission; one limited to
            // errors does not.
            const SaveRequest request{shutdown == True, interactStyle == SmInteractStyleAny, fast == True};
            Impl* self = static_cast<Impl*>(data);
            // Answered after the library's own turn, never inside it.
            QMetaObject::invokeMethod(
                &self->q,
                [self, request] {
                    // Set before the signal, so that a slot may call saveDone or
                    // requestInteraction right away.
                    self->m_saving = true;
                    Q_EMIT self->q.saveRequested(request);
                },
                Qt::QueuedConnection);
        };
        // Queued too, because a slot may close the connection, which must not happen while the
        // library is still reading from it.
        c.die.callback = [](SmcConn, SmPointer data) {
            Impl* self = static_cast<Impl*>(data);
            QMetaObject::invokeMethod(
                &self->q, [self] { Q_EMIT self->q.dieRequested(); }, Qt::QueuedConnection);
        };
        // Nothing waits for this message, but the mask given on connecting includes it, so it gets
        // a callback.
        c.save_complete.callback = [](SmcConn, SmPointer) {};
        c.shutdown_cancelled.callback = [](SmcConn, SmPointer data) {
            Impl* self = static_cast<Impl*>(data);
            QMetaObject::invokeMethod(
                &self->q,
                [self] {
                    // The question may stay open; its answer no longer goes to the manager.
                    self->m_interacting = false;
                    // `m_saving` is left as it was, so saveDone still answers the open save.
                    Q_EMIT self->q.shutdownCancelled();
                },
                Qt::QueuedConnection);
        };
        c.save_yourself.client_data = c.die.client_data = c.save_complete.client_data =
            c.shutdown_cancelled.client_data = this;
        return c;
    }

    // Only asks. The library calls the lambda once the manager grants the request, and only then
    // may interactionDone answer.
    void requestInteraction() {
        if (!m_connection || !m_saving)
            return;
        PipeSignalHeld held;
        SmcInteractRequest(
            m_connection, SmDialogNormal,
            [](SmcConn, SmPointer data) {
                Impl* self = static_cast<Impl*>(data);
                QMetaObject::invokeMethod(
                    &self->q,
                    [self] {
                        // Set first, so that a slot can finish the interaction at once.
                        self->m_interacting = true;
                        Q_EMIT self->q.interactionGranted();
                    },
                    Qt::QueuedConnection);
            },
            this);
    }

    // Sends nothing without a granted interaction, or after a cancelled shutdown has withdrawn it.
    void interactionDone(bool cancelShutdown) {
        if (!m_connection || !m_interacting)
            return;
        // Cleared before sending, so that a second call does not answer twice.
        m_interacting = false;
        PipeSignalHeld held;
        SmcInteractDone(m_connection, cancelShutdown ? True : False);
    }

    void saveDone(bool success) {
        if (!m_connection || !m_saving)
            return;
        m_saving = false;
        // Refreshed before the save is reported done, so that the manager has the current restart
        // command by then.
        setProperties();
        PipeSignalHeld held;
        SmcSaveYourselfDone(m_connection, success ? True : False);
    }

    XsmpSessionManagerClient& q;
    // Weak, because the thread, the timer and the queued call keep the attempt alive; this end
    // only needs to abandon it.
    std::weak_ptr<Attempt> m_attempt;
    // Null while not connected, which isConnected reports.
    SmcConn m_connection = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    QString m_clientId;
    QStringList m_restartCommand;
    bool m_saving = false;
    bool m_interacting = false;
};

XsmpSessionManagerClient::XsmpSessionManagerClient(QObject* parent)
    : SessionManagerClient(parent), m(std::make_unique<Impl>(*this)) {}

// Stands here because deleting the Impl needs its complete type.
XsmpSessionManagerClient::~XsmpSessionManagerClient() = default;

void XsmpSessionManagerClient::connectTo(const QString& address, const QString& previousId,
                                         std::chrono::milliseconds bound) {
    m->connectTo(address, previousId, bound);
}

bool XsmpSessionManagerClient::isConnected() const {
    return m->m_connection != nullptr;
}

QString XsmpSessionManagerClient::clientId() const {
    return m->m_clientId;
}

// Stored first, then sent if connected; otherwise it waits for the connection.
void XsmpSessionManagerClient::setRestartCommand(const QStringList& command) {
    m->m_restartCommand = command;
    m->setProperties();
}

void XsmpSessionManagerClient::requestInteraction() {
    m->requestInteraction();
}

void XsmpSessionManagerClient::interactionDone(bool cancelShutdown) {
    m->interactionDone(cancelShutdown);
}

void XsmpSessionManagerClient::saveDone(bool success) {
    m->saveDone(success);
}
