/*
 * Checks that the undo history takes edits back and brings them again across a whole document:
 * timeline segments and trims as well as mute and background. Edits go either to the timeline or
 * to the document's own edit object, and both record into one history, so steps come back in the
 * reverse of the order they were made in. Undo and redo run through wrappers that also check the
 * document's rules after the step.
 */
#include "support/RecordingLogger.h"
#include "support/VideoDocumentParts.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

MediaTime secs(double s) {
    return MediaTime::fromSeconds(s);
}

// The timeline and the document's own fields that the history reverts. Each undo and redo leaves
// the document keeping its rules.
struct Document : VideoDocumentParts {
    Document() { timeline.setDuration(secs(10)); }
    bool undo() { return consistent(edits.undo()); }
    bool redo() { return consistent(edits.redo()); }
    // The step has already run when this is entered, because it is the argument. Its result is
    // passed through unchanged, so callers can still assert on it or loop until nothing is left.
    bool consistent(bool stepped) const {
        EXPECT_EQ(edits.inconsistency().toStdString(), "");
        return stepped;
    }
};

} // namespace

// The eleven steps are four for the first zoom and speed, two trims, mute, background, the second
// zoom's add and removal, and the speed's removal. The repeated mute and background calls must not
// add to them, or the count fails.
TEST(VideoEditorUndo, EveryActionKindRevertsAndComesBack) {
    RecordingLogger log;
    Document d;
    const QUuid zoom = d.timeline.addZoom(3, false);
    d.timeline.updateZoom(zoom, {.zoomLevel = 3});
    const QUuid speed = *d.timeline.addSpeed(4, 6, 2);
    d.timeline.updateSpeed(speed, 4, std::nullopt, std::nullopt);
    d.timeline.setTrimStart(secs(1), true, secs(0));
    d.timeline.setTrimEnd(secs(8), true, secs(0));
    EXPECT_TRUE(d.edits.setMuted(true));
    EXPECT_FALSE(d.edits.setMuted(true)) << "the same value records nothing";
    const BackgroundStyle gradient{BackgroundStyle::SolidColor{Qt::red}};
    EXPECT_TRUE(d.edits.applyBackground(gradient, 10, 0, 0, true));
    EXPECT_FALSE(d.edits.applyBackground(gradient, 10, 0, 0, true));
    const QUuid removedZoom = d.timeline.addZoom(7, false);
    d.timeline.removeZoom(removedZoom);
    d.timeline.removeSpeed(speed);

    // This is the state that redoing everything has to reach again: one zoom at level 3 and no
    // speed segment, since the second zoom and the speed are already removed.
    const auto zooms = d.timeline.zoomSegments();
    const auto speeds = d.timeline.speedSegments();
    const size_t steps = d.history.undoStack().size();
    ASSERT_EQ(steps, 11u);
    for (size_t i = 0; i < steps; ++i)
        ASSERT_TRUE(d.undo());
    EXPECT_FALSE(d.undo());
    EXPECT_EQ(log.entries(QStringLiteral("Undo")).back().context->value("stackDepth"), "0");
    EXPECT_TRUE(d.timeline.zoomSegments().empty());
    EXPECT_TRUE(d.timeline.speedSegments().empty());
    EXPECT_EQ(d.timeline.trimStart(), secs(0));
    EXPECT_EQ(d.timeline.trimEnd(), secs(10));
    EXPECT_FALSE(d.muted);
    EXPECT_EQ(d.style, BackgroundStyle{});
    EXPECT_EQ(d.padding, 0);
    EXPECT_FALSE(d.timeline.selectedZoomId());
    EXPECT_FALSE(d.history.canUndo());
    EXPECT_TRUE(d.history.canRedo());

    for (size_t i = 0; i < steps; ++i)
        ASSERT_TRUE(d.redo());
    EXPECT_EQ(d.timeline.zoomSegments(), zooms);
    EXPECT_EQ(d.timeline.speedSegments(), speeds);
    EXPECT_EQ(d.timeline.zoomSegments()[0].zoomLevel, 3);
    EXPECT_EQ(d.timeline.trimEnd(), secs(8));
    EXPECT_TRUE(d.muted);
    EXPECT_EQ(d.style, gradient);
    EXPECT_EQ(d.padding, 10);
}

// Undoing a single removal appends the segment instead of restoring its place, so a, b, c becomes
// a, c, b. Code that keeps an index across an undo would point at another segment; identifiers
// stay valid.
TEST(VideoEditorUndo, RemovedSegmentReturnsAtTheEndAndRedoForgetsOnANewEdit) {
    Document d;
    const QUuid a = d.timeline.addZoom(1, false), b = d.timeline.addZoom(3, false),
                c = d.timeline.addZoom(5, false);
    d.timeline.removeZoom(b);
    d.undo();
    ASSERT_EQ(d.timeline.zoomSegments().size(), 3u);
    EXPECT_EQ(d.timeline.zoomSegments()[0].id, a);
    EXPECT_EQ(d.timeline.zoomSegments()[1].id, c);
    EXPECT_EQ(d.timeline.zoomSegments()[2].id, b);
    EXPECT_TRUE(d.history.canRedo());
    d.timeline.addZoom(8, false);
    EXPECT_FALSE(d.history.canRedo());
}

// Delete, Ctrl+Z, Delete again: the block came back selected, so the second Delete takes it, and
// the next undo brings that block back rather than undoing an older edit. An update's undo and
// redo select the block they change.
TEST(VideoEditorUndo, UndoAndRedoSelectTheBlockTheirEditHad) {
    Document d;
    const QUuid older = d.timeline.addZoom(1, false), zoom = d.timeline.addZoom(5, false);
    const QUuid speed = *d.timeline.addSpeed(7, 9, 2);
    d.timeline.setSelectedZoomId(zoom);
    d.timeline.removeZoom(zoom);
    EXPECT_FALSE(d.timeline.selectedZoomId());
    d.undo();
    EXPECT_EQ(d.timeline.selectedZoomId(), zoom);
    // The selection is read back rather than reusing the known identifier, since a second Delete
    // acts on whatever the undo selected.
    d.timeline.removeZoom(*d.timeline.selectedZoomId());
    d.undo();
    ASSERT_EQ(d.timeline.zoomSegments().size(), 2u);
    EXPECT_EQ(d.timeline.zoomSegments()[0].id, older) << "the older zoom stays";
    EXPECT_EQ(d.timeline.selectedZoomId(), zoom);

    d.timeline.setSelectedZoomId(std::nullopt);
    d.timeline.removeSpeed(speed);
    d.undo();
    EXPECT_EQ(d.timeline.selectedSpeedId(), speed);
    d.timeline.updateSpeed(speed, 4, std::nullopt, std::nullopt);
    // The selection is cleared before each of the following steps, so that the one found
    // afterwards can have come from nothing but the undo or redo.
    d.timeline.setSelectedSpeedId(std::nullopt);
    d.undo();
    EXPECT_EQ(d.timeline.selectedSpeedId(), speed);
    d.timeline.setSelectedSpeedId(std::nullopt);
    d.redo();
    EXPECT_EQ(d.timeline.selectedSpeedId(), speed);
    EXPECT_EQ(d.timeline.speedSegments()[0].rate, 4);
    d.timeline.updateZoom(older, {.zoomLevel = 3});
    d.timeline.setSelectedZoomId(std::nullopt);
    d.undo();
    EXPECT_EQ(d.timeline.selectedZoomId(), older);
}

// The start alternates between 2 and 1 because an unchanged value would record no step. The edit
// with i = 0 goes from 0 to 2 and is the one dropped, so fifty undos end at 2 and not at 0.
TEST(VideoEditorUndo, HistoryKeepsTheNewestFifty) {
    Document d;
    for (int i = 0; i < 51; ++i)
        d.timeline.setTrimStart(secs(i % 2 ? 1 : 2), true, secs(0));
    EXPECT_EQ(d.history.undoStack().size(), 50u);
    int undone = 0;
    while (d.undo())
        ++undone;
    EXPECT_EQ(undone, 50);
    EXPECT_EQ(d.timeline.trimStart(), secs(2)) << "the first step fell off";
}

// The zoom begins at 2 with length 2. Five updates inside the group become one step on top of the
// add, so a single undo returns to that first state and a single redo goes to start 4, length 3.
TEST(VideoEditorUndo, GroupedGestureIsOneStep) {
    Document d;
    const QUuid zoom = d.timeline.addZoom(3, false);
    const ZoomSegment before = d.timeline.zoomSegments()[0];
    d.history.beginGroup();
    for (double start : {2.5, 3.0, 3.5, 4.0})
        d.timeline.updateZoom(zoom, {.startTime = start});
    d.timeline.updateZoom(zoom, {.duration = 3});
    d.history.endGroup();
    EXPECT_EQ(d.history.undoStack().size(), 2u);
    d.undo();
    EXPECT_EQ(d.timeline.zoomSegments()[0], before);
    d.redo();
    EXPECT_EQ(d.timeline.zoomSegments()[0].startTime, 4);
    EXPECT_EQ(d.timeline.zoomSegments()[0].duration, 3);

    d.history.beginGroup();
    d.history.endGroup();
    EXPECT_EQ(d.history.undoStack().size(), 2u) << "an empty gesture leaves no step";
    // A group with one edit in it ends up as that edit's plain action. Toggling is recorded as an
    // update of the zoom, which is why that kind is expected.
    d.history.beginGroup();
    d.timeline.toggleZoomEnabled(zoom);
    d.history.endGroup();
    EXPECT_TRUE(std::holds_alternative<EditorAction::UpdateZoom>(d.history.undoStack().back().value));
}

// The undo moves the trim to the redo side, so there is a step left for clear to drop. Reversing
// an action swaps its old and new values.
TEST(VideoEditorUndo, TrimUndoLeavesThePlayheadAndClearEmptiesBoth) {
    Document d;
    d.timeline.setTrimStart(secs(4), true, secs(5));
    d.undo();
    EXPECT_EQ(d.timeline.trimStart(), secs(0));
    EXPECT_TRUE(d.history.canRedo());
    d.history.clear();
    EXPECT_FALSE(d.history.canUndo());
    EXPECT_FALSE(d.history.canRedo());
    EXPECT_EQ(EditorAction(EditorAction::ToggleMute{false, true}).reversed(),
              EditorAction(EditorAction::ToggleMute{true, false}));
}

// Beside the timeline's rules the document's own: background values that are numbers, not below 0.
TEST(VideoEditorUndo, TheDocumentCheckNamesABackgroundValueThatIsNoNumber) {
    // The edit takes the bad padding as given and records it, and the check is what reports it. It
    // is read directly here because the undo wrapper expects no fault; by the time the wrapper
    // looks, the padding is back at its earlier value.
    Document d;
    EXPECT_TRUE(d.edits.applyBackground({}, std::numeric_limits<double>::quiet_NaN(), 0, 0, true));
    EXPECT_TRUE(d.edits.inconsistency().contains(QLatin1String("background value")))
        << d.edits.inconsistency().toStdString();
    EXPECT_TRUE(d.undo()) << "undoing it keeps the rules again";
}
