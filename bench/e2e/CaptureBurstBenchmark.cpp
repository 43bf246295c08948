// A burst of capture links handed to a running instance at once (a page opening fifty
// zurivedizoduvu://capture/fullscreen links, or those of another route that captures without the
// user: repeat-area, active-window): the instance's peak resident memory, what it holds ten
// seconds after the last file, and how many captures were taken and saved. Beside it, the same
// number of `flameshot full` runs started at once against flameshot's daemon, with its peak.
// Arguments: <launcher> [count] [route]; repeat-area repeats the whole screen.
#include "e2e/EndToEndSupport.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <thread>

using namespace EndToEnd;

namespace {

qsizetype pngCount(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files).size();
}

// Starts `count` copies of `args` at once and waits for all of them.
void burst(const std::vector<std::string>& args, int count, char** env) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        pid_t pid = 0;
        if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), env) == 0)
            pids.push_back(pid);
    }
    for (pid_t pid : pids)
        ::waitpid(pid, nullptr, 0);
}

// Waits until no new file has come for `quietMs`; the time of the last one.
QElapsedTimer settleFiles(const QString& folder, int quietMs, int timeoutMs) {
    QElapsedTimer last, total;
    last.start();
    total.start();
    qsizetype seen = pngCount(folder);
    while (last.elapsed() < quietMs && total.elapsed() < timeoutMs) {
        QTest::qWait(50);
        if (const qsizetype now = pngCount(folder); now != seen) {
            seen = now;
            last.restart();
        }
    }
    return last;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qapp(argc, argv);
    const auto arguments = parseArguments(argc, argv, 50);
    if (!arguments)
        return 2;
    const int count = arguments->runs;
    const QString route = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("fullscreen");
    const QHash<QString, QString> startLines{
        {QStringLiteral("fullscreen"), QStringLiteral("Fullscreen capture flow started")},
        {QStringLiteral("repeat-area"), QStringLiteral("Repeat area capture started")},
        {QStringLiteral("active-window"), QStringLiteral("Active window capture flow started")}};
    if (!startLines.contains(route)) {
        std::fprintf(stderr, "unknown route %s\n", qPrintable(route));
        return 2;
    }
    QTemporaryDir dir;
    const Folders folders = makeFolders(dir.path(), arguments->user);
    const QSize screen = QGuiApplication::primaryScreen()->virtualSize();
    {
        UserDefaults defaults(BenchUser::defaultsPath(folders.home));
        defaults.set(QStringLiteral("exportLocation"), folders.out);
        if (route == u"repeat-area")
            defaults.set(QStringLiteral("screenshot.lastAreaRect"),
                         QVariantMap{{QStringLiteral("x"), 0},
                                     {QStringLiteral("y"), 0},
                                     {QStringLiteral("width"), screen.width()},
                                     {QStringLiteral("height"), screen.height()}});
        defaults.synchronize();
    }
    std::printf("== screen %dx%d, %d simultaneous capture/%s requests\n", screen.width(), screen.height(),
                count, qPrintable(route));

    std::vector<std::string> envStrings = environmentFor(folders.home);
    // The bench's desktop has no tray host: the settings window would stand in for the icon after a
    // few seconds and count in every figure, where a tray user's instance holds no such window.
    envStrings.push_back("ZR_TRAY_HOST_WAIT_MS=0");
    std::vector<char*> env;
    for (const std::string& s : envStrings)
        env.push_back(const_cast<char*>(s.c_str()));
    env.push_back(nullptr);
    QProcessEnvironment qenv;
    for (const std::string& s : envStrings) {
        const size_t eq = s.find('=');
        qenv.insert(QString::fromStdString(s.substr(0, eq)), QString::fromStdString(s.substr(eq + 1)));
    }
    QProcess app;
    app.setProcessEnvironment(qenv);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(arguments->launcher, {});
    if (!app.waitForStarted())
        return 1;
    QTest::qWait(5000); // launch, then idle
    // The launcher execs the application, so the process started is the instance.
    const qint64 pid = app.processId();
    const long idleKb = rssKb(pid);

    // The peak is sampled, since the instance's high-water mark may come from before the burst.
    long peakKb = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peakKb = std::max(peakKb, rssKb(pid)); });
    sampler.start(10);
    const std::string launcher = arguments->launcher.toStdString();
    std::thread requests([&] {
        burst({launcher, "zurivedizoduvu://capture/" + route.toStdString()}, count, env.data());
    });
    const QElapsedTimer sinceLast = settleFiles(folders.out, 5000, 120'000);
    requests.join();
    const qint64 lastFileAgoMs = sinceLast.elapsed();
    QTest::qWait(int(std::max<qint64>(0, 10'000 - lastFileAgoMs)));
    sampler.stop();
    const long afterKb = rssKb(pid);
    const qsizetype saved = pngCount(folders.out);
    const QString log = logText(folders.home);
    const qsizetype started = log.count(startLines.value(route));
    const qsizetype dropped = log.count(QStringLiteral("Capture requests dropped"));
    std::printf("ours: idle %.1f MB, peak %.1f MB, %.1f MB 10 s after the last file; %lld captures started, "
                "%lld saved, %lld drop line(s)\n",
                idleKb / 1024.0, peakKb / 1024.0, afterKb / 1024.0, static_cast<long long>(started),
                static_cast<long long>(saved), static_cast<long long>(dropped));
    ::kill(pid_t(pid), SIGTERM);
    app.waitForFinished(10000);

    // flameshot: its daemon takes every request of the burst.
    const QString peerOut = dir.filePath(QStringLiteral("flameshot"));
    QDir().mkpath(peerOut);
    QProcess daemon;
    daemon.start(QStringLiteral("flameshot"), {});
    if (!daemon.waitForStarted()) {
        std::printf("flameshot: not started\n");
        return 0;
    }
    QTest::qWait(3000);
    long peerPeakKb = 0;
    QTimer peerSampler;
    QObject::connect(&peerSampler, &QTimer::timeout,
                     [&] { peerPeakKb = std::max(peerPeakKb, rssKb(daemon.processId())); });
    peerSampler.start(10);
    const long peerIdleKb = rssKb(daemon.processId());
    std::thread peerRequests([&] {
        burst({"flameshot", "full", "--path", peerOut.toStdString()}, count, environ);
    });
    const QElapsedTimer peerSinceLast = settleFiles(peerOut, 5000, 300'000);
    peerRequests.join();
    QTest::qWait(int(std::max<qint64>(0, 10'000 - peerSinceLast.elapsed())));
    peerSampler.stop();
    std::printf("flameshot: idle %.1f MB, peak %.1f MB, %.1f MB 10 s after the last file; %lld saved\n",
                peerIdleKb / 1024.0, peerPeakKb / 1024.0, rssKb(daemon.processId()) / 1024.0,
                static_cast<long long>(pngCount(peerOut)));
    daemon.terminate();
    daemon.waitForFinished(5000);
    return 0;
}
