/*
 * Finds the element at a screen point by asking a separate helper process, spoken to in text lines
 * over a socket pair. elementAtPosition starts the helper when needed, sends one request and reads
 * back a head line followed by one line per level, from the element up through its parents. Those
 * levels form a snapshot that AtspiElement walks without asking again. m_helperMutex is held for
 * the whole exchange, so requests run one after another; m_mutex guards only the cached answer of
 * isTrusted, which comes from D-Bus and not from the helper.
 */
#include "AtspiAccessibility.h"

#include "AtspiHelperProtocol.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The helper's own calls are bounded below this (AtspiHelperMain.cpp); a helper that has not
// answered by then is stuck, and ended.
constexpr int answerTimeoutMs = 3000;
// Frequent calls of isTrusted within this time share one D-Bus answer.
constexpr qint64 trustCacheMs = 1000;
// A helper that found no accessibility bus is started again after this long at the earliest.
constexpr qint64 unavailableRetryMs = 5000;

const QString statusService = QStringLiteral("org.a11y.Bus");
const QString statusPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString helperName = QStringLiteral("zurivedizoduvu-accessibility");

// Beside the object this code is in (the desktop module, installed or built), else where the
// build put it (a test linking this code).
QString helperPath() {
    Dl_info info{};
    // dladdr maps this function's own address to the loaded object that contains it, so the result
    // does not depend on the working directory or on which program loaded the module.
    if (dladdr(reinterpret_cast<void*>(&helperPath), &info) && info.dli_fname && *info.dli_fname) {
        const QFileInfo beside(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + u'/' +
                               helperName);
        if (beside.isExecutable())
            return beside.filePath();
    }
    return QStringLiteral(ZR_ACCESSIBILITY_HELPER_BUILT);
}

// One answer line: "<role>\t<x> <y> <w> <h>\t<window width> <window height>".
std::optional<AccessibleElementDescription> parseLevel(const QByteArray& line) {
    // "push button\t10 20 80 24\t800 600" gives the role, position (10, 20), size 80x24 and window
    // size 800x600. A field marked unknown leaves its values unset, whereas a malformed one
    // rejects the whole line.
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() != 3)
        return std::nullopt;
    const auto known = [](const QByteArray& field) { return field != AtspiHelperProtocol::unknown; };
    const auto numbers = [](const QByteArray& field, qsizetype count) -> std::optional<QList<int>> {
        QList<int> values;
        // Two spaces in a row produce an empty part, which toInt refuses.
        for (const QByteArray& part : field.split(' ')) {
            bool ok = false;
            values << part.toInt(&ok);
            if (!ok)
                return std::nullopt;
        }
        if (values.size() != count)
            return std::nullopt;
        return values;
    };
    AccessibleElementDescription d;
    if (known(fields[0]))
        d.role = QString::fromUtf8(fields[0]);
    if (known(fields[1])) {
        const auto frame = numbers(fields[1], 4);
        if (!frame)
            return std::nullopt;
        d.position = QPointF((*frame)[0], (*frame)[1]);
        d.size = QSizeF((*frame)[2], (*frame)[3]);
    }
    if (known(fields[2])) {
        const auto size = numbers(fields[2], 2);
        if (!size)
            return std::nullopt;
        d.windowSize = QSizeF((*size)[0], (*size)[1]);
    }
    return d;
}

// An element and its parents as the helper read them at the request.
class AtspiElement : public AccessibleElement {
public:
    AtspiElement(std::shared_ptr<const std::vector<AccessibleElementDescription>> levels, size_t index)
        : m_levels(std::move(levels)), m_index(index) {}

    AccessibleElementDescription describe() override { return (*m_levels)[m_index]; }

    std::shared_ptr<AccessibleElement> parent() override {
        // The last level is the topmost one read, so it has no parent to give.
        if (m_index + 1 >= m_levels->size())
            return nullptr;
        return std::make_shared<AtspiElement>(m_levels, m_index + 1);
    }

private:
    // Shared by every element made from the same answer, so a parent stays valid after its child
    // is gone.
    std::shared_ptr<const std::vector<AccessibleElementDescription>> m_levels;
    // Always a valid index: the first element gets 0 of at least one level, and parent() checks
    // before it adds one.
    size_t m_index;
};

// send may take only part of the data, so it is repeated from where it stopped. MSG_NOSIGNAL turns
// a write to a helper that has exited into an error; otherwise SIGPIPE could end the whole
// application.
bool sendAll(int socket, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(socket, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

AtspiAccessibility::AtspiAccessibility() = default;

AtspiAccessibility::~AtspiAccessibility() {
    // Waits for a request in progress, whose helper must not be ended under it.
    QMutexLocker lock(&m_helperMutex);
    stopHelper();
}

// Expects m_helperMutex to be held. A helper is left running only when the result is ready; the
// other outcomes leave none behind.
AtspiAccessibility::Start AtspiAccessibility::startHelper() {
    int sockets[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile. The copies made by
    // dup2 below do not inherit the flag, so the helper keeps its own.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return Start::failed;
    const QByteArray path = QFile::encodeName(helperPath());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    // The helper's end is closed on this side next; if it stayed open, the helper's exit would
    // never show up as the end of the stream.
    posix_spawn_file_actions_destroy(&actions);
    ::close(sockets[1]);
    if (spawned != 0) {
        ::close(sockets[0]);
        return Start::failed;
    }
    m_helper = pid;
    m_socket = sockets[0];
    // Bytes left from an earlier helper must not be taken for this one's greeting.
    m_received.clear();
    QElapsedTimer since;
    since.start();
    QByteArray line;
    // The first line tells whether the helper can work. A timeout, an early exit or any other text
    // counts as failed.
    if (readLine(line, since) == Read::line) {
        if (line == AtspiHelperProtocol::ready)
            return Start::ready;
        if (line == AtspiHelperProtocol::unavailable) {
            stopHelper();
            return Start::unavailable;
        }
    }
    stopHelper();
    return Start::failed;
}

// Does nothing harmful when no helper runs, as both fields are then -1. Expects m_helperMutex to
// be held.
void AtspiAccessibility::stopHelper() {
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    if (m_helper > 0) {
        // Ours alone: reaped here, so its number is never signalled once it may be another's.
        ::kill(m_helper, SIGKILL);
        // Repeated when a signal interrupts the wait, or the ended helper would remain as a
        // zombie.
        while (::waitpid(m_helper, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    m_helper = -1;
    m_received.clear();
}

// Gives one line without its newline and keeps whatever came after it for the next call. `since`
// is started by the caller and shared between calls, so the limit holds for a whole answer: after
// 2900 ms only 100 ms remain for the rest.
AtspiAccessibility::Read AtspiAccessibility::readLine(QByteArray& line, const QElapsedTimer& since) {
    for (;;) {
        // Looked at before the clock, so a line that has already arrived is delivered even past
        // the limit.
        if (const qsizetype end = m_received.indexOf('\n'); end >= 0) {
            line = m_received.left(end);
            m_received.remove(0, end + 1);
            return Read::line;
        }
        const qint64 left = answerTimeoutMs - since.elapsed();
        if (left <= 0)
            return Read::late;
        pollfd fd{m_socket, POLLIN, 0};
        const int ready = ::poll(&fd, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return Read::late;
        char buffer[4096];
        const ssize_t n = ready > 0 ? ::recv(m_socket, buffer, sizeof buffer, 0) : -1;
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the helper closed its end; a failed poll or recv is treated the same way.
        if (n <= 0)
            return Read::ended;
        m_received.append(buffer, n);
    }
}

bool AtspiAccessibility::isTrusted() {
    {
        QMutexLocker lock(&m_mutex);
        if (m_trusted && m_trustedAge.isValid() && m_trustedAge.elapsed() < trustCacheMs)
            return *m_trusted;
    }
    auto message = QDBusMessage::createMethodCall(
        statusService, statusPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << statusInterface << QStringLiteral("IsEnabled");
    // Called without holding m_mutex, since it may block for up to 500 ms. Two threads may
    // therefore ask at once, and the later answer is kept.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 500);
    // The setting alone is not enough: while the helper is known to have found no bus, the answer
    // stays false. The property's value arrives wrapped in a QDBusVariant and has to be unpacked
    // first.
    const bool trusted = !m_unavailable.load() && reply.type() == QDBusMessage::ReplyMessage &&
                         !reply.arguments().isEmpty() &&
                         qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
    QMutexLocker lock(&m_mutex);
    m_trusted = trusted;
    m_trustedAge.start();
    return trusted;
}

void AtspiAccessibility::requestTrust() {
    auto message = QDBusMessage::createMethodCall(
        statusService, statusPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    message << statusInterface << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    QDBusConnection::sessionBus().call(message, QDBus::NoBlock);
    QMutexLocker lock(&m_mutex);
    // Drops the cached answer, so the next isTrusted asks the bus again.
    m_trusted.reset();
}

std::expected<std::shared_ptr<AccessibleElement>, AccessibilityError>
AtspiAccessibility::elementAtPosition(QPointF rootPoint, std::optional<qint32> processID) {
    QMutexLocker lock(&m_helperMutex);
    const QPoint point = rootPoint.toPoint();
    // The point is rounded to whole pixels, and -1 in place of a process id stands for every
    // application.
    const QByteArray request = QByteArray(AtspiHelperProtocol::hit) + ' ' + QByteArray::number(point.x()) +
                               ' ' + QByteArray::number(point.y()) + ' ' +
                               QByteArray::number(processID.value_or(-1)) + '\n';
    // A helper that ended while idle is started again once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_helper <= 0) {
            // Within five seconds of a helper reporting no bus the same answer is given without
            // starting another.
            if (m_unavailable && m_unavailableAge.elapsed() < unavailableRetryMs)
                return std::unexpected(AccessibilityError::apiDisabled);
            switch (startHelper()) {
            case Start::ready:
                m_unavailable = false;
                break;
            case Start::unavailable:
                m_unavailable = true;
                m_unavailableAge.start();
                return std::unexpected(AccessibilityError::apiDisabled);
            case Start::failed:
                return std::unexpected(AccessibilityError::failure);
            }
        }
        QElapsedTimer since;
        since.start();
        QByteArray line;
        // A failed send or an ended stream means that the helper is gone. The second round starts
        // a new one; if that fails the same way, the loop runs out and failure is returned.
        if (!sendAll(m_socket, request)) {
            stopHelper();
            continue;
        }
        const Read first = readLine(line, since);
        if (first == Read::ended) {
            stopHelper();
            continue;
        }
        // The helper is ended because its late answer would otherwise be read as the reply to the
        // next request.
        if (first == Read::late) {
            stopHelper();
            return std::unexpected(AccessibilityError::cannotComplete);
        }
        const QList<QByteArray> head = line.split(' ');
        bool ok = false;
        const int value = head.size() == 2 ? head[1].toInt(&ok) : 0;
        // An error is a complete answer, so the helper stays for the next request.
        if (ok && head[0] == AtspiHelperProtocol::error)
            return std::unexpected(AccessibilityError(value));
        // The level count is checked before it drives the loop below. An answer outside the
        // protocol ends the helper, as the position in the stream is no longer known.
        if (!ok || head[0] != AtspiHelperProtocol::found || value < 1 ||
            value > AtspiHelperProtocol::maximumLevels) {
            stopHelper();
            return std::unexpected(AccessibilityError::failure);
        }
        auto levels = std::make_shared<std::vector<AccessibleElementDescription>>();
        for (int i = 0; i < value; ++i) {
            // Uses the same clock as the head line, so many levels do not extend the wait.
            const Read next = readLine(line, since);
            const auto level = next == Read::line ? parseLevel(line) : std::nullopt;
            if (!level) {
                stopHelper();
                return std::unexpected(next == Read::late ? AccessibilityError::cannotComplete
                                                          : AccessibilityError::failure);
            }
            levels->push_back(*level);
        }
        return std::make_shared<AtspiElement>(std::move(levels), 0);
    }
    return std::unexpected(AccessibilityError::failure);
}
