#include "AccessibleControls.h"
#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/TestCompositor.h"
#include "support/TestWindowProcess.h"

#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <set>
#include <thread>
#include <xcb/xcb.h>

namespace {

// Red on the left half of the screen, blue on the right: what the captures must show.
class HalvesWindow : public QWidget {
public:
    HalvesWindow() {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width() / 2, height()), Qt::red);
        p.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), Qt::blue);
    }
};

QStringList pngs(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

// Stores "Captures" in `home` as the export folder and gives its path.
QString storeExportFolder(const TempHome& home) {
    const QString folder = home.filePath(QStringLiteral("Captures"));
    UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
    defaults.set(QStringLiteral("exportLocation"), folder);
    defaults.synchronize();
    return folder;
}

} // namespace

// A running instance takes the capture routes from later launches: the fullscreen capture writes
// the screen into the export folder, the repeat-area capture the stored rectangle.
TEST(CaptureRouteProcess, FullscreenAndRepeatAreaRoutesWriteIntoTheExportFolder) {
    TempHome home;
    const QString exportFolder = home.filePath(QStringLiteral("Captures Out"));
    {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("exportLocation"), exportFolder);
        // Bottom-left space: 64 × 48 points, 100 points from the left and from the bottom edge.
        defaults.set(QStringLiteral("screenshot.lastAreaRect"),
                     QVariantMap{{"x", 100.0}, {"y", 100.0}, {"width", 64.0}, {"height", 48.0}});
        defaults.synchronize();
    }
    HalvesWindow halves;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    halves.setGeometry(screen);
    halves.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&halves));
    awaitOnScreen(halves);

    QProcess app;
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();

    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return pngs(exportFolder).size() == 1; }, 10000))
        << logText(home).toStdString();
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("Rovozizoro queued for history"); }, 5000));
    const QString full = QDir(exportFolder).filePath(pngs(exportFolder).first());
    const QImage fullImage(full);
    ASSERT_EQ(fullImage.size(), screen.size());
    EXPECT_EQ(fullImage.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(fullImage.pixelColor(screen.width() - 10, 10), QColor(Qt::blue));
    QString text = logText(home);
    for (const char* line :
         {"Handling deeplink {action=captureFullscreen}", "Fullscreen capture flow started {",
          "Temp capture resolved to export directory", "Selected-display fullscreen capture completed {",
          "Post-capture actions started {"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line;
    EXPECT_TRUE(text.contains("Capture saved: " + QFileInfo(full).fileName()));
    EXPECT_TRUE(text.contains("location=export"));

    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/repeat-area")));
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return pngs(exportFolder).size() == 2; }, 10000))
        << logText(home).toStdString();
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).count("Rovozizoro queued for history") == 2; }, 5000));
    QString area;
    for (const QString& name : pngs(exportFolder))
        if (QDir(exportFolder).filePath(name) != full)
            area = QDir(exportFolder).filePath(name);
    const QImage areaImage(area);
    EXPECT_EQ(areaImage.size(), QSize(64, 48));
    EXPECT_EQ(areaImage.pixelColor(32, 24), QColor(Qt::red));
    text = logText(home);
    EXPECT_TRUE(text.contains("Repeat area capture started {rect=64x48}")) << text.toStdString();

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(5000));
    EXPECT_EQ(app.exitCode(), 0);
}

// An export folder written into the settings file by hand, started from a working folder of its
// own: "~/…" is the home's, and one that could only follow the working folder (relative) is
// refused in the log, the capture going into the default folder on the Desktop, as with none;
// nothing lands in the working folder.
TEST(CaptureRouteProcess, AHandWrittenExportFolderIsUsedOrRefusedForTheDefaultOne) {
    const struct {
        const char* stored;
        const char* savedIn; // under the home
        const char* refusal;
    } cases[] = {
        {"~/Shots", "Shots", nullptr},
        {"Shots", "Desktop/Zelk Rovozizoro", "exportLocation must be an absolute path or start with ~/"},
        {"./Shots", "Desktop/Zelk Rovozizoro", "exportLocation must be an absolute path or start with ~/"},
        {"", "Desktop/Zelk Rovozizoro", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TempHome home;
        const QString work = home.filePath(QStringLiteral("work"));
        QDir().mkpath(work);
        {
            UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
            defaults.set(QStringLiteral("exportLocation"), QString::fromUtf8(c.stored));
            defaults.synchronize();
        }
        QProcess app;
        app.setWorkingDirectory(work);
        ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
        ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
        const QString saved = home.filePath(QString::fromUtf8(c.savedIn));
        EXPECT_TRUE(waitWhileRunning(
            app, [&] { return pngs(saved).size() == 1; }, 10000))
            << logText(home).toStdString();
        EXPECT_TRUE(filesUnder(work).isEmpty()) << filesUnder(work).join(", ").toStdString();
        if (c.refusal) {
            EXPECT_EQ(logText(home).count(QString::fromUtf8(c.refusal)), 1) << logText(home).toStdString();
        } else {
            EXPECT_FALSE(logText(home).contains("exportLocation must")) << logText(home).toStdString();
        }
        app.terminate();
        ASSERT_TRUE(app.waitForFinished(5000));
    }
}

namespace {

// A second X server for the test, smaller than the test's own: Xvfb on a display number it picks
// itself, gone with the object.
class SecondDisplay {
public:
    SecondDisplay() {
        m_numberFile = m_dir.filePath(QStringLiteral("number"));
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        // -noreset: with no window manager on it, the server resets whenever its last client leaves,
        // and drops a client that connected in that moment. The application's first short
        // connection is such a last client, and Qt's own connection follows at once.
        m_server.start(QStringLiteral("bash"),
                       {"-c", "exec Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>\"$0\"",
                        m_numberFile});
        if (!m_server.waitForStarted() ||
            !waitUntil([&] { return !readTestFile(m_numberFile).trimmed().isEmpty(); }, 15000))
            return;
        m_display = QStringLiteral(":") + QString::fromLatin1(readTestFile(m_numberFile).trimmed());
    }
    ~SecondDisplay() {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QString display() const { return m_display; }
    // Whether the server still runs, and what it said: for the report of a client that could not
    // connect to it.
    std::string state() {
        m_server.waitForReadyRead(200); // what it wrote since the event loop last read it
        const QByteArray said = m_server.readAll();
        return (m_server.state() == QProcess::Running
                    ? std::string("Xvfb runs")
                    : "Xvfb ended with status " + std::to_string(m_server.exitCode())) +
               ", saying:\n" + said.right(2000).toStdString();
    }

private:
    QTemporaryDir m_dir;
    QString m_numberFile;
    QProcess m_server;
    QString m_display;
};

QProcessEnvironment onDisplay(const TempHome& home, const QString& display) {
    QProcessEnvironment env = environmentFor(home, true);
    env.insert(QStringLiteral("DISPLAY"), display);
    return env;
}

} // namespace

// One user, two graphical sessions (the test's display and a second one): each has an instance of
// its own, and a request made in one is carried out on that one's screen.
TEST(CaptureRouteProcess, EachDisplayCarriesOutItsOwnRequests) {
    TempHome home;
    const QString exportFolder = home.filePath(QStringLiteral("Out"));
    {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("exportLocation"), exportFolder);
        defaults.synchronize();
    }
    HalvesWindow halves; // red and blue on the test's display
    halves.setGeometry(QGuiApplication::primaryScreen()->geometry());
    halves.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&halves));
    awaitOnScreen(halves);
    SecondDisplay second;
    ASSERT_FALSE(second.display().isEmpty()) << "the second X server did not start";

    const QString first = qEnvironmentVariable("DISPLAY");
    QProcess a, b;
    a.setProcessEnvironment(onDisplay(home, first));
    b.setProcessEnvironment(onDisplay(home, second.display()));
    startApplication(a, {});
    ASSERT_TRUE(waitWhileRunning(
        a, [&] { return logText(home).count("App launch sequence started") == 1; }, 30000));
    startApplication(b, {});
    ASSERT_TRUE(waitWhileRunning(
        b, [&] { return logText(home).count("App launch sequence started") == 2; }, 30000))
        << "the second display's instance did not start: "
        << (b.state() == QProcess::Running ? "still running, here:\n" + stacksOf(b.processId()).toStdString()
                                           : "it ended with status " + std::to_string(b.exitCode()) +
                                                 ", saying:\n" + b.readAllStandardError().toStdString())
        << "\nthe second display " << second.display().toStdString() << ": " << second.state() << "\n"
        << logText(home).toStdString();

    const auto capture = [&](const QString& display, int count) {
        QProcess launcher;
        launcher.setProcessEnvironment(onDisplay(home, display));
        startApplication(launcher, {QStringLiteral("zurivedizoduvu://capture/fullscreen")});
        return launcher.waitForFinished(20000) && launcher.exitCode() == 0 &&
               waitWhileRunning(
                   a, [&] { return pngs(exportFolder).size() == qsizetype(count); }, 15000);
    };
    ASSERT_TRUE(capture(second.display(), 1)) << logText(home).toStdString();
    // The second display is the small one.
    const QImage onSecond(QDir(exportFolder).filePath(pngs(exportFolder).first()));
    EXPECT_EQ(onSecond.size(), QSize(640, 480));

    const QString earlier = pngs(exportFolder).first();
    ASSERT_TRUE(capture(first, 2)) << logText(home).toStdString();
    QString newest;
    for (const QString& name : pngs(exportFolder))
        if (name != earlier)
            newest = QDir(exportFolder).filePath(name);
    const QImage onFirst(newest);
    EXPECT_EQ(onFirst.size(), QGuiApplication::primaryScreen()->geometry().size());
    EXPECT_EQ(onFirst.pixelColor(10, 10), QColor(Qt::red));

    for (QProcess* app : {&a, &b}) {
        app->terminate();
        EXPECT_TRUE(app->waitForFinished(10000));
    }
}

// A capture while our settings window is open: the window is hidden for it, the file shows what
// lies beneath (another application's window, repainting what the hidden window uncovered), and
// the window comes back. Without and with a compositing manager.
class CaptureOverOurWindowProcess : public ::testing::TestWithParam<bool> {};

TEST_P(CaptureOverOurWindowProcess, TheSettingsWindowIsLeftOutAndComesBack) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    TempHome home;
    const QString exportFolder = storeExportFolder(home);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TestWindowProcess other(TestWindowProcess::Options::backdrop(screen));
    ASSERT_TRUE(other.waitUntilShown());

    QProcess app;
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
    const auto capture = [&](int count) {
        return send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")) &&
               waitWhileRunning(
                   app, [&] { return pngs(exportFolder).size() == qsizetype(count); }, 10000);
    };
    ASSERT_TRUE(capture(1)) << logText(home).toStdString();
    const QString first = pngs(exportFolder).first();
    const QImage plain(QDir(exportFolder).filePath(first));

    const QString title = QStringLiteral("General — Zelk Rovozizoro");
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://settings/general")));
    QRect settings;
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return !(settings = windowGeometry(title)).isEmpty(); }, 10000))
        << logText(home).toStdString();
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return screenPixel(settings.center()) != plain.pixelColor(settings.center()); }, 5000))
        << "the settings window never showed over the backdrop";

    ASSERT_TRUE(capture(2)) << logText(home).toStdString();
    QString newest;
    for (const QString& name : pngs(exportFolder))
        if (name != first)
            newest = QDir(exportFolder).filePath(name);
    const QImage over(newest);
    ASSERT_EQ(over.size(), plain.size());
    // Where the window and its frame were, the file shows the backdrop as the first capture had it.
    const QRect area = settings.adjusted(-8, -30, 8, 8) & screen;
    int samples = 0, differing = 0;
    for (int y = area.top(); y <= area.bottom(); y += 5)
        for (int x = area.left(); x <= area.right(); x += 5) {
            ++samples;
            differing += over.pixel(x, y) != plain.pixel(x, y);
        }
    EXPECT_LT(differing, samples / 100)
        << differing << " of " << samples << " sampled pixels show the settings window "
        << "or what it left behind, in " << newest.toStdString();
    EXPECT_TRUE(waitWhileRunning(
        app, [&] { return !windowGeometry(title).isEmpty(); }, 5000))
        << "the settings window did not come back";

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(5000));
}

INSTANTIATE_TEST_SUITE_P(Compositing, CaptureOverOurWindowProcess, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "compositor" : "plain"; });

namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    const auto reply =
        xcbReply(xcb_intern_atom_reply, c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window manager of a display without one, run by the test on a thread of its own: it serves
// map requests and withdrawals in the order they come, as a loaded manager does, and is slow in
// one way. The first map request of a window whose title ends in `heldTitle` waits until
// `releaseDue` holds, or until that window's withdrawal (the client's synthetic unmap) is read
// first: then the manager maps the window after all, as one whose work on the request went on
// while the withdrawal was on its way, and takes the withdrawal, with all that came after it,
// only once `withdrawalDue` holds.
class SlowWindowManager {
public:
    SlowWindowManager(const QString& display, QString heldTitle, std::function<bool()> releaseDue,
                      std::function<bool()> withdrawalDue)
        : m_heldTitle(std::move(heldTitle)), m_releaseDue(std::move(releaseDue)),
          m_withdrawalDue(std::move(withdrawalDue)) {
        m_c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_wmState = internAtom(m_c, "WM_STATE");
        m_netWmName = internAtom(m_c, "_NET_WM_NAME");
        m_utf8 = internAtom(m_c, "UTF8_STRING");
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t* error = xcb_request_check(
            m_c, xcb_change_window_attributes_checked(m_c, m_root, XCB_CW_EVENT_MASK, &mask));
        const bool refused = error != nullptr; // another window manager runs
        std::free(error);
        if (refused)
            return;
        m_running = true;
        m_thread = std::thread([this] { run(); });
    }
    ~SlowWindowManager() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_c);
    }
    SlowWindowManager(const SlowWindowManager&) = delete;
    SlowWindowManager& operator=(const SlowWindowManager&) = delete;

    bool isRunning() const { return m_running; }
    xcb_window_t heldWindow() const { return m_held; }
    // Nothing held or put off, and every request read has been served.
    bool isIdle() const { return m_idle; }

private:
    QString titleOf(xcb_window_t w) {
        const auto reply =
            xcbReply(xcb_get_property_reply, m_c, xcb_get_property(m_c, 0, w, m_netWmName, m_utf8, 0, 256));
        return reply ? QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                         xcb_get_property_value_length(reply.get()))
                     : QString();
    }
    void manage(xcb_window_t w) {
        const uint32_t normal[2] = {1, XCB_WINDOW_NONE};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, m_wmState, m_wmState, 32, 2, normal);
        xcb_map_window(m_c, w);
        m_managed.insert(w);
    }
    void withdraw(xcb_window_t w, bool synthetic) {
        if (!m_managed.erase(w))
            return;
        if (synthetic) // a client's withdrawal of a window it had not mapped itself
            xcb_unmap_window(m_c, w);
        xcb_delete_property(m_c, w, m_wmState);
    }
    // False while the event must wait.
    bool serve(xcb_generic_event_t* e) {
        const uint8_t type = e->response_type & 0x7f;
        const bool synthetic = e->response_type & 0x80;
        if (type == XCB_MAP_REQUEST) {
            const xcb_window_t w = reinterpret_cast<xcb_map_request_event_t*>(e)->window;
            if (!m_everHeld && titleOf(w).endsWith(m_heldTitle)) {
                m_everHeld = true;
                m_held = w;
            } else {
                manage(w);
            }
        } else if (type == XCB_UNMAP_NOTIFY) {
            const xcb_window_t w = reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window;
            if (synthetic && w == m_held && !m_served) {
                m_served = true;
                manage(w);
                m_putOff = true;
            }
            if (synthetic && w == m_held && m_putOff) {
                if (!m_withdrawalDue())
                    return false;
                m_putOff = false;
            }
            withdraw(w, synthetic);
        } else if (type == XCB_CONFIGURE_REQUEST) {
            const auto* r = reinterpret_cast<xcb_configure_request_event_t*>(e);
            std::vector<uint32_t> values;
            const uint16_t mask = r->value_mask & ~(XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE);
            if (mask & XCB_CONFIG_WINDOW_X)
                values.push_back(uint32_t(int32_t(r->x)));
            if (mask & XCB_CONFIG_WINDOW_Y)
                values.push_back(uint32_t(int32_t(r->y)));
            if (mask & XCB_CONFIG_WINDOW_WIDTH)
                values.push_back(r->width);
            if (mask & XCB_CONFIG_WINDOW_HEIGHT)
                values.push_back(r->height);
            if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH)
                values.push_back(r->border_width);
            xcb_configure_window(m_c, r->window, mask, values.data());
        }
        return true;
    }
    void run() {
        std::deque<xcb_generic_event_t*> backlog;
        while (!m_stop && !xcb_connection_has_error(m_c)) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_c))
                backlog.push_back(e);
            if (m_held != XCB_WINDOW_NONE && !m_served && m_releaseDue()) {
                m_served = true;
                manage(m_held);
            }
            while (!backlog.empty() && serve(backlog.front())) {
                std::free(backlog.front());
                backlog.pop_front();
            }
            xcb_flush(m_c);
            m_idle = backlog.empty() && (m_held == XCB_WINDOW_NONE || m_served) && !m_putOff;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (xcb_generic_event_t* e : backlog)
            std::free(e);
    }

    const QString m_heldTitle;
    const std::function<bool()> m_releaseDue;
    const std::function<bool()> m_withdrawalDue;
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_wmState = XCB_ATOM_NONE, m_netWmName = XCB_ATOM_NONE, m_utf8 = XCB_ATOM_NONE;
    std::set<xcb_window_t> m_managed;
    std::atomic<xcb_window_t> m_held = XCB_WINDOW_NONE;
    bool m_everHeld = false, m_served = false, m_putOff = false;
    std::atomic<bool> m_idle = false, m_stop = false;
    bool m_running = false;
    std::thread m_thread;
};

// Whether the window `w` of `display` is on its screen and managed (it has a WM_STATE).
bool isShownAndManaged(const QString& display, xcb_window_t w) {
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    bool shown = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_atom_t wmState = internAtom(c, "WM_STATE");
        const auto attributes = xcbReply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, w));
        const auto state =
            xcbReply(xcb_get_property_reply, c, xcb_get_property(c, 0, w, wmState, wmState, 0, 2));
        shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && state &&
                xcb_get_property_value_length(state.get()) > 0;
    }
    xcb_disconnect(c);
    return shown;
}

} // namespace

// A capture while the window manager still holds the map request of the settings window, shown a
// moment before (a loaded manager, or the restore of a capture just done): once the capture is
// done the window is on the screen and managed, and opening the settings finds it there. Hidden
// for the capture, the manager mapped it after all and took its withdrawal after it had been
// shown again, which asked for nothing: it stayed unmapped while the application counted it
// shown. Without and with a compositing manager.
class CaptureWhileAShowIsPendingProcess : public ::testing::TestWithParam<bool> {};

TEST_P(CaptureWhileAShowIsPendingProcess, TheSettingsWindowComesUpManaged) {
    SecondDisplay second;
    ASSERT_FALSE(second.display().isEmpty()) << "the second X server did not start";
    TempHome home;
    const QString exportFolder = storeExportFolder(home);
    SlowWindowManager wm(
        second.display(), QStringLiteral(" — Zelk Rovozizoro"),
        [&home] { return logText(home).contains(QStringLiteral("fullscreen capture completed")); },
        [&home] {
            return logText(home).contains(QStringLiteral("Hidden Zelk Rovozizoro windows restored"));
        });
    ASSERT_TRUE(wm.isRunning());
    QProcess compositor;
    const auto stopCompositor = qScopeGuard([&] {
        compositor.terminate();
        compositor.waitForFinished(5000);
    });
    if (GetParam()) {
        compositor.start(QStringLiteral("xcompmgr"), {"-d", second.display()});
        ASSERT_TRUE(compositor.waitForStarted());
        ASSERT_TRUE(waitUntil(
            [&] {
                xcb_connection_t* c = xcb_connect(second.display().toLocal8Bit().constData(), nullptr);
                const xcb_atom_t selection = internAtom(c, "_NET_WM_CM_S0");
                const auto owner =
                    xcbReply(xcb_get_selection_owner_reply, c, xcb_get_selection_owner(c, selection));
                const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
                xcb_disconnect(c);
                return owned;
            },
            10000));
    }
    const auto sendOnSecond = [&](const QString& url) {
        QProcess launcher;
        launcher.setProcessEnvironment(onDisplay(home, second.display()));
        startApplication(launcher, {url});
        return launcher.waitForFinished(20000) && launcher.exitCode() == 0;
    };

    QProcess app;
    app.setProcessEnvironment(onDisplay(home, second.display()));
    startApplication(app, {});
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("App launch sequence started"); }, 30000));
    ASSERT_TRUE(sendOnSecond(QStringLiteral("zurivedizoduvu://settings/general")));
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return wm.heldWindow() != XCB_WINDOW_NONE; }, 15000))
        << logText(home).toStdString();
    const xcb_window_t settings = wm.heldWindow();

    ASSERT_TRUE(sendOnSecond(QStringLiteral("zurivedizoduvu://capture/fullscreen")));
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return pngs(exportFolder).size() == 1 && wm.isIdle(); }, 20000))
        << logText(home).toStdString();
    EXPECT_TRUE(isShownAndManaged(second.display(), settings)) << "the settings window did not come up";

    ASSERT_TRUE(sendOnSecond(QStringLiteral("zurivedizoduvu://settings/general")));
    EXPECT_TRUE(waitWhileRunning(
        app, [&] { return wm.isIdle() && isShownAndManaged(second.display(), settings); }, 5000))
        << "opening the settings did not show them\n"
        << logText(home).toStdString();

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
}

INSTANTIATE_TEST_SUITE_P(Compositing, CaptureWhileAShowIsPendingProcess, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "compositor" : "plain"; });

// In a Wayland session (Qt on Xwayland) a capture cannot read other applications' windows: the
// fullscreen route writes nothing, and says why on screen and in the log. Without and with a
// compositing manager.
class WaylandSessionCaptureProcess : public ::testing::TestWithParam<bool> {};

TEST_P(WaylandSessionCaptureProcess, FullscreenRouteShowsAndLogsWhyNothingIsWritten) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    TempHome home;
    const QString exportFolder = storeExportFolder(home);
    QProcessEnvironment env = environmentFor(home, true);
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    // No compositor answers at wayland-0: Qt runs on the X server, as on Xwayland.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    QProcess app;
    app.setProcessEnvironment(env);
    startApplication(app, {});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("App launch sequence started"); }, 30000));

    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
    const QString reason = QStringLiteral(
        "Screen capture needs an X11 session. In a Wayland session other applications' windows cannot be "
        "read; log in to an X11 session to capture the screen.");
    // The toast names its message, which holds the reason (with any other issue of the session).
    const bool shown = waitServing(
        app,
        [&] {
            const QSet<QString> names = accessibleNames(app.processId());
            return std::ranges::any_of(names, [&](const QString& name) { return name.contains(reason); });
        },
        15000);
    EXPECT_TRUE(shown) << logText(home).right(2000).toStdString();
    ASSERT_TRUE(waitWhileRunning(
        app,
        [&] {
            const QString log = logText(home);
            return log.contains(QStringLiteral("Capture failed {reason=")) && log.contains(reason);
        },
        5000))
        << logText(home).right(2000).toStdString();
    EXPECT_TRUE(pngs(exportFolder).isEmpty());

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
}

INSTANTIATE_TEST_SUITE_P(Compositing, WaylandSessionCaptureProcess, ::testing::Values(false, true),
                         [](const auto& test) {
                             return test.param ? "WithCompositor" : "WithoutCompositor";
                         });
