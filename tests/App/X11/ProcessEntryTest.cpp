#include "ProcessTestSupport.h"
#include "support/PeerSkip.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

TEST(ProcessEntry, ProbeAnswersByExitStatusAndWritesNothing) {
    for (bool withDisplay : {true, false}) {
        TempHome home;
        QProcess p;
        p.setProcessEnvironment(environmentFor(home, withDisplay, FirstRun::asFound));
        startApplication(p, {QStringLiteral("--check-screen-capture-granted")});
        ASSERT_TRUE(p.waitForFinished(30000)); // a generous bound: sanitizer builds start slowly
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), withDisplay ? 0 : 1);
        EXPECT_TRUE(filesUnder(home.path()).isEmpty()) << filesUnder(home.path()).join(", ").toStdString();
    }
}

TEST(ProcessEntry, AStartedApplicationLogsItsSessionAndEndsCleanlyOnSigterm) {
    TempHome home;
    QProcess p;
    p.setProcessEnvironment(environmentFor(home, true));
    startApplication(p, {});
    ASSERT_TRUE(p.waitForStarted());
    const QString logs = home.filePath(QStringLiteral(".local/state/ZuriVedizoduvu"));
    QElapsedTimer t;
    t.start();
    QString text;
    while (t.elapsed() < 10000 && !text.contains(QStringLiteral("App launch sequence started"))) {
        p.waitForFinished(100);
        const QStringList files = QDir(logs).entryList({QStringLiteral("zelk_*.txt")});
        if (!files.isEmpty())
            text = QString::fromUtf8(readTestFile(QDir(logs).filePath(files.first())));
    }
    ASSERT_TRUE(text.contains(QStringLiteral("App launch sequence started {previousCrash=false}")))
        << text.toStdString();
    // Lines of the launch gates (the database opening) may come before the header; the
    // coordinator's lines come after it.
    const qsizetype header = text.indexOf(QStringLiteral("=== SESSION START "));
    EXPECT_GE(header, 0);
    EXPECT_LT(header, text.indexOf(QStringLiteral("App launch sequence started")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n1 screen (1920x1080@1x) | PID ")));

    // A second launch hands its URL to the running instance and exits.
    QProcess second;
    second.setProcessEnvironment(environmentFor(home, true));
    startApplication(second, {QStringLiteral("zurivedizoduvu://open/history")});
    ASSERT_TRUE(second.waitForFinished(20000)); // see send() in the support header
    EXPECT_EQ(second.exitCode(), 0);
    t.restart();
    while (t.elapsed() < 5000 && !text.contains(QStringLiteral("Handling deeplink {action=openHistory}"))) {
        p.waitForFinished(100);
        text = QString::fromUtf8(
            readTestFile(QDir(logs).filePath(QDir(logs).entryList({QStringLiteral("zelk_*.txt")}).first())));
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Handling deeplink {action=openHistory}")))
        << text.toStdString();

    p.terminate();
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QStringList files = QDir(logs).entryList({QStringLiteral("zelk_*.txt")});
    text = QString::fromUtf8(readTestFile(QDir(logs).filePath(files.first())));
    EXPECT_TRUE(text.contains(QStringLiteral("] App terminated normally\n")));
    // The clean quit cleared the crash flag.
    const QByteArray defaults =
        readTestFile(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
    EXPECT_TRUE(defaults.contains("\"diagnostics.sessionActive\": false"));
}

// A first launch shows its welcome; a SIGTERM then still ends the application cleanly, its windows
// going before the application object does.
TEST(ProcessEntry, AFirstLaunchEndsCleanlyOnSigtermWithItsWelcomeUp) {
    TempHome home;
    QProcess app;
    app.setProcessEnvironment(environmentFor(home, true, FirstRun::asFound));
    startApplication(app, {});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_TRUE(waitWhileRunning(
        app,
        [] {
            return !run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Zelk Rovozizoro$"})
                        .isEmpty();
        },
        30000))
        << logText(home).toStdString();
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

// What loads on first use stays out of an idle instance: start-up itself must not touch it, and
// SQLite, which start-up does use, is gone once start-up's history sweep is done, well before the
// database's idle delay (ten seconds) would close it.
TEST(ProcessEntry, AnIdleInstanceMapsNoOnDemandModule) {
    TempHome home;
    QProcess app;
    ASSERT_TRUE(startAndAwaitLaunch(app, home));
    const auto mapped = [&] {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
        return maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString();
    };
    // Sooner than the idle delay counted from the launch could.
    EXPECT_TRUE(waitWhileRunning(
        app, [&] { return !mapped().contains(QLatin1String("libsqlite3")); }, 8000));
    waitWhileRunning(
        app, [] { return false; }, 2000); // what start-up defers by a moment has run
    ASSERT_TRUE(mapped().contains(QLatin1String("libQt6Core")));
    for (const char* name :
         {"zurivedizoduvu-imagefilters", "zurivedizoduvu-barcode", "zurivedizoduvu-crypto",
          "zurivedizoduvu-textrecognition", "zurivedizoduvu-segmentation", "zurivedizoduvu-ffmpeg",
          "zurivedizoduvu-keychain", "zurivedizoduvu-sound", "zurivedizoduvu-desktop",
          "zurivedizoduvu-sqlite", "libopencv", "libZXing", "libcrypto.", "libsecret", "libcanberra",
          "libgio-2.0", "libgobject-2.0", "libatspi", "libsqlite3"})
        EXPECT_FALSE(mapped().contains(QLatin1String(name))) << name;
    app.terminate();
    EXPECT_TRUE(app.waitForFinished(5000));
}

// The build users run keeps its memory to itself (the cloud keys and tokens in it): it writes no
// core file and no other process of the user may read it. Only a development build keeps its cores.
// The instance itself is asked, through the debugger.
TEST(ProcessEntry, OnlyADevelopmentBuildIsDumpable) {
    if (QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty())
        ZR_SKIP_WITHOUT_PEER("gdb is not installed");
    const QString buildType = qEnvironmentVariable("ZR_BUILD_TYPE");
    ASSERT_FALSE(buildType.isEmpty()) << "ctest sets ZR_BUILD_TYPE";
    TempHome home;
    QProcess app;
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
    // PR_GET_DUMPABLE is 3.
    const QString answer =
        run(QStringLiteral("gdb"), {"-q", "-nx", "-batch", "-p", QString::number(app.processId()), "-ex",
                                    "print ((int (*)(int, ...)) prctl)(3)"});
    const QString expected = buildType == u"Debug" ? QStringLiteral("$1 = 1") : QStringLiteral("$1 = 0");
    EXPECT_TRUE(answer.contains(expected)) << buildType.toStdString() << ": " << answer.toStdString();
    app.terminate();
    EXPECT_TRUE(app.waitForFinished(10000));
}

// The usage and the version are answered by the launcher and by the application alike, with no
// display, with one and beside a running instance, starting and writing nothing and sending the
// instance nothing; every other argument that begins with "-" is a usage error, up to a "--".
TEST(ProcessEntry, HelpAndVersionAnswerAtOnceAndAnUnknownOptionIsAUsageError) {
    struct Case {
        QStringList arguments;
        int status;
        const char* out;         // what standard output begins with
        const char* err;         // what standard error holds
        bool fullOutput = false; // standard output is /dev/full
    };
    const std::vector<Case> cases{
        {{"--help"}, 0, "Usage: zurivedizoduvu", ""},
        {{"-h"}, 0, "Usage: zurivedizoduvu", ""},
        {{"zurivedizoduvu://capture/area", "--version"}, 0, "zurivedizoduvu " ZR_VERSION "\n", ""},
        {{"--help"}, 1, "", "could not write to standard output", true},
        {{"--version"}, 1, "", "could not write to standard output", true},
        {{"--frobnicate"}, 2, "", "unknown option --frobnicate"},
        {{"zurivedizoduvu://capture/area", "--versoin"}, 2, "", "unknown option --versoin"},
        {{"-v"}, 2, "", "unknown option -v"},
        {{"-V"}, 2, "", "unknown option -V"},
        {{"zurivedizoduvu://capture/area", "-x"}, 2, "", "unknown option -x"},
        {{"-"}, 2, "", "unknown option -\n"},
        {{"--dock-action=nonsense"}, 2, "", "unknown Dock menu action in --dock-action=nonsense"},
        {{"--dock-action="}, 2, "", "unknown Dock menu action in --dock-action="},
        // A session manager's restart command: the id is a value, never an option.
        {{"-session", "-x", "--version"}, 0, "zurivedizoduvu " ZR_VERSION "\n", ""},
        {{"zurivedizoduvu://capture/area", "-session"}, 2, "", "a session id must follow -session"},
        // After "--" nothing is an option: a file named like one is no usage error.
        {{"-x", "--", "--help"}, 2, "", "unknown option -x"},
    };
    const QString application =
        QDir(qEnvironmentVariable("ZR_BINARY_DIR")).filePath(QStringLiteral("src/App/zurivedizoduvu-app"));

    TempHome instanceHome;
    QProcess instance;
    ASSERT_TRUE(startAndAwaitLaunch(instance, instanceHome));
    const auto instanceWindows = [&] {
        return visibleWindowsOfPid(static_cast<unsigned long>(instance.processId()))
            .value_or(std::vector<unsigned long>{});
    };
    // The windows as they are once the started instance has settled.
    const std::optional<std::vector<unsigned long>> windowsBefore = settled(
        instanceWindows, [](const auto&) { return true; }, 500, 10000);
    ASSERT_TRUE(windowsBefore);
    const qsizetype logBefore = logText(instanceHome).size();

    enum class Beside { noDisplay, display, runningInstance };
    for (const QString& program : {executable(), application})
        for (const Beside beside : {Beside::noDisplay, Beside::display, Beside::runningInstance})
            for (const Case& c : cases) {
                SCOPED_TRACE(
                    (program + " " + c.arguments.join(' ') + " beside " + QString::number(int(beside)))
                        .toStdString());
                TempHome home;
                QProcess p;
                p.setProcessEnvironment(
                    beside == Beside::runningInstance
                        ? environmentFor(instanceHome, true)
                        : environmentFor(home, beside == Beside::display, FirstRun::asFound));
                if (c.fullOutput)
                    p.setStandardOutputFile(QStringLiteral("/dev/full"));
                p.start(program, c.arguments);
                ASSERT_TRUE(p.waitForFinished(30000));
                EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(p.exitCode(), c.status);
                const QString out = QString::fromUtf8(p.readAllStandardOutput());
                const QString err = QString::fromUtf8(p.readAllStandardError());
                EXPECT_TRUE(*c.out ? out.startsWith(QString::fromUtf8(c.out)) : out.isEmpty())
                    << out.toStdString();
                EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << err.toStdString();
                EXPECT_EQ(err.contains("Usage: zurivedizoduvu"), c.status == 2) << err.toStdString();
                EXPECT_TRUE(filesUnder(home.path()).isEmpty())
                    << filesUnder(home.path()).join(", ").toStdString();
            }
    // The instance heard of none of them: a reopen, a Dock menu entry or a file would have said so.
    const QString heard = logText(instanceHome).mid(logBefore);
    for (const char* line : {"Preferences window requested", "Received open-file request",
                             "Handling deeplink", "Dock menu", "launch request"})
        EXPECT_FALSE(heard.contains(QLatin1String(line), Qt::CaseInsensitive)) << heard.toStdString();
    EXPECT_EQ(instanceWindows(), *windowsBefore);

    // "--" ends the options: the file after it, named like one, is opened by the instance.
    const QString picture = instanceHome.filePath(QStringLiteral("-x.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture, "PNG"));
    for (const QString& program : {executable(), application}) {
        SCOPED_TRACE(program.toStdString());
        QProcess p;
        p.setProcessEnvironment(environmentFor(instanceHome, true));
        p.setWorkingDirectory(instanceHome.path());
        const qsizetype logStart = logText(instanceHome).size();
        p.start(program, {QStringLiteral("--"), QStringLiteral("-x.png")});
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(waitWhileRunning(
            instance,
            [&] { return logText(instanceHome).mid(logStart).contains("Received open-file request"); },
            10000))
            << logText(instanceHome).mid(logStart).toStdString();
        EXPECT_TRUE(waitWhileRunning(
            instance,
            [&] { return !visibleWindowsNamed("^-x\\.png").value_or(std::vector<unsigned long>{}).empty(); },
            10000));
    }
    instance.terminate();
    EXPECT_TRUE(instance.waitForFinished(10000));
}

// A display that keeps a process starting for as long as the test wants: processes connect to a
// display number of the test's, and what the first of them sends reaches the test display only once
// `open()` is called (another process's connections pass at once). Qt's application object waits
// there, as on a loaded machine. The relay runs on a thread of its own and passes file descriptors
// along (shared-memory images travel that way).
class HeldDisplay {
public:
    HeldDisplay() {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int n = 4000 + int(::getpid() % 1000); n < 6000 && m_number == 0; n += 7) {
            const Address address = abstractAddress(n);
            if (::bind(m_listener, address.get(), address.length) == 0 && ::listen(m_listener, 16) == 0)
                m_number = n;
        }
        m_thread = std::thread([this] { relay(); });
    }
    ~HeldDisplay() {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    bool isListening() const { return m_number != 0; }
    QString display() const { return QStringLiteral(":%1").arg(m_number); }
    bool hasClient() const { return m_clients > 0; }
    void open() { m_open = true; }

private:
    // An abstract name's length is part of it: exactly the name, as X servers and clients use it.
    struct Address {
        sockaddr_un address{};
        socklen_t length = 0;
        const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
    };
    static Address abstractAddress(int number) {
        Address a;
        a.address.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        std::memcpy(a.address.sun_path + 1, name.data(), name.size());
        a.length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        return a;
    }
    // Moves what `from` has (bytes and descriptors) to `to`; false once either end is gone.
    static bool pass(int from, int to) {
        char data[65536];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 16)];
        iovec io{data, sizeof data};
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(from, &message, MSG_CMSG_CLOEXEC);
        if (n <= 0)
            return false;
        io.iov_len = size_t(n);
        if (message.msg_controllen == 0)
            message.msg_control = nullptr;
        const bool sent = ::sendmsg(to, &message, MSG_NOSIGNAL) == n;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_type == SCM_RIGHTS)
                for (size_t i = 0; i < (c->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i)
                    ::close(reinterpret_cast<int*>(CMSG_DATA(c))[i]);
        return sent;
    }
    void relay() {
        const int test = qEnvironmentVariable("DISPLAY").section(u':', 1).section(u'.', 0, 0).toInt();
        std::vector<std::pair<int, int>> pairs; // client, test display
        std::vector<bool> heldPairs;
        pid_t heldProcess = 0;
        while (!m_stop) {
            std::vector<pollfd> watched{{m_listener, POLLIN, 0}};
            for (size_t i = 0; i < pairs.size(); ++i) {
                // Nothing of a held client is read: it waits for the server's answer.
                watched.push_back({pairs[i].first, short(m_open || !heldPairs[i] ? POLLIN : 0), 0});
                watched.push_back({pairs[i].second, POLLIN, 0});
            }
            if (::poll(watched.data(), watched.size(), 20) <= 0)
                continue;
            if (watched[0].revents & POLLIN) {
                const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                const int upstream = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const Address address = abstractAddress(test);
                if (client >= 0 && upstream >= 0 && ::connect(upstream, address.get(), address.length) == 0) {
                    ucred peer{};
                    socklen_t length = sizeof peer;
                    ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length);
                    if (heldProcess == 0)
                        heldProcess = peer.pid;
                    pairs.emplace_back(client, upstream);
                    heldPairs.push_back(peer.pid == heldProcess);
                    ++m_clients;
                }
            }
            // A pair accepted just now has no entry in this poll's list yet.
            const size_t polledPairs = (watched.size() - 1) / 2;
            for (size_t i = 0; i < polledPairs; ++i) {
                const auto [client, upstream] = pairs[i];
                const pollfd& c = watched[1 + 2 * i];
                const pollfd& u = watched[2 + 2 * i];
                const bool ended = ((c.revents & (POLLIN | POLLHUP)) && !pass(client, upstream)) ||
                                   ((u.revents & (POLLIN | POLLHUP)) && !pass(upstream, client));
                if (ended) {
                    ::close(client);
                    ::close(upstream);
                    pairs[i] = {-1, -1};
                }
            }
            for (size_t i = pairs.size(); i-- > 0;)
                if (pairs[i].first < 0) {
                    pairs.erase(pairs.begin() + qsizetype(i));
                    heldPairs.erase(heldPairs.begin() + qsizetype(i));
                }
        }
        for (const auto& [client, upstream] : pairs) {
            ::close(client);
            ::close(upstream);
        }
    }

    int m_listener = -1;
    int m_number = 0;
    std::atomic<bool> m_open = false;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_clients = 0;
    std::thread m_thread;
};

// A launch made while the first instance is still starting (its application object waits for the
// display) waits for it and hands its request over; the first stays the instance. The election
// once came after that start-up, so a second launch could win it meanwhile: the first then handed
// its own request to the second and exited 0, and the second ran on as the application.
TEST(ProcessEntry, ALaunchWhileTheFirstInstanceIsStartingWaitsAndHandsItsRequestToIt) {
    TempHome home;
    HeldDisplay held;
    ASSERT_TRUE(held.isListening());
    QProcess first;
    QProcessEnvironment slow = environmentFor(home, true);
    slow.insert(QStringLiteral("DISPLAY"), held.display());
    first.setProcessEnvironment(slow);
    startApplication(first, {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return held.hasClient() || first.state() != QProcess::Running; }, 30000));
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();

    // The same display, as a launch from the same desktop has: its connections are not held.
    QProcess second;
    second.setProcessEnvironment(slow);
    startApplication(second, {QStringLiteral("zurivedizoduvu://open/history")});
    ASSERT_TRUE(second.waitForStarted());
    // It waits for the first, and does not start in its place.
    EXPECT_FALSE(waitUntil([&] { return second.state() != QProcess::Running; }, 1500))
        << second.readAllStandardError().toStdString();
    EXPECT_FALSE(logText(home).contains(QStringLiteral("App launch sequence started")));
    held.open();
    ASSERT_TRUE(waitUntil([&] { return second.state() != QProcess::Running; }, 40000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] {
            return first.state() != QProcess::Running ||
                   logText(home).contains(QStringLiteral("Handling deeplink {action=openHistory}"));
        },
        30000))
        << logText(home).toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << logText(home).toStdString();
    EXPECT_EQ(logText(home).count(QStringLiteral("App launch sequence started")), 1);
    first.terminate();
    EXPECT_TRUE(waitUntil([&] { return first.state() != QProcess::Running; }, 10000))
        << logText(home).right(3000).toStdString();
}

// Without a tray host the settings window stands in once a host has had its seconds, said once in
// the log; a host that comes later takes the icon.
TEST(ProcessEntry, WithoutATrayHostTheSettingsWindowShowsAndALaterHostTakesTheIcon) {
    TempHome home;
    QProcessEnvironment env = environmentFor(home, true);
    env.insert(QStringLiteral("ZR_TRAY_HOST_WAIT_MS"), QStringLiteral("1500"));
    QProcess app;
    app.setProcessEnvironment(env);
    startApplication(app, {});
    ASSERT_TRUE(app.waitForStarted());
    const auto settingsShown = [] {
        return !run(QStringLiteral("xdotool"),
                    {"search", "--onlyvisible", "--name", "^General — Zelk Rovozizoro$"})
                    .isEmpty();
    };
    ASSERT_TRUE(waitWhileRunning(app, settingsShown, 30000)) << logText(home).toStdString();
    EXPECT_EQ(logText(home).count(QStringLiteral("No tray host; the settings window stands in")), 1);

    TrayHost tray;
    if (!tray.isRunning())
        ZR_SKIP_WITHOUT_PEER(TrayHost::missing);
    EXPECT_TRUE(waitWhileRunning(
        app, [] { return !trayIconRect().isEmpty(); }, 15000));
    app.terminate();
    EXPECT_TRUE(app.waitForFinished(10000));
}

} // namespace
