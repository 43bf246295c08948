// How long a settings request takes until the window is on screen and drawn, the way a user meets
// it: `zurivedizoduvu zurivedizoduvu://settings/general` against an idle running instance, from the
// request's start until the window is mapped and its content painted.
//  - first open: a fresh instance each run (the window and its first pane are made);
//  - reopen: the window closed and asked for again in one instance;
//  - the peer: `flameshot config` beside its running daemon, until its window is mapped and painted.
// Usage: bench_settings_window <launcher> [runs] [--first-launch]. scripts/bench-settings-window sets
// up the display.
#include "EndToEndSupport.h"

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

using namespace EndToEnd;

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
    const auto arguments = parseArguments(argc, argv, 30);
    if (!arguments)
        return 2;
    const std::string launcher = arguments->launcher.toStdString();
    const int runs = arguments->runs;
    QTemporaryDir dir;
    const QString home = makeFolders(dir.path(), arguments->user).home;
    const std::vector<std::string> envStrings = environmentFor(home);
    std::vector<char*> env;
    for (const std::string& s : envStrings)
        env.push_back(const_cast<char*>(s.c_str()));
    env.push_back(nullptr);

    ClientWindows x;
    const auto isSettings = [&](xcb_window_t w) { return endsWith(x.title(w), " — Zelk Rovozizoro"); };
    const std::vector<std::string> request{launcher, "zurivedizoduvu://settings/general"};

    std::vector<double> firstOpen, reopen;
    for (int i = 0; i < runs; ++i) {
        const pid_t app = spawn({launcher}, env.data());
        QThread::msleep(2500); // launch, then idle
        const auto t0 = Clock::now();
        reap(spawn(request, env.data()));
        const auto window = awaitWindow(x, isSettings, 10000);
        const auto stop = [&] {
            ::kill(app, SIGTERM);
            reap(app);
        };
        if (!window) {
            stop();
            return failTimedOut("ours: settings request -> window painted (first open)", i, 10000);
        }
        firstOpen.push_back(msSince(t0));
        x.close(*window);
        if (!awaitHidden(x, *window, 3000)) {
            stop();
            return failTimedOut("ours: settings window closed", i, 3000);
        }
        QThread::msleep(200);
        const auto t1 = Clock::now();
        reap(spawn(request, env.data()));
        if (!awaitWindow(x, isSettings, 10000)) {
            stop();
            return failTimedOut("ours: settings request -> window painted (reopen)", i, 10000);
        }
        reopen.push_back(msSince(t1));
        stop();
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
            if (!window) {
                ::kill(config, SIGTERM);
                reap(config);
                ::kill(daemon, SIGTERM);
                reap(daemon);
                return failTimedOut("flameshot config -> window painted", i, 10000);
            }
            peer.push_back(msSince(t0));
            x.close(*window);
            awaitHidden(x, *window, 3000);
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
