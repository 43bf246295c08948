// How long a settings request takes until the window is on screen and drawn, the way a user meets
// it: `zurivedizoduvu zurivedizoduvu://settings/general` against an idle running instance, from the
// request's start until the window is mapped and its content painted.
//  - first open: a fresh instance each run (the window and its first pane are made);
//  - reopen: the window closed and asked for again in one instance;
//  - the peer: `flameshot config` beside its running daemon, until its window is mapped and painted.
// Usage: bench_settings_window <launcher> [runs]. scripts/bench-settings-window sets up the display.
#include "EndToEndTimings.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

using namespace EndToEndTimings;

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The client windows of the display as the window manager lists them, and what they show.
class Display {
public:
    Display() : m_c(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_clientList = atom("_NET_CLIENT_LIST");
        m_wmName = atom("_NET_WM_NAME");
        m_utf8 = atom("UTF8_STRING");
        m_protocols = atom("WM_PROTOCOLS");
        m_delete = atom("WM_DELETE_WINDOW");
    }
    ~Display() { xcb_disconnect(m_c); }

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
        // The top-left corner is enough to see a first frame, and cheap to read at every poll.
        const uint16_t width = std::min<uint16_t>(g->width, 320), height = std::min<uint16_t>(g->height, 240);
        Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(
                m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, width, height, ~0u), nullptr),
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
std::optional<xcb_window_t> awaitWindow(Display& x, const std::function<bool(xcb_window_t)>& matches,
                                        int timeoutMs) {
    const auto t0 = Clock::now();
    while (msSince(t0) < timeoutMs) {
        for (xcb_window_t w : x.clients())
            if (matches(w) && x.shownAndPainted(w))
                return w;
        QThread::usleep(500);
    }
    return std::nullopt;
}

bool awaitHidden(Display& x, xcb_window_t w, int timeoutMs) {
    const auto t0 = Clock::now();
    while (msSince(t0) < timeoutMs) {
        if (!x.viewable(w))
            return true;
        QThread::msleep(2);
    }
    return false;
}

pid_t spawn(const std::vector<std::string>& args, char** env) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), env) == 0 ? pid : -1;
}

void reap(pid_t pid) {
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <launcher> [runs]\n", argv[0]);
        return 2;
    }
    const std::string launcher = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 30;
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home + "/run");
    {
        // No onboarding or what's-new window in the way.
        UserDefaults defaults(home + "/.config/com.zelk.screenshot/defaults.json");
        defaults.set(QStringLiteral("onboardingCompleted"), true);
        defaults.synchronize();
    }
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string s(*e);
        if (s.rfind("HOME=", 0) != 0 && s.rfind("XDG_", 0) != 0)
            envStrings.push_back(s);
    }
    envStrings.push_back("HOME=" + home.toStdString());
    envStrings.push_back("XDG_RUNTIME_DIR=" + (home + "/run").toStdString());
    std::vector<char*> env;
    for (const std::string& s : envStrings)
        env.push_back(const_cast<char*>(s.c_str()));
    env.push_back(nullptr);

    Display x;
    const auto isSettings = [&](xcb_window_t w) { return endsWith(x.title(w), " — Zelk Rovozizoro"); };
    const std::vector<std::string> request{launcher, "zurivedizoduvu://settings/general"};

    std::vector<double> firstOpen, reopen;
    for (int i = 0; i < runs; ++i) {
        const pid_t app = spawn({launcher}, env.data());
        QThread::msleep(2500); // launch, then idle
        const auto t0 = Clock::now();
        reap(spawn(request, env.data()));
        const auto window = awaitWindow(x, isSettings, 10000);
        if (window) {
            firstOpen.push_back(msSince(t0));
            // A few reopens per instance; together they make as many runs as the first opens.
            x.close(*window);
            if (awaitHidden(x, *window, 3000)) {
                QThread::msleep(200);
                const auto t1 = Clock::now();
                reap(spawn(request, env.data()));
                if (awaitWindow(x, isSettings, 10000))
                    reopen.push_back(msSince(t1));
            }
        }
        ::kill(app, SIGTERM);
        reap(app);
        QThread::msleep(300);
    }
    report("ours: settings request -> window painted (first open)", statsOf(firstOpen));
    report("ours: settings request -> window painted (reopen)", statsOf(reopen));

    // The peer: its daemon idles in the tray as ours does; each `flameshot config` opens its window.
    const pid_t daemon = spawn({"flameshot"}, environ);
    if (daemon > 0) {
        QThread::msleep(3000);
        std::vector<double> peer;
        for (int i = 0; i < runs; ++i) {
            std::set<xcb_window_t> before;
            for (xcb_window_t w : x.clients())
                before.insert(w);
            const auto t0 = Clock::now();
            const pid_t config = spawn({"flameshot", "config"}, environ);
            const auto window = awaitWindow(
                x,
                [&](xcb_window_t w) {
                    return !before.count(w) && x.wmClass(w).find("flameshot") != std::string::npos;
                },
                10000);
            if (window) {
                peer.push_back(msSince(t0));
                x.close(*window);
                awaitHidden(x, *window, 3000);
            }
            reap(config);
            QThread::msleep(200);
        }
        report("flameshot config -> window painted (daemon running)", statsOf(peer));
        ::kill(daemon, SIGTERM);
        reap(daemon);
    } else {
        std::printf("flameshot: not available\n");
    }
    return 0;
}
