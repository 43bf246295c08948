#include "VideoEditorProcess.h"

#include "App/X11/Recording/RecordingProcessSupport.h"
#include "support/ImagePsnr.h"

#include <algorithm>
#include <cmath>

namespace {

// A recording of the screen's middle, three seconds long; the result panel has the keyboard after.
::testing::AssertionResult recordThreeSeconds(RecordingInstance& instance) {
    if (auto recorded = instance.recordArea({500, 300}, {900, 600}, 3000); !recorded)
        return recorded;
    if (instance.focusedResultPanel().isEmpty())
        return ::testing::AssertionFailure() << "no result panel\n" << instance.log().toStdString();
    return ::testing::AssertionSuccess();
}

// The history panel shown and given the keyboard, then Return on its newest row.
::testing::AssertionResult openNewestFromHistory(RecordingInstance& instance) {
    const int toggles = int(instance.log().count(QStringLiteral("Floating history toggled")));
    if (!send(instance.home, QStringLiteral("zurivedizoduvu://open/history")) ||
        !waitServing(
            instance.app,
            [&] { return instance.log().count(QStringLiteral("Floating history toggled")) > toggles; },
            10000))
        return ::testing::AssertionFailure() << "no history panel\n" << instance.log().toStdString();
    QString panel;
    waitServing(
        instance.app,
        [&] {
            const QStringList ids = visibleRecordingWindows(QStringLiteral("History"));
            panel = ids.isEmpty() ? QString() : ids.first();
            return !panel.isEmpty();
        },
        10000);
    if (panel.isEmpty() || !activateAndAwaitFocus(panel))
        return ::testing::AssertionFailure() << "the history panel has no keyboard";
    key(QStringLiteral("Return"));
    return ::testing::AssertionSuccess();
}

class VideoEditorCaptureRoads : public ::testing::TestWithParam<bool> {};

// Edit on the result panel: the panel goes and an editor for the recording opens. Closed, the
// history panel's Return on the newest row opens it again.
TEST_P(VideoEditorCaptureRoads, ResultEditAndHistoryOpen) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance;
    ASSERT_TRUE(recordThreeSeconds(instance));
    const qint64 pid = instance.app.processId();
    ASSERT_TRUE(waitUntil([&] { return pressButton(pid, QStringLiteral("Edit screen recording")); }, 5000));
    ASSERT_TRUE(instance.waitForResultPanelClosed()) << instance.log().toStdString();
    const QString editor = awaitSoleEditor(instance.app, pid);
    ASSERT_FALSE(editor.isEmpty()) << instance.log().toStdString();
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1) << instance.log().toStdString();
    const QString name = QFileInfo(movies.first()).fileName();
    EXPECT_TRUE(instance.log().contains(QStringLiteral("Opening video editor for URL {file=") + name))
        << instance.log().toStdString();

    activateAndAwaitFocus(editor);
    key(QStringLiteral("alt+F4"));
    ASSERT_TRUE(waitServing(
        instance.app, [&] { return videoEditorWindows(pid).isEmpty(); }, 10000));

    ASSERT_TRUE(openNewestFromHistory(instance));
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("History opening media through quick access")))
        << instance.log().toStdString();
    ASSERT_TRUE(waitServing(
        instance.app, [&] { return videoEditorWindows(pid).size() == 1; }, 15000))
        << instance.log().toStdString();
    EXPECT_TRUE(instance.log().contains(
        QStringLiteral("History opening media through quick access {fileName=") + name));
}

// A recording back on a card (the history's open puts it there): its double click and its Edit
// Video action open its editor with the countdown held until the editor closes; the open-editor
// key opens the newest card's editor.
TEST_P(VideoEditorCaptureRoads, RecordingCardOpensItsEditor) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance({{QStringLiteral("floatingScreenshot.enabled"), true},
                                {QStringLiteral("floatingScreenshot.autoDismissDelay"), 600.0},
                                {QStringLiteral("quickAccess.hideCardWhenWindowOpen"), false},
                                {QStringLiteral("quickAccess.openEditorShortcutEnabled"), true},
                                {QStringLiteral("migration.quorDefaults.v1"), true}});
    ASSERT_TRUE(recordThreeSeconds(instance));
    const qint64 pid = instance.app.processId();
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(instance.waitForResultPanelClosed());

    const QString paused = QStringLiteral("Quick access countdown paused for editing");
    const QString resumed = QStringLiteral("Quick access countdown resumed after editing");
    const auto openedAndClosed = [&](const std::function<void()>& open, int nth) {
        open();
        const QString editor = awaitSoleEditor(instance.app, pid);
        if (editor.isEmpty())
            return ::testing::AssertionFailure() << "no editor\n" << instance.log().toStdString();
        if (instance.log().count(paused) < nth)
            return ::testing::AssertionFailure() << "countdown running\n" << instance.log().toStdString();
        activateAndAwaitFocus(editor);
        key(QStringLiteral("alt+F4"));
        if (!waitServing(
                instance.app,
                [&] { return videoEditorWindows(pid).isEmpty() && instance.log().count(resumed) >= nth; },
                10000))
            return ::testing::AssertionFailure() << "countdown not resumed\n" << instance.log().toStdString();
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(openedAndClosed([&] { ASSERT_TRUE(openNewestFromHistory(instance)); }, 1));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint card(available.right() + 1 - 20 - 102, available.bottom() + 1 - 20 - 12 - 56);
    // The card slid in while the editor was open; its place holds still.
    settledScreen(QRect(card - QPoint(90, 50), QSize(180, 100)));
    EXPECT_TRUE(openedAndClosed([&] { xtestDoubleClickAt(card.x(), card.y()); }, 2));
    EXPECT_TRUE(openedAndClosed(
        [&] {
            xdotool({"mousemove", QString::number(card.x() + 3), QString::number(card.y())});
            waitUntil([&] { return pressButton(pid, QStringLiteral("Edit Video")); }, 5000);
        },
        3));
    EXPECT_TRUE(openedAndClosed([] { key(QStringLiteral("super+Return")); }, 4));
    EXPECT_EQ(instance.log().count(QStringLiteral("Opening video editor {itemId=")), 4);
}

// A still screen (a tutorial over a settings page) is what zooms are added to. Its recording holds a
// frame every so often; its export with a zoom has frames all through the zoom's ease, as long as
// the recording, ending on its last picture.
TEST_P(VideoEditorCaptureRoads, AZoomOnAStillRecordingGlides) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    const QRect area(QPoint(500, 300), QPoint(900, 600));
    TestScreenContent::PatternWindow page(TestScreenContent::testPattern(area.size() + QSize(80, 80)));
    page.setGeometry(area.adjusted(-40, -40, 40, 40));
    page.show();
    RecordingInstance instance;
    ASSERT_TRUE(instance.recordArea(area.topLeft(), area.bottomRight(), [] {
        xdotool({"mousemove", "1500", "900"}); // the pointer out of the picture
        QTest::qWait(10000);
    }));
    page.hide();
    ASSERT_FALSE(instance.focusedResultPanel().isEmpty()) << instance.log().toStdString();
    const qint64 pid = instance.app.processId();
    ASSERT_TRUE(waitUntil([&] { return pressButton(pid, QStringLiteral("Edit screen recording")); }, 5000));
    const QString editor = awaitSoleEditor(instance.app, pid);
    ASSERT_FALSE(editor.isEmpty()) << instance.log().toStdString();
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1) << instance.log().toStdString();
    const QString source = instance.home.filePath(QStringLiteral("source.mp4"));
    ASSERT_TRUE(QFile::copy(movies.first(), source));
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Video metadata loaded"), 30000))
        << instance.log().toStdString();
    // Without a compositor the recorder writes the unchanging screen a frame every so often; with
    // one, whose redraws it sees, at its full rate. The ease needs its frames either way.
    const MovieTimeline recorded = movieTimeline(source);
    ASSERT_GT(recorded.duration, 9.0);

    ASSERT_TRUE(activateAndAwaitFocus(editor));
    key(QStringLiteral("z")); // a zoom from the start: its ease runs over the first 0.4 s
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Adding zoom segment {time=0.00")))
        << instance.log().toStdString();
    key(QStringLiteral("ctrl+s"));
    QStringList sheet;
    ASSERT_TRUE(waitServing(
        instance.app,
        [&] { return !(sheet = visibleRecordingWindows(QStringLiteral("Save Edited Video"))).isEmpty(); },
        15000));
    ASSERT_TRUE(activateAndAwaitFocus(sheet.first()));
    key(QStringLiteral("Return")); // Replace Original
    // The log, not the window list: a search can miss a window for a moment.
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Zoom export completed"), 60000))
        << instance.log().toStdString();
    ASSERT_TRUE(waitServing(
        instance.app, [&] { return videoEditorWindows(pid).isEmpty(); }, 15000));

    const QString exported = movies.first();
    const MovieTimeline timeline = movieTimeline(exported);
    EXPECT_NEAR(timeline.duration, recorded.duration, 0.05);
    // Inside the ease, between the first frame (1×) and the one at its end (2×): zoom levels of
    // their own, each unlike the others and unlike both ends.
    const QString frames = instance.home.filePath(QStringLiteral("frames"));
    QDir().mkpath(frames);
    std::vector<QImage> inside;
    QImage first, full;
    for (size_t n = 0; n < timeline.frames.size() && timeline.frames[n] < 0.6; ++n) {
        const double t = timeline.frames[n];
        if (n == 0)
            first = movieFrame(exported, int(n), frames);
        else if (t >= 0.4 && full.isNull())
            full = movieFrame(exported, int(n), frames);
        else if (t < 0.4)
            inside.push_back(movieFrame(exported, int(n), frames));
    }
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(full.isNull());
    std::vector<QImage> levels;
    for (const QImage& frame : inside) {
        const auto alike = [&](const QImage& other) { return imagePsnr(frame, other) >= 30.0; };
        if (!alike(first) && !alike(full) && std::ranges::none_of(levels, alike))
            levels.push_back(frame);
    }
    EXPECT_GE(levels.size(), 3u) << inside.size() << " frames inside the ease";
    // The last frames of both, past the zoom: the same picture.
    const QString ours = instance.home.filePath(QStringLiteral("ours")),
                  theirs = instance.home.filePath(QStringLiteral("theirs"));
    QDir().mkpath(ours);
    QDir().mkpath(theirs);
    EXPECT_GE(imagePsnr(movieLastFrame(exported, ours), movieLastFrame(source, theirs)), 35.0);
}

INSTANTIATE_TEST_SUITE_P(Compositing, VideoEditorCaptureRoads, ::testing::Bool(), [](const auto& test) {
    return test.param ? "withCompositor" : "withoutCompositor";
});

} // namespace
