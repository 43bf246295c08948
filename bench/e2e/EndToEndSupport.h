#pragma once

// What the end-to-end benchmarks share: timing, statistics, spawning, the folder watch and XTest
// key presses on the display of $DISPLAY.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

extern char** environ;

namespace EndToEnd {

using Clock = std::chrono::steady_clock;

// The launcher and the number of runs from the command line; none (after the usage line) without a launcher.
struct Arguments {
    QString launcher;
    int runs = 0;
};
inline std::optional<Arguments> parseArguments(int argc, char** argv, int defaultRuns) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <launcher> [runs]\n", argv[0]);
        return std::nullopt;
    }
    return Arguments{QString::fromLocal8Bit(argv[1]), argc > 2 ? std::atoi(argv[2]) : defaultRuns};
}

// A home for the instance (with its runtime folder) and an output folder, inside `root`.
struct Folders {
    QString home;
    QString out;
};
inline Folders makeFolders(const QString& root) {
    Folders f{root + QStringLiteral("/home"), root + QStringLiteral("/out")};
    QDir().mkpath(f.home + QStringLiteral("/run"));
    QDir().mkpath(f.out);
    return f;
}

// The day's log file of the instance running in `home`.
inline QString logText(const QString& home) {
    const QDir logs(home + QStringLiteral("/.local/state/ZuriVedizoduvu"));
    const QStringList files = logs.entryList({QStringLiteral("zelk_*.txt")});
    if (files.isEmpty())
        return {};
    QFile f(logs.filePath(files.first()));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Stats {
    double median = 0, p95 = 0;
    int samples = 0;
};

inline Stats statsOf(std::vector<double> v) {
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) {
        return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.95), int(v.size())};
}

inline void report(const char* what, const Stats& s, const QString& extra = {}) {
    std::printf("%-44s median %8.1f ms   p95 %8.1f ms   (%d runs)%s\n", what, s.median, s.p95, s.samples,
                extra.isEmpty() ? "" : qPrintable(QStringLiteral("   ") + extra));
    std::fflush(stdout);
}

// Drops the events of earlier saves (a save can report more than one).
inline void drain(int inotifyFd) {
    alignas(inotify_event) char buffer[8192];
    while (::read(inotifyFd, buffer, sizeof buffer) > 0) {
    }
}

// Waits for a file ending in `suffix` to get its name in the watched folder: linked there from
// an unnamed file or renamed from a hidden one, the atomic save's last step either way, so the
// file is complete.
inline std::optional<QString> awaitFile(int inotifyFd, const char* suffix, int timeoutMs) {
    const auto t0 = Clock::now();
    alignas(inotify_event) char buffer[8192];
    while (msSince(t0) < timeoutMs) {
        pollfd p{inotifyFd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::read(inotifyFd, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->len == 0 || !(e->mask & (IN_MOVED_TO | IN_CREATE)))
                continue;
            const QString name = QString::fromLocal8Bit(e->name);
            if (name.endsWith(QLatin1String(suffix)))
                return name;
        }
    }
    return std::nullopt;
}

struct ProcessRun {
    double ms = -1;
    long maxRssKb = 0;
    int status = -1;
};

inline ProcessRun runProcess(const std::vector<std::string>& args, char** env = environ) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ProcessRun run;
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), env) != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) < 0)
        return run;
    run.ms = msSince(t0);
    run.maxRssKb = usage.ru_maxrss;
    run.status = status;
    return run;
}

inline long rssKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

class KeySender {
public:
    KeySender() : m_c(xcb_connect(nullptr, nullptr)), m_symbols(xcb_key_symbols_alloc(m_c)) {}
    ~KeySender() {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_c);
    }
    void chord(std::initializer_list<xcb_keysym_t> keys) {
        std::vector<xcb_keycode_t> codes;
        for (xcb_keysym_t k : keys) {
            std::unique_ptr<xcb_keycode_t, decltype(&std::free)> c(xcb_key_symbols_get_keycode(m_symbols, k),
                                                                   &std::free);
            codes.push_back(c && *c ? *c : 0);
        }
        for (xcb_keycode_t c : codes)
            xcb_test_fake_input(m_c, XCB_KEY_PRESS, c, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            xcb_test_fake_input(m_c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
    }

private:
    xcb_connection_t* m_c;
    xcb_key_symbols_t* m_symbols;
};

inline std::vector<std::string> environmentFor(const QString& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s(*e);
        if (s.rfind("HOME=", 0) == 0 || s.rfind("XDG_", 0) == 0)
            continue;
        env.push_back(s);
    }
    env.push_back("HOME=" + home.toStdString());
    env.push_back("XDG_RUNTIME_DIR=" + (home + "/run").toStdString());
    return env;
}

} // namespace EndToEnd
