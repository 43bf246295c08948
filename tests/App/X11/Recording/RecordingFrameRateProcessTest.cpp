// The frame rate of a recording started as a person starts it, with what of ours is on the screen
// then: nothing, the bar, a quick-access card or a pin, inside the recorded rectangle. A clock
// window in the rectangle changes colour every 10 ms, so each frame the recorder keeps differs from
// the last: the movie's distinct frames are the frames it kept.
#include "RecordingProcessSupport.h"

#include <QCryptographicHash>
#include <QSet>
#include <iostream>

namespace {

enum class Ours { nothing, bar, card, pin };

struct FrameRateRow {
    const char* name;
    bool wholeScreen;
    Ours ours;
};

constexpr int fps = 30;

class RecordingFrameRateProcess : public ::testing::TestWithParam<std::tuple<bool, FrameRateRow>> {};

// The distinct pictures among the movie's decoded frames.
int distinctFrames(const QString& movie) {
    const QString out = QString::fromUtf8(
        toolOutput(QStringLiteral("ffmpeg"), {"-v", "error", "-i", movie, "-an", "-f", "framemd5", "-"}));
    QSet<QString> hashes;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
        if (!line.startsWith(u'#'))
            hashes.insert(line.section(u',', -1).trimmed());
    return int(hashes.size());
}

// A figure of the recording's frame diagnostics in its log (a mean, for the stage times).
double frameDiagnostic(const QString& log, const QString& name) {
    const QString line =
        logSinceLast(log, QStringLiteral("Recording frame diagnostics {")).section(u'\n', 0, 0);
    static const QRegularExpression figure(QStringLiteral(R"([{ ,](\w+)=([0-9.]+))"));
    for (auto it = figure.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1) == name)
            return m.captured(2).toDouble();
    }
    return -1;
}

QStringList ownWindows(qint64 pid) {
    return QString::fromUtf8(toolOutput(QStringLiteral("xdotool"),
                                        {"search", "--onlyvisible", "--pid", QString::number(pid), "."}))
        .split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST_P(RecordingFrameRateProcess, KeepsTheFramesAskedForWhateverOfOursIsOnTheScreen) {
    const auto& [composited, row] = GetParam();
    TestCompositor compositor(composited);
    ASSERT_TRUE(compositor.isReady());
    // An ordinary window under everything, as a person's desktop has: what our windows cover of
    // it must be composed from its own pixels.
    QWidget backdrop;
    // It does not take the focus, under which a window of ours that refuses it would be stacked.
    backdrop.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    backdrop.setAttribute(Qt::WA_ShowWithoutActivating);
    backdrop.setStyleSheet(QStringLiteral("background: rgb(40, 120, 90)"));
    // Short of the monitor's size, which a window manager takes for a full-screen window over all.
    backdrop.setGeometry(QRect(0, 0, 1920, 1060));
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    // With a tray the whole screen leaves the bar hidden; without one it stays in the rectangle.
    std::optional<TrayHost> tray;
    if (row.wholeScreen && row.ours != Ours::bar) {
        tray.emplace();
        if (!tray->isRunning())
            ZR_SKIP_WITHOUT_PEER(TrayHost::missing);
    }
    RecordingInstance instance(
        {{QStringLiteral("recording.captureAudio"), false}, {QStringLiteral("recording.fps"), fps}});
    if (row.ours == Ours::card || row.ours == Ours::pin)
        showQuickAccessCards(instance.home, 60.0); // up for the whole recording
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    if (tray) {
        ASSERT_TRUE(waitServing(
            instance.app, [] { return !trayIconRect().isEmpty(); }, 10000));
    }

    QRect ourWindow; // the card or the pin, in root pixels
    if (row.ours == Ours::card || row.ours == Ours::pin) {
        const QStringList before = ownWindows(instance.app.processId());
        ASSERT_TRUE(send(instance.home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
        ASSERT_TRUE(instance.waitForLog(QStringLiteral("Quick access screenshot added")))
            << instance.log().toStdString();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        ourWindow = QRect(available.right() + 1 - 20 - 204, available.bottom() + 1 - 20 - 616, 204, 616);
        if (row.ours == Ours::pin) {
            const QPoint card(ourWindow.center().x(), ourWindow.bottom() - 12 - 56);
            // The card takes the shortcut once the pointer rests on it after its slide in.
            ASSERT_TRUE(waitServing(
                instance.app,
                [&] {
                    xdotool({"mousemove", QString::number(card.x() - 10), QString::number(card.y())});
                    xdotool({"mousemove", QString::number(card.x()), QString::number(card.y())});
                    return instance.log().contains(QStringLiteral("Quick access hover shortcuts armed"));
                },
                10000))
                << instance.log().toStdString();
            xdotool({"key", "ctrl+p"});
            ASSERT_TRUE(instance.waitForLog(QStringLiteral("Quick access item pinned")))
                << instance.log().toStdString();
            // The pin is the new window of ours that is no card panel.
            ASSERT_TRUE(waitServing(
                instance.app,
                [&] {
                    for (const QString& id : ownWindows(instance.app.processId())) {
                        const QRect r = recordingWindowGeometry(id);
                        if (!before.contains(id) && !r.isEmpty() && r.topLeft() != QPoint(0, 0) &&
                            !r.contains(card)) {
                            ourWindow = r;
                            return true;
                        }
                    }
                    return false;
                },
                10000))
                << instance.log().toStdString();
            xdotool({"mousemove", "--sync", "5", "5"});
        }
    }

    const QRect screen(0, 0, 1920, 1080);
    const QRect area =
        row.wholeScreen ? screen
        : ourWindow.isEmpty()
            ? QRect(300, 200, 800, 600)
            : ourWindow.adjusted(-300, -200, 300, 200).intersected(screen.adjusted(1, 1, -1, -1));
    // The clock beside our window, inside the rectangle.
    HueClockWindow clock;
    const QRect clockRect = ourWindow.isEmpty() || ourWindow.left() - area.left() < 220
                                ? QRect(area.center() - QPoint(100, 75), QSize(200, 150))
                                : QRect(area.left() + 10, area.top() + 10, 200, 150);
    clock.setGeometry(clockRect);
    clock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&clock));

    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"),
                                    row.wholeScreen ? QPoint(1, 1) : area.topLeft(),
                                    row.wholeScreen ? QPoint(1919, 1079) : area.bottomRight()))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.pressRecord());
    ASSERT_TRUE(instance.waitForRecording()) << instance.log().toStdString();
    if (row.ours == Ours::bar) {
        ASSERT_TRUE(waitServing(
            instance.app,
            [&] { return screen.contains(instance.controls()) && !instance.controls().isEmpty(); }, 5000));
    }
    // Some seconds of it: the figure is taken against the seconds the log says it recorded.
    QTest::qWait(4000);
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();

    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1) << instance.log().toStdString();
    const auto recorded = recordedSeconds(instance.log());
    ASSERT_TRUE(recorded);
    const int distinct = distinctFrames(movies.first());
    const double asked = *recorded * fps;
    const double composeMs = frameDiagnostic(instance.log(), QStringLiteral("composeMs"));
    std::cout << row.name << (composited ? " composited: " : " bare: ") << distinct << " distinct frames of "
              << asked << " asked for, composing " << composeMs << " ms a frame\n";
    // A recording that composes every frame the slow way keeps about a tenth of them.
    EXPECT_GT(distinct, 0.6 * asked)
        << row.name << ": " << distinct << " distinct frames of " << asked << " asked for\n"
        << instance.logSinceLast(QStringLiteral("Recording started {")).toStdString();
    // Ours is left out: the movie shows the window beneath it.
    if (row.ours == Ours::pin) {
        const QPoint beneath = ourWindow.center();
        QTemporaryDir dir;
        const QImage frame = movieLastFrame(movies.first(), dir.path());
        ASSERT_FALSE(frame.isNull());
        if (area.contains(beneath) && !clockRect.contains(beneath)) {
            const QColor c = frame.pixelColor(beneath - area.topLeft());
            EXPECT_TRUE(std::abs(c.red() - 40) < 20 && std::abs(c.green() - 120) < 20 &&
                        std::abs(c.blue() - 90) < 20)
                << c.name().toStdString();
        }
    }
    // Nothing of ours in the rectangle: nothing to compose out of its frames.
    if (!row.wholeScreen && row.ours == Ours::nothing) {
        EXPECT_GE(composeMs, 0);
        EXPECT_LT(composeMs, 3.0)
            << instance.logSinceLast(QStringLiteral("Recording started {")).toStdString();
    }
}

class RecordingStillScreenProcess : public ::testing::TestWithParam<bool> {};

// A still screen asks for no frames but the half-second ones, under a compositor too.
TEST_P(RecordingStillScreenProcess, AStillScreenLeavesMostDeadlinesIdle) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance(
        {{QStringLiteral("recording.captureAudio"), false}, {QStringLiteral("recording.fps"), fps}});
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.recordArea({300, 200}, {1099, 799}, 4000)) << instance.log().toStdString();
    const double idle = frameDiagnostic(instance.log(), QStringLiteral("idleFrames"));
    const double received = frameDiagnostic(instance.log(), QStringLiteral("receivedFrames"));
    std::cout << (GetParam() ? "composited: " : "bare: ") << idle << " idle deadlines, " << received
              << " frames grabbed\n";
    EXPECT_GT(idle, 2 * received)
        << instance.logSinceLast(QStringLiteral("Recording started {")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(, RecordingStillScreenProcess, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Composited" : "Bare"; });

INSTANTIATE_TEST_SUITE_P(
    , RecordingFrameRateProcess,
    ::testing::Combine(::testing::Values(false, true),
                       ::testing::Values(FrameRateRow{"WholeScreen", true, Ours::nothing},
                                         FrameRateRow{"WholeScreenWithTheBar", true, Ours::bar},
                                         FrameRateRow{"WholeScreenWithACard", true, Ours::card},
                                         FrameRateRow{"WholeScreenWithAPin", true, Ours::pin},
                                         FrameRateRow{"Area", false, Ours::nothing},
                                         FrameRateRow{"AreaWithACard", false, Ours::card},
                                         FrameRateRow{"AreaWithAPin", false, Ours::pin})),
    [](const auto& test) {
        return std::string(std::get<0>(test.param) ? "Composited" : "Bare") + std::get<1>(test.param).name;
    });

class RecordingRootColourProcess : public ::testing::TestWithParam<bool> {};

// A desktop of one plain colour (no wallpaper pixmap) and a quick-access card over the recorded
// area: the movie shows the desktop as the screen does, and beneath the card the same colour.
TEST_P(RecordingRootColourProcess, WhereTheDesktopShowsTheMovieIsNeverBlack) {
    ASSERT_TRUE(succeeds(QStringLiteral("xsetroot"), {"-solid", "#3070c0"}));
    const auto blackAgain = qScopeGuard([] { succeeds(QStringLiteral("xsetroot"), {"-solid", "black"}); });
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    showQuickAccessCards(instance.home, 60.0);
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(send(instance.home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Quick access panel settled")))
        << instance.log().toStdString();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint card(available.right() + 1 - 20 - 102, available.bottom() - 20 - 12 - 56);
    const QRect area(1400, 640, 500, 420);
    const QPoint desktop(1450, 690);
    QImage screen;
    ASSERT_TRUE(instance.recordArea(area.topLeft(), area.bottomRight(), [&] {
        QTest::qWait(1500);
        screen = rootGrab(QRect(0, 0, 1920, 1080));
    })) << instance.log().toStdString();
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1) << instance.log().toStdString();
    QTemporaryDir dir;
    const QImage frame = movieLastFrame(movies.first(), dir.path());
    ASSERT_FALSE(frame.isNull());
    const QColor shown = screen.pixelColor(desktop);
    ASSERT_GT(shown.red() + shown.green() + shown.blue(), 60) << "the desktop shows black";
    const auto near = [&](QPoint p) {
        const QColor c = frame.pixelColor(p - area.topLeft());
        return std::abs(c.red() - shown.red()) < 24 && std::abs(c.green() - shown.green()) < 24 &&
               std::abs(c.blue() - shown.blue()) < 24;
    };
    EXPECT_TRUE(near(desktop)) << frame.pixelColor(desktop - area.topLeft()).name().toStdString() << " for "
                               << shown.name().toStdString();
    EXPECT_TRUE(near(card)) << frame.pixelColor(card - area.topLeft()).name().toStdString() << " for "
                            << shown.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(, RecordingRootColourProcess, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Composited" : "Bare"; });
