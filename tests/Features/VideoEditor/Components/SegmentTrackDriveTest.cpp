/*
 * Sends mouse, hover and key events to the zoom and speed rows of the timeline and checks the
 * segments, selection, menus and rate popover that result. Most tests build a Row, which places
 * one track low in a window 1000 points wide over a 10 s document, so 100 points are one second.
 * Events go in synchronously, but a click on an empty place acts after the double-click interval
 * and the popover may close later, so those results are waited for. Drag tests step the document's
 * own clock, which makes the number of writes predictable. Undo then shows whether a gesture
 * counted as one edit.
 */
#include "Features/VideoEditor/Components/SpeedRatePicker.h"
#include "Features/VideoEditor/Components/SpeedTimelineTrack.h"
#include "Features/VideoEditor/Components/VideoTimelineView.h"
#include "Features/VideoEditor/Components/ZoomTimelineTrack.h"
#include "SegmentTrackFixture.h"
#include "Shared/Components/ButtonKeyPress.h"
#include "Shared/Components/KeyboardFocusRing.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Here buttons is the state after the event: left while held, none on release. The event is
// handled before this returns, so a test can check the result on its next line.
void send(QWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
    QMouseEvent e(type, pos, w.mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// What the window system delivers for one click and for a double click.
void click(QWidget& w, QPointF pos) {
    send(w, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

// The second press arrives as a double-click event, not as another press. The row has therefore
// already seen one full click when it learns that this is a double click.
void doubleClick(QWidget& w, QPointF pos) {
    click(w, pos);
    send(w, QEvent::MouseButtonDblClick, pos, Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

// The moves are spread evenly and the last one lands on the end point, so the release adds no
// movement of its own. From 300 to 302 in 2 steps gives moves at 301 and 302.
void drag(QWidget& w, QPointF from, QPointF to, int steps) {
    send(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i)
        send(w, QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton);
    send(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// A move with no button held, after an enter event, so that the row knows where the pointer is
// without a press.
void hover(QWidget& w, QPointF pos) {
    QEnterEvent enter(pos, pos, w.mapToGlobal(pos));
    QApplication::sendEvent(&w, &enter);
    send(w, QEvent::MouseMove, pos, Qt::NoButton);
}

void leave(QWidget& w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&w, &e);
}

// Separators become "-", so one list comparison covers the texts, their order and the grouping.
QStringList titles(const QMenu& menu) {
    QStringList out;
    for (const QAction* a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Finds an action by object name, as its text changes with the state (Disable or Enable). It looks
// at this menu's own level, not into submenus, and returns null when nothing matches.
QAction* item(const QMenu& menu, const char* name) {
    for (QAction* a : menu.actions())
        if (a->objectName() == QLatin1String(name))
            return a;
    return nullptr;
}

// A row of either kind, 1000 points wide over a 10 s movie.
template <typename Track> struct Row {
    // Declared first because the track is built from its document and clock, and so destroyed
    // last, after the track and the window.
    TrackDocument d{10};
    QWidget window; // before the row, which goes first
    Track track{*d.doc, d.clock()};
    Row() {
        // Low in its window, so that a popover has room above.
        window.resize(1000, 400);
        // As a child, the track would be deleted by the window's destructor. It is a member
        // declared after the window, so it is destroyed first and takes itself out of the window.
        track.setParent(&window);
        track.setGeometry(0, 300, 1000, 32);
        window.show();
    }
};

} // namespace

TEST(SegmentTrackDrive, AClickWaitsForTheDoubleClickIntervalAndADoubleClickAddsNothing) {
    Row<ZoomTimelineTrack> row;
    click(row.track, {500, 16});
    EXPECT_TRUE(row.track.hasPendingClick());
    EXPECT_TRUE(row.d.doc->zoomSegments().empty()) << "not before the interval has passed";
    ASSERT_TRUE(waitUntil([&] { return !row.track.hasPendingClick(); }));
    ASSERT_EQ(row.d.doc->zoomSegments().size(), 1u);
    // The click at 500 is at 5 s, and the new zoom starts a second earlier so that the point lies
    // inside it.
    EXPECT_DOUBLE_EQ(row.d.doc->zoomSegments()[0].startTime, 4);

    // 150 is an empty place, since the zoom added above starts at 400. The count staying at one
    // shows that neither half of the double click added anything.
    doubleClick(row.track, {150, 16});
    EXPECT_FALSE(row.track.hasPendingClick()) << "the first click's action is dropped";
    EXPECT_EQ(row.d.doc->zoomSegments().size(), 1u);

    Row<SpeedTimelineTrack> speed;
    doubleClick(speed.track, {500, 16});
    EXPECT_FALSE(speed.track.hasPendingClick());
    EXPECT_TRUE(speed.d.doc->speedSegments().empty());
}

TEST(SegmentTrackDrive, DoubleClickOnAZoomOpensTheRightInspectorWithItSelected) {
    Row<ZoomTimelineTrack> row;
    const QUuid a = row.d.add(TrackKind::zoom, 2, 2), b = row.d.add(TrackKind::zoom, 6, 2);
    EXPECT_EQ(row.d.doc->selectedZoomId(), b);
    // The zooms cover 200 to 400 and 600 to 800, and adding left the second selected. 300 is
    // inside the first, so the double click has to move the selection as well as open the sidebar.
    doubleClick(row.track, {300, 16});
    EXPECT_EQ(row.d.doc->selectedZoomId(), a);
    EXPECT_TRUE(row.d.doc->isRightSidebarVisible());
    EXPECT_FALSE(row.track.hasPendingClick());
}

TEST(SegmentTrackDrive, DoubleClickOnASpeedOpensItsRatesAndChoosingKeepsThemOpen) {
    Row<SpeedTimelineTrack> row;
    const QUuid id = row.d.add(TrackKind::speed, 2, 3); // 200…500
    // Clears the selection that adding made, so that the check below shows the double click
    // selecting the block.
    row.d.deselect();
    doubleClick(row.track, {350, 16});
    EXPECT_EQ(row.d.doc->selectedSpeedId(), id);
    SpeedRatePicker* picker = row.track.ratePicker();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(row.track.ratePickerSegmentId(), id);
    // The block begins 2 points below the top of the row. The popover's last pixel row may touch
    // that line but not go under it, or it would cover the block.
    const QPoint blockTop = row.track.mapToGlobal(QPoint(350, 2));
    EXPECT_LE(picker->mapToGlobal(QPoint(0, picker->height() - 1)).y(), blockTop.y())
        << "on the block's top edge";
    EXPECT_EQ(picker->window(), &row.window) << "a panel of the window, in its accessibility tree";
    // Goes through the presets and collects the labels of those the picker marks as current, so a
    // test sees both a missing mark and a second one.
    auto current = [&] {
        QStringList out;
        for (double r : SpeedSegment::presets)
            if (picker->isCurrent(r))
                out << SpeedRatePicker::label(r);
        return out;
    };
    EXPECT_EQ(current(), QStringList{QStringLiteral("2x")});

    // Buttons are looked up by rate, not by index: this is the 4x button.
    QTest::mouseClick(picker->button(4), Qt::LeftButton);
    EXPECT_EQ(row.d.doc->speedSegments()[0].rate, 4);
    EXPECT_TRUE(picker->isVisible()) << "a choice leaves the popover open";
    EXPECT_EQ(current(), QStringList{QStringLiteral("4x")});
    // The rate changes behind the open popover, whose mark has to follow the document and not just
    // its own clicks.
    row.d.doc->updateSpeed(id, 1.5, std::nullopt, std::nullopt);
    EXPECT_TRUE(current().isEmpty()) << "no preset is 1.5x";

    // Its segment deleted, the popover closes.
    row.d.doc->removeSpeed(id);
    EXPECT_TRUE(waitUntil([&] { return !row.track.ratePicker(); }));
    EXPECT_FALSE(row.track.ratePickerSegmentId());
}

// Return on the selected block opens its rates with the current one focused and checked; the
// arrows walk them, Return and Space choose (the picker stays), a press elsewhere or Escape closes
// it, and Escape gives the keyboard back to the row.
TEST(SegmentTrackDrive, TheRatePickerWorksFromTheKeyboard) {
    Row<SpeedTimelineTrack> row;
    const QUuid id = row.d.add(TrackKind::speed, 2, 3);
    // What the editor's window has: the ring round the focused control, Return pressing a button.
    auto* ring = new KeyboardFocusRing(&row.window);
    new ButtonKeyPress(&row.window);
    // focusWidget() reports the focus of the active window, so without this the focus checks below
    // would have nothing to go by.
    QApplication::setActiveWindow(&row.window);
    row.track.setFocus();
    QTest::keyClick(&row.track, Qt::Key_Return);
    SpeedRatePicker* picker = row.track.ratePicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), picker->button(2));
    EXPECT_TRUE(picker->button(2)->isChecked());
    EXPECT_FALSE(picker->button(4)->isChecked());
    // Looks up the focus widget again for each key, so a key goes to whichever button the one
    // before it moved to.
    const auto press = [&](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), picker->button(4));
    press(Qt::Key_Return);
    // Waited for, whereas the Space press further down is checked at once.
    EXPECT_TRUE(waitUntil([&] { return row.d.doc->speedSegments()[0].rate == 4; }));
    EXPECT_TRUE(picker->button(4)->isChecked());
    EXPECT_FALSE(picker->button(2)->isChecked());
    // Two steps up from 4x lead past 2x to 1x.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Space);
    EXPECT_EQ(row.d.doc->speedSegments()[0].rate, 1);
    EXPECT_TRUE(picker->button(1)->isChecked()) << "a press on the current rate keeps it checked";
    press(Qt::Key_Space);
    EXPECT_TRUE(picker->button(1)->isChecked());
    // From 1x the three presses pass 0.5x and 0.25x and then wrap round to 8x.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), picker->button(8)) << "round from the first to the last";
    // The window's ring goes round the focused rate, above the picker.
    ASSERT_TRUE(waitUntil([&] { return ring->target() == picker->button(8); }));
    // The ring's geometry is in the window's coordinates, so the button's rectangle is mapped
    // there before the two are compared.
    const QRect eight(picker->button(8)->mapTo(&row.window, QPoint()), picker->button(8)->size());
    EXPECT_TRUE(ring->isVisible() && ring->geometry().contains(eight));
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !row.track.ratePicker(); }));
    EXPECT_EQ(QApplication::focusWidget(), &row.track);
    EXPECT_EQ(row.d.doc->selectedSpeedId(), id);

    QTest::keyClick(&row.track, Qt::Key_Return);
    ASSERT_TRUE(row.track.ratePicker());
    click(row.track, {800, 16}); // elsewhere
    EXPECT_TRUE(waitUntil([&] { return !row.track.ratePicker(); }));
}

TEST(SegmentTrackDrive, RemoveAllZoomsIsUndoneInOneStep) {
    Row<ZoomTimelineTrack> row;
    for (double s : {1.0, 4.0, 2.0, 7.0})
        row.d.add(TrackKind::zoom, s, 1.5);
    // A copy of the whole list: the undo has to restore every segment with its values, not just
    // the number of them.
    const auto zooms = row.d.doc->zoomSegments();
    std::unique_ptr<QMenu> menu(row.track.makeContextMenu());
    item(*menu, "removeAll")->trigger();
    EXPECT_TRUE(row.d.doc->zoomSegments().empty());
    EXPECT_FALSE(row.d.doc->selectedZoomId());
    row.d.doc->undo();
    EXPECT_EQ(row.d.doc->zoomSegments(), zooms);
}

TEST(SegmentTrackDrive, MenusOfferTheirItemsForTheSelectionAndAddWhereThePointerWas) {
    Row<ZoomTimelineTrack> zoom;
    using namespace Qt::Literals::StringLiterals;
    std::unique_ptr<QMenu> menu(zoom.track.makeContextMenu());
    EXPECT_EQ(titles(*menu), QStringList{u"Add Zoom at Playhead"_s});
    zoom.d.doc->playback().seek(MediaTime::fromSeconds(6));
    // Triggers the action without showing the menu. The playhead is at 6 s, and the zoom starts a
    // second earlier, at 5.
    item(*menu, "add")->trigger();
    ASSERT_EQ(zoom.d.doc->zoomSegments().size(), 1u);
    EXPECT_DOUBLE_EQ(zoom.d.doc->zoomSegments()[0].startTime, 5) << "at the playhead";

    hover(zoom.track, {200, 16});
    // The position is taken when the menu is made. The pointer leaves before the item is
    // triggered, and the zoom must still go to 2 s, which makes its start 1.
    menu.reset(zoom.track.makeContextMenu());
    leave(zoom.track); // the menu takes the pointer
    EXPECT_EQ(titles(*menu), (QStringList{u"Add Zoom Here"_s, u"-"_s, u"Disable Zoom"_s, u"Delete Zoom"_s,
                                          u"-"_s, u"Remove All Zooms"_s}));
    EXPECT_TRUE(item(*menu, "delete")->property("destructive").toBool());
    item(*menu, "add")->trigger();
    // The list is in the order of adding, not of time: index 1 is the newer zoom although it
    // starts at 1 and the other at 5.
    ASSERT_EQ(zoom.d.doc->zoomSegments().size(), 2u);
    EXPECT_DOUBLE_EQ(zoom.d.doc->zoomSegments()[1].startTime, 1) << "where the pointer was";
    menu.reset(zoom.track.makeContextMenu());
    item(*menu, "toggle")->trigger();
    EXPECT_FALSE(zoom.d.doc->zoomSegments()[1].isEnabled);
    // Made anew, because the toggle's text is set from the segment's state when the menu is built.
    menu.reset(zoom.track.makeContextMenu());
    EXPECT_EQ(item(*menu, "toggle")->text(), u"Enable Zoom"_s);
    item(*menu, "delete")->trigger();
    EXPECT_EQ(zoom.d.doc->zoomSegments().size(), 1u);

    Row<SpeedTimelineTrack> speed;
    const QUuid a = speed.d.add(TrackKind::speed, 2, 2);
    speed.d.doc->toggleSpeedEnabled(a);
    // Covers 1.5 to 4.5 s, right over the disabled one at 2 to 4 s. This sets up the refusal
    // below: the middle of the first, 3 s, is inside this enabled one.
    const QUuid b = speed.d.add(TrackKind::speed, 1.5, 3); // a disabled segment holds no room
    speed.d.doc->selectSpeed(a);
    menu.reset(speed.track.makeContextMenu());
    EXPECT_EQ(titles(*menu), (QStringList{u"Add Speed at Playhead"_s, u"-"_s, u"Speed"_s, u"Enable Speed"_s,
                                          u"Delete Speed"_s, u"-"_s, u"Remove All Speeds"_s}));
    // The submenu is found inside the menu and goes with it, so the pointer is good until the menu
    // is reset.
    const QMenu* rates = menu->findChild<QMenu*>(QStringLiteral("rates"));
    ASSERT_TRUE(rates);
    EXPECT_EQ(titles(*rates), (QStringList{u"0.25x"_s, u"0.5x"_s, u"1x"_s, u"2x"_s, u"4x"_s, u"8x"_s}));
    item(*menu, "toggle")->trigger();
    EXPECT_FALSE(speed.d.doc->speedSegments()[0].isEnabled) << "its middle inside an enabled one: refused";
    // A disabled segment can still be given a rate; being refused the toggle doesn't lock it.
    rates->actions()[0]->trigger();
    EXPECT_EQ(speed.d.doc->speedSegments()[0].rate, 0.25);
    item(*menu, "removeAll")->trigger();
    EXPECT_TRUE(speed.d.doc->speedSegments().empty());
    speed.d.doc->undo();
    EXPECT_EQ(speed.d.doc->speedSegments().size(), 2u) << "one step brings both back";
    // The pointer is declared before the speed row, so at the end of the test the menu would
    // outlive the row it was made from.
    menu.reset(); // before its row
    (void)b;
}

TEST(SegmentTrackDrive, DraggingABlockMovesItAsOneUndoStepAndAShortMoveIsAClick) {
    Row<ZoomTimelineTrack> row;
    const QUuid id = row.d.add(TrackKind::zoom, 2, 2); // 200…400
    // Counts change signals to measure how often the drag writes to the document, apart from where
    // the block ends up.
    int writes = 0;
    QObject::connect(row.d.doc.get(), &VideoEditorState::zoomSegmentsChanged, [&] { ++writes; });
    send(row.track, QEvent::MouseButtonPress, {300, 16}, Qt::LeftButton);
    for (int i = 1; i <= 10; ++i) {
        // The test moves the clock by 10 ms a move. The first write comes at 0.01, the next at
        // 0.05 and 0.09, as 30 ms after a write is still under 1/30 s; the release makes the
        // fourth.
        row.d.now += 0.01;
        send(row.track, QEvent::MouseMove, {300.0 + 10 * i, 16}, Qt::LeftButton);
    }
    send(row.track, QEvent::MouseButtonRelease, {400, 16}, Qt::NoButton);
    EXPECT_DOUBLE_EQ(row.d.span(id)->startTime, 3);
    EXPECT_EQ(writes, 4) << "the first move, two more at least 1/30 s apart, and the release";
    EXPECT_FALSE(row.track.hasPendingClick()) << "a drag is no click";
    row.d.doc->undo();
    EXPECT_DOUBLE_EQ(row.d.span(id)->startTime, 2);

    drag(row.track, {300, 16}, {302, 16}, 2);
    EXPECT_TRUE(row.track.hasPendingClick()) << "under 3 points the press is a click";
    EXPECT_DOUBLE_EQ(row.d.span(id)->startTime, 2);
}

// The keys of a focused row, on either kind: the arrows move the selected block (a frame, with
// Shift a second) as one undo step a key, Up and Down walk the blocks in time order, Delete
// removes the selected one, Return adds at the playhead when none is selected; without a
// selection the arrows move the playhead.
TEST(SegmentTrackDrive, KeysOfAFocusedRowMoveSelectDeleteAndAdd) {
    for (TrackKind kind : {TrackKind::zoom, TrackKind::speed}) {
        SCOPED_TRACE(kindName(kind));
        TrackDocument d{20};
        std::unique_ptr<SegmentTimelineTrack> track;
        if (kind == TrackKind::zoom)
            track = std::make_unique<ZoomTimelineTrack>(*d.doc, d.clock());
        else
            track = std::make_unique<SpeedTimelineTrack>(*d.doc, d.clock());
        track->setGeometry(0, 300, 1000, 32);
        // Added in reverse order of time, so walking with Up and Down can't pass by following the
        // order of adding. The early one comes last and is therefore selected.
        const QUuid late = d.add(kind, 12, 3), early = d.add(kind, 2, 3);
        const auto start = [&](const QUuid& id) { return d.span(id)->startTime; };
        const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(track.get(), Qt::Key(key), modifiers);
        };
        ASSERT_EQ(track->selectedBlockId(), early);
        press(Qt::Key_Right);
        EXPECT_NEAR(start(early), 2 + 1.0 / 30, 1e-9);
        press(Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_NEAR(start(early), 1 + 1.0 / 30, 1e-9);
        // Takes back the one-second step and leaves the single frame before it, so the two keys
        // weren't merged into one edit.
        d.doc->undo();
        EXPECT_NEAR(start(early), 2 + 1.0 / 30, 1e-9) << "one undo step a key";
        EXPECT_DOUBLE_EQ(start(late), 12);

        press(Qt::Key_Down);
        EXPECT_EQ(track->selectedBlockId(), late);
        press(Qt::Key_Down);
        EXPECT_EQ(track->selectedBlockId(), late) << "the last block stays selected";
        press(Qt::Key_Up);
        EXPECT_EQ(track->selectedBlockId(), early);
        press(Qt::Key_Delete);
        EXPECT_FALSE(d.span(early));
        EXPECT_TRUE(d.span(late));

        d.deselect();
        // With the selection cleared, the same key goes to the playhead: it moves from 0 to 1 s
        // while the remaining block stays at 12.
        press(Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_NEAR(d.doc->playbackState().currentTime().seconds().value_or(0), 1, 1e-6);
        EXPECT_DOUBLE_EQ(start(late), 12) << "no block moves without a selection";
        press(Qt::Key_Return);
        // One of the two lists is empty whichever kind is tested, so the sum counts the late block
        // and the new one for either row.
        EXPECT_EQ(d.doc->zoomSegments().size() + d.doc->speedSegments().size(), 2u)
            << "Return adds a block at the playhead";
    }
}

TEST(SegmentTrackDrive, UnknownLengthShowsNothingAndTakesNoClick) {
    // A length of zero stands for a movie whose length isn't known, so no point on the row has a
    // time.
    TrackDocument d(0);
    ZoomTimelineTrack track(*d.doc, d.clock());
    track.resize(1000, 32);
    track.show();
    click(track, {500, 16});
    // The wait runs only if a click is pending, and gives its timer the chance to fire. The check
    // after it then sees the outcome of the click, not the moment before.
    EXPECT_FALSE(track.hasPendingClick() && waitUntil([&] { return !track.hasPendingClick(); }) &&
                 !d.doc->zoomSegments().empty());
    EXPECT_TRUE(d.doc->zoomSegments().empty());
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(500, 16), track.mapToGlobal(QPoint(500, 16)));
    QApplication::sendEvent(&track, &menu);
    EXPECT_FALSE(track.findChild<QMenu*>()) << "no menu";
}

TEST(SegmentTrackDrive, TheTimelineHoldsBothRowsAtItsWidthAndHidingOneEndsItsDrag) {
    TrackDocument d(10);
    VideoTimelineView view(*d.doc);
    view.resize(600, 140);
    view.show();
    auto* zoom = qobject_cast<ZoomTimelineTrack*>(view.zoomTrack());
    auto* speed = qobject_cast<SpeedTimelineTrack*>(view.speedTrack());
    ASSERT_TRUE(zoom && speed);
    EXPECT_EQ(zoom->core().timelineWidth(), 600);
    EXPECT_EQ(speed->core().timelineWidth(), 600);

    // At 600 points for 10 s, a second is 60 points, so the drag below from 180 to 240 moves the
    // block by one second.
    const QUuid id = d.add(TrackKind::zoom, 2, 2); // 120…240
    send(*zoom, QEvent::MouseButtonPress, {180, 16}, Qt::LeftButton);
    send(*zoom, QEvent::MouseMove, {240, 16}, Qt::LeftButton);
    // Hides the row in the middle of the drag, with no release sent. The drag has to end by itself
    // and keep the start it had reached, 3 s.
    d.doc->setZoomTrackVisible(false);
    EXPECT_EQ(zoom->core().dragMode(), SegmentTrackCore::DragMode::none);
    EXPECT_DOUBLE_EQ(d.span(id)->startTime, 3);
    d.doc->undo();
    EXPECT_DOUBLE_EQ(d.span(id)->startTime, 2) << "the cut drag is one undo step";
}
