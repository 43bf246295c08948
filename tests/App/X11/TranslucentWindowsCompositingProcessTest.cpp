// Our translucent windows follow the compositor at run time: a compositor that stops while one is
// up leaves opaque chrome, never a black screen, and one that starts makes it see-through again.
// The compositor is xcompmgr; on KWin's desktop, KWin, whose compositing is suspended and resumed
// over its D-Bus interface as KDE's toggle does.
#include "ProcessTestSupport.h"

#include "Features/Shortcuts/ShortcutOverlayView.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/AreaSelectionOverlayView.h"
#include "support/TestCompositor.h"
#include "support/TestKWinSuspension.h"
#include "support/TestWallpaper.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>

namespace {

const QRgb wallpaper = qRgb(0x3a, 0x6e, 0xa5);

// What `r` of the screen shows once it is all `expected` (a step or two off in a channel still
// matches, for rounding in the blend); what it showed last otherwise, saved for the report.
::testing::AssertionResult showsOnly(const QRect& r, QRgb expected, const char* when) {
    QImage seen;
    int differing = 0;
    const auto look = [&] {
        seen = screenArea(r).convertToFormat(QImage::Format_RGB32);
        differing = 0;
        for (int y = 0; y < seen.height(); ++y)
            for (int x = 0; x < seen.width(); ++x) {
                const QRgb p = seen.pixel(x, y);
                differing += std::abs(qRed(p) - qRed(expected)) > 2 ||
                             std::abs(qGreen(p) - qGreen(expected)) > 2 ||
                             std::abs(qBlue(p) - qBlue(expected)) > 2;
            }
        return differing == 0;
    };
    if (waitUntil(look, 10000))
        return ::testing::AssertionSuccess();
    const QString path = QDir::temp().filePath(QStringLiteral("translucent-%1.png").arg(QLatin1String(when)));
    seen.save(path);
    return ::testing::AssertionFailure()
           << when << ": " << differing << " pixels of " << seen.width() * seen.height() << " are not #"
           << QString::number(expected & 0xffffff, 16).toStdString() << ", one is #"
           << QString::number(seen.pixel(0, 0) & 0xffffff, 16).toStdString() << " (" << path.toStdString()
           << ")";
}

// The shortcut overlay's backdrop as the screen shows it: the desktop (`desktop`) dimmed under a
// compositor, an even grey without one.
QRgb overlayBackdrop(bool composited, QRgb desktop = wallpaper) {
    if (!composited)
        return qRgb(0x4a, 0x4a, 0x4a);
    const double keep = 1 - ShortcutOverlayView::backdropOpacity;
    return qRgb(int(std::lround(qRed(desktop) * keep)), int(std::lround(qGreen(desktop) * keep)),
                int(std::lround(qBlue(desktop) * keep)));
}

// A window of the test's own in one colour, placed where it is asked (override-redirect).
class PlainWindow : public QWidget {
public:
    explicit PlainWindow(QRgb colour) : m_colour(colour) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(m_colour)); }

private:
    QRgb m_colour;
};

class TranslucentWindowsCompositing : public ::testing::TestWithParam<bool> {
protected:
    TempHome home;
    QProcess app;
    std::optional<TestCompositor> compositor;
    std::optional<TestKWinSuspension> suspension;
    bool kwin = false;
    bool composited = false;
    std::optional<TestWallpaper> background;

    // A wallpaper as desktops set one, which a compositor paints too; under xcompmgr at first for
    // the compositing variant.
    void SetUp() override {
        background.emplace(QColor(wallpaper));
        ASSERT_TRUE(background->isSet());
        kwin = TestKWinSuspension::available();
        if (!kwin && WindowSystem::hasCompositingManager())
            GTEST_SKIP() << "the desktop's manager composites itself, and says nothing of it";
        // KWin composites from the start: the bare variant starts suspended.
        composited = kwin;
        if (GetParam() != composited)
            changeCompositor();
    }
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(5000))
                app.kill();
        }
    }
    // Starts a compositor where none runs and stops the one that does (resumes and suspends KWin's).
    void changeCompositor() {
        if (kwin && composited) {
            suspension.emplace();
            ASSERT_TRUE(suspension->suspend()) << "KWin did not suspend its compositing";
        } else if (kwin) {
            suspension.reset();
            ASSERT_TRUE(waitUntil([] { return TestKWinSuspension::active(); }, 5000))
                << "KWin did not resume";
        } else if (compositor) {
            compositor.reset();
        } else {
            compositor.emplace();
            ASSERT_TRUE(compositor->isRunning()) << "xcompmgr did not start";
        }
        composited = !composited;
    }
};

// Started bare or under xcompmgr; the compositor then stops or starts while the cheat sheet covers
// the screen, and comes back or goes again.
TEST_P(TranslucentWindowsCompositing, TheShortcutOverlayFollowsTheCompositor) {
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
    // A corner of the screen, away from the sheet's card in the middle.
    const QRect corner(20, 20, 160, 120);
    // KWin paints no root background: its desktop is black where no desktop window is.
    const QRgb desktop = kwin ? qRgb(0, 0, 0) : wallpaper;
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://show/shortcuts")));
    ASSERT_TRUE(showsOnly(corner, overlayBackdrop(GetParam(), desktop), GetParam() ? "composited" : "bare"))
        << logText(home).right(1500).toStdString();
    for (const char* when : {"changed", "changed-back"}) {
        SCOPED_TRACE(when);
        changeCompositor();
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(showsOnly(corner, overlayBackdrop(composited, desktop), when));
        ASSERT_EQ(app.state(), QProcess::Running);
    }
}

// Application Capture's overlay, whose windows are made once and kept for later captures, over a
// window of another colour (KWin paints no desktop of its own): it shows that window veiled, never
// black, as the session starts bare or under a compositor, once the compositor has stopped or
// started while it is up (from a still of the screen without one), in the next session under the
// changed state, and once the compositor has changed back while that one is up.
TEST_P(TranslucentWindowsCompositing,
       TheApplicationCaptureOverlayFollowsTheCompositorWithinAndBetweenSessions) {
    {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("screenshot.freezeArea"), false);
        defaults.synchronize();
    }
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
    const QRgb beneathColour = qRgb(0xc8, 0x64, 0x28);
    PlainWindow beneath(beneathColour);
    beneath.setGeometry(0, 0, 400, 300);
    beneath.show();
    ASSERT_TRUE(awaitOnScreen(beneath));
    const QRect corner(20, 20, 160, 120);
    ASSERT_TRUE(showsOnly(corner, beneathColour, "beneath"));
    // The window under the overlay's veil, blended by the compositor or painted over its still.
    const double keep = 1 - AreaSelectionOverlayView::dimColor.alphaF();
    const QRgb veiled =
        qRgb(int(std::lround(qRed(beneathColour) * keep)), int(std::lround(qGreen(beneathColour) * keep)),
             int(std::lround(qBlue(beneathColour) * keep)));
    xdotool({"mousemove", "--sync", "960", "540"});
    for (const char* session : {"first", "second"}) {
        SCOPED_TRACE(session);
        const int sessions = int(logText(home).count(QStringLiteral("Area selection session started")));
        ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/application")));
        ASSERT_TRUE(waitServing(
            app,
            [&] {
                const QString log = logText(home);
                return log.count(QStringLiteral("Area selection session started")) > sessions &&
                       selectionOverlayReady(log);
            },
            15000))
            << logText(home).right(3000).toStdString();
        EXPECT_TRUE(showsOnly(corner, veiled, (std::string(session) + "-as-started").c_str()));
        changeCompositor();
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(showsOnly(corner, veiled, (std::string(session) + "-changed-while-up").c_str()))
            << logText(home).right(1500).toStdString();
        const int cancelled = int(logText(home).count(QStringLiteral("Area selection cancelled")));
        xdotool({"key", "Escape"});
        ASSERT_TRUE(waitServing(
            app, [&] { return logText(home).count(QStringLiteral("Area selection cancelled")) > cancelled; },
            10000));
        ASSERT_TRUE(waitServing(
            app,
            [&] {
                return run(QStringLiteral("xdotool"),
                           {"search", "--onlyvisible", "--name", "^Area selection"})
                    .isEmpty();
            },
            10000));
        // Without a compositor the window beneath shows again once it has repainted (ours, served
        // here): the next session's still is taken of the screen as it is by then.
        ASSERT_TRUE(showsOnly(corner, beneathColour, (std::string(session) + "-after").c_str()));
    }
}

INSTANTIATE_TEST_SUITE_P(Compositing, TranslucentWindowsCompositing, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "withCompositor" : "bare"; });

} // namespace
