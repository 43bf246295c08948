#include "VideoEditorProcess.h"

#include "App/X11/Recording/RecordingProcessSupport.h"
#include "support/ImagePsnr.h"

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

// A recording of a still screen holds a frame every so often and its last one when it stopped. Its
// export with a zoom has round(length ÷ frame) frames and ends on the recording's last picture.
TEST_P(VideoEditorCaptureRoads, AStillRecordingExportsWithAZoom) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance;
    ASSERT_TRUE(instance.recordArea({500, 300}, {900, 600}, 6000));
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

    ASSERT_TRUE(activateAndAwaitFocus(editor));
    key(QStringLiteral("z")); // a zoom over the first seconds
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Adding zoom segment"))) << instance.log().toStdString();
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

    const auto probe = [](const QStringList& args) {
        return run(QStringLiteral("ffprobe"), QStringList{"-v", "error", "-of", "csv=p=0"} + args).trimmed();
    };
    // The average rate's frame, or the declared standard rate's where the average is within 3 % of
    // it (a screen that changed all along is recorded at its full rate).
    const auto rate = [&](const QString& entry) {
        const QStringList r =
            probe({"-select_streams", "v:0", "-show_entries", "stream=" + entry, source}).split(u'/');
        return r.size() == 2 && r[1].toDouble() > 0 ? r[0].toDouble() / r[1].toDouble() : 0.0;
    };
    const double average = rate(QStringLiteral("avg_frame_rate")),
                 declared = rate(QStringLiteral("r_frame_rate"));
    ASSERT_GT(average, 0);
    const bool standard = std::abs(declared - 30) < 0.03 || std::abs(declared - 60) < 0.06;
    const double nominal = standard && std::abs(average - declared) <= 0.03 * declared ? declared : average;
    const double frameDuration = std::round(60000.0 / nominal) / 60000;
    const double length = probe({"-show_entries", "format=duration", source}).toDouble();
    const int frames = probe({"-count_frames", "-select_streams", "v:0", "-show_entries",
                              "stream=nb_read_frames", movies.first()})
                           .toInt();
    EXPECT_EQ(frames, int(std::lround(length / frameDuration)))
        << frameDuration << " s a frame, " << length << " s";
    // The last frames of both, past the zoom: the same picture.
    const auto lastFrame = [&](const QString& movie, const QString& png) {
        run(QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-sseof", "-3", "-i", movie, "-update", "1", png});
        return QImage(png);
    };
    EXPECT_GE(imagePsnr(lastFrame(movies.first(), instance.home.filePath("ours.png")),
                        lastFrame(source, instance.home.filePath("theirs.png"))),
              35.0);
}

INSTANTIATE_TEST_SUITE_P(Compositing, VideoEditorCaptureRoads, ::testing::Bool(), [](const auto& test) {
    return test.param ? "withCompositor" : "withoutCompositor";
});

} // namespace
