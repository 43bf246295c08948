#include "Features/VideoEditor/Components/TimelinePlayheadView.h"
#include "Features/VideoEditor/Components/VideoTimelineFrameStrip.h"
#include "Features/VideoEditor/Components/VideoTimelineGeometry.h"
#include "Features/VideoEditor/Components/VideoTimelineView.h"
#include "Features/VideoEditor/Components/VideoTrimHandlesView.h"
#include "Features/VideoEditor/Document/DocumentFixture.h"
#include "TimelineTimes.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A 30 s movie on a timeline 600 points wide, shown as a window of its own and driven through it.
struct Timeline {
    Opened o;
    std::unique_ptr<VideoEditorState> doc = o.open(o.movie);
    std::unique_ptr<VideoTimelineView> view;

    explicit Timeline(double duration = 30, int width = 600) {
        if (duration > 0)
            doc->setMediaFacts(seconds(duration), QSizeF(1920, 1080), {});
        view = std::make_unique<VideoTimelineView>(*doc);
        view->resize(width, view->height());
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    QWindow* window() const { return view->windowHandle(); }
    void press(QPoint p) { QTest::mousePress(window(), Qt::LeftButton, {}, p); }
    void move(QPoint p) { QTest::mouseMove(window(), p); }
    void release(QPoint p) { QTest::mouseRelease(window(), Qt::LeftButton, {}, p); }
    // A press, moves in 3-point steps and a release.
    void drag(QPoint from, QPoint to) {
        press(from);
        const int steps = std::max(1, std::abs(to.x() - from.x()) / 3);
        for (int i = 1; i <= steps; ++i)
            move(from + (to - from) * i / steps);
        release(to);
    }
    VideoTrimHandlesView& handles() const { return *view->trimHandles(); }
    QPoint startHandle() const { return handles().startHandleRect().center().toPoint(); }
    QPoint endHandle() const { return handles().endHandleRect().center().toPoint(); }
};

} // namespace

TEST(VideoTimelineGeometry, SnapsWithinTenPointsAndKeepsItemsInside) {
    using namespace VideoTimelineGeometry;
    // Playhead at 10 s of 30 s on 600 points: x = 200.
    struct Case {
        double x;
        std::optional<double> playhead;
        double duration, width, result;
    } cases[] = {{190, 10, 30, 600, 200},     {210, 10, 30, 600, 200},
                 {189.5, 10, 30, 600, 189.5}, {190, std::nullopt, 30, 600, 190},
                 {190, 10, 0, 600, 190},      {5, 10, 30, 0, 5},
                 {590, 45, 30, 600, 600}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(snappedX(c.x, c.playhead, c.duration, c.width, 10), c.result) << c.x;
    EXPECT_DOUBLE_EQ(centredEdge(300, 14, 600), 293);
    EXPECT_DOUBLE_EQ(centredEdge(600, 14, 600), 586);
    EXPECT_DOUBLE_EQ(centredEdge(0, 14, 600), 0);
    EXPECT_DOUBLE_EQ(centredEdge(5, 14, 10), 0) << "narrower than the item: at the leading edge";
}

// The timeline and the trim handles are heard as sliders whose value is their time in seconds.
TEST(VideoTimelineView, TheTimelineAndTheHandlesGiveTheirTimeAsAValue) {
    Timeline t;
    t.doc->setTrimStart(seconds(2), false);
    t.doc->setTrimEnd(seconds(20), false);
    t.doc->playback().seek(seconds(7.5));
    const auto value = [](QObject* control) -> std::pair<double, double> {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
        if (!a || a->role() != QAccessible::Slider || !a->valueInterface())
            return {-1, -1};
        return {a->valueInterface()->currentValue().toDouble(),
                a->valueInterface()->maximumValue().toDouble()};
    };
    EXPECT_EQ(value(t.view.get()), std::pair(7.5, 30.0));
    EXPECT_EQ(value(t.view->findChild<QWidget*>(QStringLiteral("trimStartHandle"))), std::pair(2.0, 30.0));
    EXPECT_EQ(value(t.view->findChild<QWidget*>(QStringLiteral("trimEndHandle"))), std::pair(20.0, 30.0));
}

TEST(VideoTimelineView, HeightFollowsTheVisibleTrackRows) {
    Timeline t;
    EXPECT_EQ(t.view->height(), 140);
    EXPECT_EQ(t.view->zoomTrack()->geometry(), QRect(0, 70, 600, 32));
    EXPECT_EQ(t.view->speedTrack()->geometry(), QRect(0, 108, 600, 32));
    t.doc->setSpeedTrackVisible(false);
    EXPECT_EQ(t.view->height(), 102);
    EXPECT_TRUE(t.view->speedTrack()->isHidden());
    t.doc->setZoomTrackVisible(false);
    EXPECT_EQ(t.view->height(), 64);
    t.doc->setSpeedTrackVisible(true);
    EXPECT_EQ(t.view->height(), 102);
    EXPECT_EQ(t.view->speedTrack()->geometry(), QRect(0, 70, 600, 32)) << "the speed row moves up";

    Opened o;
    const auto gif = o.open(o.file(QStringLiteral("loop.gif")));
    VideoTimelineView gifTimeline(*gif);
    EXPECT_EQ(gifTimeline.height(), 102) << "a GIF never shows the speed row";
}

TEST(VideoTimelineView, PressingTheStripPausesOnceAndScrubsWithinTheKeptRange) {
    Timeline t;
    t.doc->playback().play();
    QSignalSpy pauses(&t.doc->playbackState(), &VideoEditorPlaybackState::isPlayingChanged);

    t.press({300, 30});
    EXPECT_TRUE(t.doc->playbackState().isScrubbing());
    EXPECT_FALSE(t.doc->playbackState().isPlaying());
    EXPECT_EQ(t.doc->playbackState().currentTime(), MediaTime(9000, 600));
    EXPECT_EQ(t.o.player->seeks.back(), MediaTime(9000, 600));
    EXPECT_EQ(pauses.count(), 1);

    // Playing again from elsewhere: a further move of the same drag does not pause it.
    t.doc->playbackState().setPlaying(true);
    t.move({900, 30});
    EXPECT_TRUE(t.doc->playbackState().isPlaying());
    EXPECT_DOUBLE_EQ(at(t.doc->playbackState().currentTime()), 30);
    t.doc->setTrimStart(seconds(4), false);
    t.move({-50, 30});
    EXPECT_DOUBLE_EQ(at(t.doc->playbackState().currentTime()), 4) << "limited to the trim start";
    t.release({-50, 30});
    EXPECT_FALSE(t.doc->playbackState().isScrubbing());

    // The playhead line: leading edge at 299 for 10 s of 20 s on 600 points.
    Timeline twenty(20);
    twenty.doc->playback().seek(seconds(10));
    EXPECT_EQ(twenty.view->playhead()->geometry(), QRect(299, 0, 2, 64));
}

// What lies under a moving playhead repaints as one rectangle over its old and new places: two
// apart make a clip that Qt paints through its thread pool, the window waiting for it.
TEST(VideoTimelineView, AMovingPlayheadRepaintsOneRectangleUnderIt) {
    Timeline t;
    t.doc->playback().seek(seconds(10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.view->playhead()->geometry().x() == 199; }));
    struct Painted : QObject {
        std::vector<QRegion> regions;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                regions.push_back(static_cast<QPaintEvent*>(event)->region());
            return false;
        }
    } painted;
    t.view->installEventFilter(&painted);
    t.view->frameStrip()->installEventFilter(&painted);
    t.doc->playback().seek(seconds(12));
    ASSERT_TRUE(QTest::qWaitFor([&] { return painted.regions.size() >= 2; }));
    for (const QRegion& region : painted.regions) {
        EXPECT_EQ(region.rectCount(), 1);
        EXPECT_LE(region.boundingRect().left(), 200);
        EXPECT_GE(region.boundingRect().right(), 240);
    }
}

TEST(VideoTimelineView, AHandleTakesItsPressAndOnlyAMovedDragEdits) {
    Timeline t;
    t.doc->playback().seek(seconds(5));

    // A click within the grown hit area but without 10 points of movement: nothing at all.
    const QPoint end = t.endHandle();
    t.press(end + QPoint(-15, 0));
    t.move(end + QPoint(-21, 0));
    EXPECT_FALSE(t.handles().isDraggingEnd());
    t.release(end + QPoint(-21, 0));
    EXPECT_DOUBLE_EQ(at(t.doc->trimEnd()), 30);
    EXPECT_FALSE(t.doc->canUndo());
    EXPECT_FALSE(t.doc->playbackState().isScrubbing());

    // A drag of the end handle to the middle moves the trim end, not the playhead.
    QSignalSpy scrubs(&t.doc->playbackState(), &VideoEditorPlaybackState::isScrubbingChanged);
    t.press(end);
    t.move({450, 30});
    EXPECT_TRUE(t.handles().isDraggingEnd());
    t.drag({450, 30}, {300, 30});
    EXPECT_FALSE(t.handles().isDraggingEnd());
    EXPECT_DOUBLE_EQ(at(t.doc->trimEnd()), 15);
    EXPECT_DOUBLE_EQ(at(t.doc->playbackState().currentTime()), 5);
    EXPECT_EQ(scrubs.count(), 0);
}

TEST(VideoTimelineView, AHandleDragIsOneUndoStepAndSnapsToThePlayheadOfItsStart) {
    Timeline t;
    t.drag(t.startHandle(), {100, 30});
    EXPECT_DOUBLE_EQ(at(t.doc->trimStart()), 5);
    ASSERT_EQ(t.doc->timeline().trimStart(), seconds(5));
    t.doc->undo();
    EXPECT_DOUBLE_EQ(at(t.doc->trimStart()), 0) << "one undo restores the value before the drag";
    EXPECT_FALSE(t.doc->canUndo());

    // Playhead at 10 s (x = 200). The drag pushes it to 15 s, then comes back within 10 points of 200:
    // the snap target is still the playhead of the drag's start.
    t.doc->playback().seek(seconds(10));
    t.press(t.startHandle());
    t.move({60, 30});
    t.move({300, 30});
    EXPECT_DOUBLE_EQ(at(t.doc->playbackState().currentTime()), 15) << "the handle pushes the playhead";
    t.move({190, 30});
    EXPECT_EQ(t.doc->trimStart(), MediaTime(6000, 600));
    t.move({189, 30});
    EXPECT_DOUBLE_EQ(at(t.doc->trimStart()), 9.45) << "11 points away: no snap";
    // Released far outside the window: the drag still ends, clamped to the source start.
    t.move({-500, 30});
    t.release({-500, 30});
    EXPECT_FALSE(t.handles().isDraggingStart());
    EXPECT_DOUBLE_EQ(at(t.doc->trimStart()), 0);

    // A start dragged past the end stops one second before it; an end dragged to the left edge one after.
    t.doc->setTrimEnd(seconds(20), false);
    t.drag(t.startHandle(), {600, 30});
    EXPECT_DOUBLE_EQ(at(t.doc->trimStart()), 19);
    t.drag(t.endHandle(), {0, 30});
    EXPECT_DOUBLE_EQ(at(t.doc->trimEnd()), 20) << "the kept range never falls under one second";
    t.doc->setTrimStart(seconds(3), false);
    t.drag(t.endHandle(), {0, 30});
    EXPECT_DOUBLE_EQ(at(t.doc->trimEnd()), 4);
}

TEST(VideoTimelineView, AnUnknownLengthOrATinyWidthStillGivesValidPlaces) {
    // Facts that failed: placeholder, and presses on handles or strip do nothing.
    Timeline unknown(0);
    EXPECT_TRUE(unknown.view->frameStrip()->showsPlaceholder());
    EXPECT_EQ(unknown.view->playhead()->x(), -1);
    unknown.drag({3, 30}, {300, 30});
    unknown.drag({300, 30}, {500, 30});
    EXPECT_FALSE(unknown.doc->playbackState().isScrubbing());
    EXPECT_TRUE(unknown.o.player->seeks.empty());
    EXPECT_FALSE(unknown.doc->canUndo());

    // Narrower than a handle: both handles inside, every place a valid time.
    Timeline narrow(30, 10);
    for (const QRectF& r : {narrow.handles().startHandleRect(), narrow.handles().endHandleRect()}) {
        EXPECT_GE(r.left(), 0);
        EXPECT_LE(r.right(), 10);
        EXPECT_GT(r.width(), 0);
    }
    for (double x : {-5.0, 0.0, 4.0, 10.0, 40.0}) {
        const double s = at(narrow.handles().timeAtTimelineOffset(x));
        EXPECT_GE(s, 0) << x;
        EXPECT_LE(s, 30) << x;
    }
    narrow.drag({5, 30}, {40, 30});
    EXPECT_GE(at(narrow.doc->trimEnd()) - at(narrow.doc->trimStart()), 1);

    // Shorter than the one second a kept range needs: the handles cannot move, the range stays whole.
    Timeline brief(0.5);
    brief.drag(brief.startHandle(), {300, 30});
    brief.drag(brief.endHandle(), {100, 30});
    EXPECT_DOUBLE_EQ(at(brief.doc->trimStart()), 0);
    EXPECT_DOUBLE_EQ(at(brief.doc->trimEnd()), 0.5);

    // Hidden in the middle of a scrub: the scrub ends, so the playhead follows playback again.
    Timeline hidden;
    hidden.press({300, 30});
    ASSERT_TRUE(hidden.doc->playbackState().isScrubbing());
    hidden.view->hide();
    EXPECT_FALSE(hidden.doc->playbackState().isScrubbing());
}

TEST(VideoTimelineFrameStrip, ShowsThePlaceholderUnlessFramesAreReady) {
    VideoTimelineFrameStrip strip;
    QImage frame(120, 68, QImage::Format_RGB32);
    frame.fill(Qt::red);
    struct Case {
        size_t frames;
        bool loading, placeholder;
    } cases[] = {{0, false, true}, {0, true, true}, {3, true, true}, {3, false, false}};
    for (const auto& c : cases) {
        strip.setContent(std::vector<QImage>(c.frames, frame), c.loading);
        EXPECT_EQ(strip.showsPlaceholder(), c.placeholder) << c.frames << c.loading;
    }
}

// The strip alone, without a window background behind it.
QImage rendered(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

TEST(VideoTimelineFrameStrip, CellsCoverTheWidthCroppedAndFollowAResize) {
    // Green bands above and below a red middle: filling a wide cell keeps only the middle.
    QImage banded(120, 68, QImage::Format_RGB32);
    banded.fill(Qt::green);
    for (int y = 24; y < 44; ++y)
        for (int x = 0; x < 120; ++x)
            banded.setPixel(x, y, qRgb(255, 0, 0));
    VideoTimelineFrameStrip strip;
    strip.resize(600, 50);
    strip.setContent({banded}, false);
    QImage shot = rendered(strip);
    for (int x : {10, 300, 590})
        for (int y : {3, 25, 46})
            EXPECT_EQ(QColor(shot.pixel(x, y)), QColor(Qt::red)) << x << "," << y;
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0) << "the corners are cut";

    // Two frames and an undecodable one: cells of W / 3, the broken one left empty.
    QImage blue(120, 68, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    strip.setContent({banded, blue, QImage()}, false);
    shot = rendered(strip);
    EXPECT_EQ(QColor(shot.pixel(190, 25)), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(210, 25)), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(shot.pixel(500, 25)), 0);
    strip.resize(300, 50);
    shot = rendered(strip);
    EXPECT_EQ(QColor(shot.pixel(90, 25)), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(110, 25)), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(shot.pixel(250, 25)), 0);
}
