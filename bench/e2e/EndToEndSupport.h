#pragma once

// What the end-to-end benchmarks share: the user they measure, timing, statistics, spawning, the
// folder watch, the client windows and XTest key presses on the display of $DISPLAY.
#include "BenchUser.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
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

// The launcher, the number of runs and the user from the command line; none (after the usage line)
// without a launcher. The header naming the user and the load is printed first.
struct Arguments {
    QString launcher;
    int runs = 0;
    BenchUser::User user = BenchUser::User::returning;
};
inline std::optional<Arguments> parseArguments(int argc, char** argv, int defaultRuns) {
    const BenchUser::User user = BenchUser::takeFromArguments(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <launcher> [runs] [--first-launch]\n", argv[0]);
        return std::nullopt;
    }
    BenchUser::printHeader(user);
    return Arguments{QString::fromLocal8Bit(argv[1]), argc > 2 ? std::atoi(argv[2]) : defaultRuns, user};
}

// A home for the instance (with its runtime folder, set up for `user`) and an output folder,
// inside `root`.
struct Folders {
    QString home;
    QString out;
};
inline Folders makeFolders(const QString& root, BenchUser::User user) {
    Folders f{root + QStringLiteral("/home"), root + QStringLiteral("/out")};
    QDir().mkpath(f.home + QStringLiteral("/run"));
    QFile::setPermissions(f.home + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(f.out);
    BenchUser::seedHome(f.home, user);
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

// A sample that timed out fails the benchmark: in a median it would hide the stall it stands for.
inline int failTimedOut(const char* what, int run, int timeoutMs) {
    std::printf("FAILED %s: run %d gave no result within %d ms\n", what, run + 1, timeoutMs);
    std::fflush(stdout);
    return 1;
}

inline void report(const char* what, const Stats& s, const QString& extra = {}) {
    std::printf("%-44s median %8.1f ms   p95 %8.1f ms   (%d runs)%s\n", what, s.median, s.p95, s.samples,
                extra.isEmpty() ? "" : qPrintable(QStringLiteral("   ") + extra));
    std::fflush(stdout);
}

// Our figure and a peer's, the peer's row with the ratio of the medians.
inline void reportBeside(const char* what, const std::vector<double>& ours, const char* peerWhat,
                         const std::vector<double>& peer, const char* peerName) {
    const Stats o = statsOf(ours);
    const Stats p = statsOf(peer);
    report(what, o);
    report(peerWhat, p,
           QStringLiteral("ours/%1 %2×").arg(QLatin1String(peerName)).arg(o.median / p.median, 0, 'f', 2));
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

// A process's memory counted three ways, in KB: its anonymous pages (what the machine gains when
// they go), its proportional share of every page it maps, and every page it maps.
struct MemoryKb {
    long anonymous = -1, proportional = -1, resident = -1;
};

inline long procFieldKb(const QString& path, const QByteArray& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    return -1;
}

inline MemoryKb memoryKb(qint64 pid) {
    const QString status = QStringLiteral("/proc/%1/status").arg(pid);
    return {procFieldKb(status, "RssAnon:"),
            procFieldKb(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss:"),
            procFieldKb(status, "VmRSS:")};
}

// "RssAnon 1.0 MB, PSS 2.0 MB, VmRSS 3.0 MB".
inline QString memoryText(const MemoryKb& m) {
    return QStringLiteral("RssAnon %1 MB, PSS %2 MB, VmRSS %3 MB")
        .arg(double(m.anonymous) / 1024, 0, 'f', 1)
        .arg(double(m.proportional) / 1024, 0, 'f', 1)
        .arg(double(m.resident) / 1024, 0, 'f', 1);
}

inline long rssKb(qint64 pid) {
    return procFieldKb(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:");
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

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The client windows of the display as the window manager lists them, and what they show.
class ClientWindows {
public:
    ClientWindows() : m_c(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_clientList = atom("_NET_CLIENT_LIST");
        m_wmName = atom("_NET_WM_NAME");
        m_utf8 = atom("UTF8_STRING");
        m_protocols = atom("WM_PROTOCOLS");
        m_delete = atom("WM_DELETE_WINDOW");
    }
    ~ClientWindows() { xcb_disconnect(m_c); }

    std::vector<xcb_window_t> clients() {
        Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(
                m_c, xcb_get_property(m_c, 0, m_root, m_clientList, XCB_ATOM_WINDOW, 0, 4096), nullptr),
            &std::free);
        if (!r || r->format != 32)
            return {};
        const auto* w = static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
        return {w, w + xcb_get_property_value_length(r.get()) / 4};
    }
    std::string text(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
        Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, property, type, 0, 1024), nullptr),
            &std::free);
        if (!r)
            return {};
        return {static_cast<const char*>(xcb_get_property_value(r.get())),
                size_t(xcb_get_property_value_length(r.get()))};
    }
    std::string title(xcb_window_t w) { return text(w, m_wmName, m_utf8); }
    std::string wmClass(xcb_window_t w) { return text(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING); }

    // Mapped, and its content no longer one colour: the toolkit has drawn its first frame.
    bool shownAndPainted(xcb_window_t w) {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr), &std::free);
        if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE)
            return false;
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr),
                                          &std::free);
        if (!g || g->width < 16 || g->height < 16)
            return false;
        // The middle of the window is enough to see a first frame (a corner may hold one plain
        // colour, as the settings window's sidebar does), and cheap to read at every poll.
        const uint16_t width = std::min<uint16_t>(g->width, 320), height = std::min<uint16_t>(g->height, 240);
        // Read from the root, as the screen shows it: a native child of another depth would read
        // as the parent's background.
        Reply<xcb_translate_coordinates_reply_t> at(
            xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr),
            &std::free);
        if (!at)
            return false;
        const int16_t x = int16_t(at->dst_x + (g->width - width) / 2),
                      y = int16_t(at->dst_y + (g->height - height) / 2);
        Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(
                m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, x, y, width, height, ~0u),
                nullptr),
            &std::free);
        if (!image)
            return false;
        const auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
        const int n = xcb_get_image_data_length(image.get()) / 4;
        std::set<uint32_t> colours;
        for (int i = 0; i < n && colours.size() < 4; i += 31)
            colours.insert(px[i] & 0xffffff);
        return colours.size() >= 4;
    }
    void close(xcb_window_t w) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = m_protocols;
        e.data.data32[0] = m_delete;
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(m_c);
    }
    // The window with its window manager's frame, in root coordinates.
    QRect frameRect(xcb_window_t w) {
        xcb_window_t top = w;
        for (int depth = 0; depth < 16; ++depth) {
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, top), nullptr),
                                               &std::free);
            if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
                break;
            top = tree->parent;
        }
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, top), nullptr),
                                          &std::free);
        return g ? QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width)
                 : QRect();
    }
    bool viewable(xcb_window_t w) {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr), &std::free);
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }

private:
    xcb_atom_t atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root;
    xcb_atom_t m_clientList, m_wmName, m_utf8, m_protocols, m_delete;
};

// Polls until a client window that `matches` is shown and painted; its id, or nothing.
inline std::optional<xcb_window_t>
awaitWindow(ClientWindows& x, const std::function<bool(xcb_window_t)>& matches, int timeoutMs) {
    const auto t0 = Clock::now();
    while (msSince(t0) < timeoutMs) {
        for (xcb_window_t w : x.clients())
            if (matches(w) && x.shownAndPainted(w))
                return w;
        QThread::usleep(500);
    }
    return std::nullopt;
}

inline bool awaitHidden(ClientWindows& x, xcb_window_t w, int timeoutMs) {
    const auto t0 = Clock::now();
    while (msSince(t0) < timeoutMs) {
        if (!x.viewable(w))
            return true;
        QThread::msleep(2);
    }
    return false;
}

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
