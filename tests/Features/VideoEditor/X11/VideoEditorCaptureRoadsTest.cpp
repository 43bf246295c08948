#include "VideoEditorProcess.h"

#include "App/X11/Recording/RecordingProcessSupport.h"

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
    EXPECT_TRUE(openedAndClosed(
        [&] { xtestDoubleClickAt(card.x(), card.y()); },
        2));
    EXPECT_TRUE(openedAndClosed(
        [&] {
            xdotool({"mousemove", QString::number(card.x() + 3), QString::number(card.y())});
            waitUntil([&] { return pressButton(pid, QStringLiteral("Edit Video")); }, 5000);
        },
        3));
    EXPECT_TRUE(openedAndClosed([] { key(QStringLiteral("super+Return")); }, 4));
    EXPECT_EQ(instance.log().count(QStringLiteral("Opening video editor {itemId=")), 4);
}

INSTANTIATE_TEST_SUITE_P(Compositing, VideoEditorCaptureRoads, ::testing::Bool(), [](const auto& info) {
    return info.param ? "withCompositor" : "withoutCompositor";
});

} // namespace
