/*
 * Runs the area capture flows of the view model against a fake screen backend, from opening the
 * overlay to the exported image. Most tests start a flow, wait for the overlay, play the user's
 * part by calling the selection's window callbacks, and then wait for a published result. Colours
 * tell which display a pixel came from, and log lines tell which road the capture took. Scrolling,
 * recording and inline annotation are replaced by small fakes that keep the completion callback,
 * so a test decides when such a session ends. Selection rectangles are in the y-up global space,
 * while image rows count from the top.
 */
#include "ViewModelFixture.h"

#include "Features/Capture/InlineAreaAnnotateCoordinating.h"
#include "Features/Capture/RecordingCoordinating.h"
#include "Features/Capture/ScrollingCaptureCoordinating.h"
#include "Services/Capture/FrozenAreaCaptureSession.h"
#include "Shared/Localization/Texts/ScrollingCapture.h"

#include "support/WaitUntil.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Display 1 (primary, 320 × 200): left half green, right half yellow. Display 2 (160 × 120) to its
// right at the top, blue; in the y-up global space it spans (320, 80) to (480, 200).
void twoDisplays(ViewModelFixture& f) {
    // Starts all green, and the loop repaints columns 160 to 319 yellow. A crop across x = 160
    // therefore shows by its colours whether it was cut at the right offset.
    auto one = FakeScreenCaptureBackend::makeDisplay(1, {0, 0}, {320, 200}, 1, Qt::green, true);
    for (int y = 0; y < one.image.height(); ++y)
        for (int x = one.image.width() / 2; x < one.image.width(); ++x)
            one.image.setPixelColor(x, y, Qt::yellow);
    f.backend.setDisplays({one, FakeScreenCaptureBackend::makeDisplay(2, {320, 0}, {160, 120}, 1, Qt::blue)});
}

// The setting is read when a selection starts, so tests set it before startAreaCapture().
void setFreeze(ViewModelFixture& f, bool on) {
    f.defaults.set(QStringLiteral("screenshot.freezeArea"), on);
}

// The overlay opens asynchronously because stills may have to be taken first, so this polls and
// returns false if it does not appear in time.
bool presenting(ViewModelFixture& f) {
    return waitUntil([&] { return f.selection->isPresenting(); });
}

// Two displays, freezing on, a region selection open over the display under the pointer.
bool openFrozenRegionSelection(ViewModelFixture& f) {
    twoDisplays(f);
    setFreeze(f, true);
    f.viewModel->startAreaCapture(AreaSelectionInteractionMode::manualRegion);
    return presenting(f);
}

// Gives a null image unless the folder holds exactly one file. The size and pixel checks of the
// callers thus also fail on a missing or a doubled export.
QImage onlyExport(ViewModelFixture& f) {
    const QStringList files = f.files(f.exportFolder());
    return files.size() == 1 ? QImage(QDir(f.exportFolder()).filePath(files[0])) : QImage();
}

// Waits for both a published result and the end of capturing, so that checks made afterwards do
// not run in the middle of a capture. It is true for failures and cancels too.
bool finished(ViewModelFixture& f) {
    return waitUntil([&] { return f.viewModel->lastCaptureResult() && !f.viewModel->isCapturing(); });
}

// Records the request and does nothing else: the flow stays open until a test calls onComplete
// with the result the overlay would have given.
class FakeInlineAnnotate : public InlineAreaAnnotateCoordinating {
public:
    std::vector<InlineAreaAnnotateRequest> requests;
    std::function<void(CaptureResult)> onComplete;
    void start(InlineAreaAnnotateRequest request, std::function<void(CaptureResult)> done) override {
        requests.push_back(std::move(request));
        onComplete = std::move(done);
    }
};

// beginSession() does not raise active, so a test that needs a running session sets the flag by
// hand. cancel() lowers it again and counts the call.
class FakeScrolling : public ScrollingCaptureCoordinating {
public:
    bool active = false;
    int cancels = 0;
    std::vector<QRectF> sessions;
    std::function<void()> ended;
    bool isActive() const override { return active; }
    void cancel() override { ++cancels, active = false; }
    void beginSession(QRectF rect, ImageFormat, std::shared_ptr<ShareableContentLoad>,
                      std::function<void()> onSessionEnded) override {
        sessions.push_back(rect);
        ended = std::move(onSessionEnded);
    }
};

// Keeps the toolbars it was asked to show and serves lastArea as the remembered rectangle. It
// reports itself as inactive and idle throughout, so a flow is not turned away because a recording
// is running.
class FakeRecording : public RecordingCoordinating {
public:
    std::optional<QRectF> lastArea;
    std::vector<std::pair<QRectF, RecordingCaptureMode>> toolbars;
    std::function<void()> ended;
    bool isActive() const override { return false; }
    std::optional<QRectF> loadLastAreaRect() const override { return lastArea; }
    void showToolbar(QRectF rect, RecordingCaptureMode mode, std::optional<WindowCaptureTarget>,
                     std::function<void()> onSessionEnded) override {
        toolbars.emplace_back(rect, mode);
        ended = std::move(onSessionEnded);
    }
    void stopFromStatusItem() override {}
    void togglePenFromShortcut() override {}
    void restartFromShortcut() override {}
    void deleteFromShortcut() override {}
    RecordingState recorderState() const override { return RecordingState::idle; }
    int elapsedSeconds() const override { return 0; }
    void togglePause() override {}
    void addRuntimeExcludedWindow(quint32) override {}
    void removeRuntimeExcludedWindow(quint32) override {}
};

} // namespace

// The frozen road: only the display under the pointer is frozen before the overlay opens; a
// rectangle on it is cut from that still, stored as the last area, announced once and sounded.
TEST(AreaCaptureFlow, FrozenSelectionCropsTheStillOfTheDisplayUnderThePointer) {
    ViewModelFixture f;
    twoDisplays(f);
    setFreeze(f, true);
    QSignalSpy announced(f.manager.get(), &ScreenCaptureManager::captureCompleted);
    f.viewModel->startAreaCapture(AreaSelectionInteractionMode::manualRegion);
    ASSERT_TRUE(presenting(f));
    // Display 2 has no still at this point, although the overlay is already open.
    EXPECT_EQ(f.selection->selectionBackdrops().keys(), QList<quint32>{1});
    EXPECT_TRUE(f.logger.contains("Frozen area snapshot prepared"));
    // A second start while the overlay is open is refused with a log line, and the first selection
    // stays usable.
    f.viewModel->startAreaCapture(AreaSelectionInteractionMode::manualRegion);
    EXPECT_TRUE(f.logger.contains("captureArea blocked: already active"));

    // y-up 140..180 is rows 20..60 of the display; x 150..170 crosses its halves.
    f.selection->areaSelectionWindowDidSelectRect(f.selection->window(1), QRectF(150, 140, 20, 40));
    // The selection counts as over as soon as the rectangle is delivered, before the crop and the
    // export have finished.
    EXPECT_FALSE(f.viewModel->isAreaSelectionActive());
    ASSERT_TRUE(finished(f));
    ASSERT_TRUE(f.viewModel->lastCaptureResult()->isSuccess());
    const QImage image = onlyExport(f);
    ASSERT_EQ(image.size(), QSize(20, 40));
    // The crop starts at x = 150, so column 5 is display column 155 in the green half and column
    // 15 is 165 in the yellow half.
    EXPECT_EQ(image.pixelColor(5, 20), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(15, 20), QColor(Qt::yellow));
    // The remembered area keeps the global y-up rectangle as selected, not the pixel rows of the
    // crop.
    EXPECT_EQ(ScreenshotLastAreaStore::load(f.defaults, f.manager->screens()), QRectF(150, 140, 20, 40));
    // The announcement and the history row may arrive after the result, so they are waited for
    // together.
    EXPECT_TRUE(waitUntil([&] { return announced.size() == 1 && f.historyRows.size() == 1; }));
    EXPECT_EQ(f.sounds, 1);
    EXPECT_EQ(f.logger.entries("Frozen area crop completed").front().context->value("mode"), "single");

    // Repeat area takes the same rectangle without an overlay.
    QCoro::waitFor(f.viewModel->runRepeatAreaCapture());
    EXPECT_EQ(f.logger.entries("Repeat area capture started").front().context->value("rect"), "20x40");
}

// A rectangle across the seam freezes the second display first and is cut from both stills.
TEST(AreaCaptureFlow, FrozenSelectionAcrossDisplaysGathersTheMissingDisplay) {
    ViewModelFixture f;
    ASSERT_TRUE(openFrozenRegionSelection(f));
    // The rectangle spans x 300 to 340 and the seam is at 320, so each display supplies 20
    // columns. Column 10 of the image is x = 310 on display 1 (yellow), and column 30 is x = 330
    // on display 2 (blue).
    f.selection->areaSelectionWindowDidSelectRect(f.selection->window(1), QRectF(300, 100, 40, 50));
    ASSERT_TRUE(finished(f));
    ASSERT_TRUE(f.viewModel->lastCaptureResult()->isSuccess());
    const QImage image = onlyExport(f);
    ASSERT_EQ(image.size(), QSize(40, 50));
    EXPECT_EQ(image.pixelColor(10, 25), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(30, 25), QColor(Qt::blue));
    EXPECT_EQ(
        f.logger.entries("Cross-display frozen snapshots ensured").front().context->value("displayCount"),
        "2");
    // The mode tells the two roads apart: "single" for a crop from one still, "composite" for one
    // joined from several.
    EXPECT_EQ(f.logger.entries("Frozen area crop completed").front().context->value("mode"), "composite");
}

// Neither the fast grab nor the engine can freeze the second display: the whole capture fails.
TEST(AreaCaptureFlow, CrossDisplayGatherFailsWhenADisplayCannotBeFrozen) {
    ViewModelFixture f;
    ASSERT_TRUE(openFrozenRegionSelection(f));
    // Set after the overlay has opened, so the still of display 1 already exists and just the
    // gathering of display 2 can fail.
    f.backend.setFailingDisplays({2});
    f.selection->areaSelectionWindowDidSelectRect(f.selection->window(1), QRectF(300, 100, 40, 50));
    ASSERT_TRUE(finished(f));
    EXPECT_FALSE(f.viewModel->lastCaptureResult()->isSuccess());
    EXPECT_FALSE(f.logger.entriesWithPrefix("Frozen area crop failed: ").empty());
    // The half that display 1 could have supplied is not exported as a partial image.
    EXPECT_TRUE(f.files(f.exportFolder()).isEmpty());
    EXPECT_EQ(f.sounds, 0);
}

TEST(AreaCaptureFlow, CancelledFrozenSelectionLeavesACancelledFailure) {
    ViewModelFixture f;
    setFreeze(f, true);
    // Stands for an ordinary window of the application: it has to disappear while the overlay is
    // up and come back when the selection is cancelled.
    QWidget own;
    own.show();
    f.viewModel->startAreaCapture(AreaSelectionInteractionMode::applicationWindow);
    ASSERT_TRUE(presenting(f));
    EXPECT_FALSE(own.isVisible());
    f.selection->cancelSelection();
    // Read without waiting, because a cancel publishes its result before cancelSelection()
    // returns.
    ASSERT_TRUE(f.viewModel->lastCaptureResult());
    EXPECT_EQ(f.viewModel->lastCaptureResult()->error()->kind(), CaptureError::Kind::cancelled);
    EXPECT_TRUE(f.logger.contains("Area capture cancelled by user"));
    EXPECT_FALSE(f.viewModel->isAreaSelectionActive());
    EXPECT_TRUE(own.isVisible());
}

// On-demand freezing of the second display: frozen once, a late result of an ended session is
// dropped, and a display that cannot be frozen selects live and is captured live.
TEST(AreaCaptureFlow, LazyFrozenDisplays) {
    {
        SCOPED_TRACE("frozen on request, once");
        ViewModelFixture f;
        ASSERT_TRUE(openFrozenRegionSelection(f));
        // Plays the overlay window of display 2 asking for its still. The freeze runs
        // asynchronously, hence the wait for the backdrop.
        f.selection->areaSelectionWindowDidRequestDisplayActivation(f.selection->window(2));
        ASSERT_TRUE(waitUntil([&] { return f.selection->selectionBackdrops().contains(2); }));
        const auto prepared = f.logger.entries("Lazy frozen display snapshot prepared");
        ASSERT_EQ(prepared.size(), 1u);
        EXPECT_EQ(prepared.front().context->value("mode"), "coregraphics-hidden-overlay");
        EXPECT_EQ(prepared.front().context->value("target_ms"), "50");
        // The rectangle lies wholly on display 2, which covers x 320 to 480 and y 80 to 200, so
        // the crop needs that display's still alone.
        f.selection->areaSelectionWindowDidSelectRect(f.selection->window(2), QRectF(400, 150, 10, 10));
        ASSERT_TRUE(finished(f));
        EXPECT_EQ(onlyExport(f).pixelColor(5, 5), QColor(Qt::blue));
        // Still one entry after the selection: the capture used the still made on request and did
        // not freeze the display again.
        EXPECT_TRUE(f.logger.entries("Lazy frozen display snapshot prepared").size() == 1);
    }
    {
        SCOPED_TRACE("late result of an ended session");
        ViewModelFixture f;
        ASSERT_TRUE(openFrozenRegionSelection(f));
        f.selection->areaSelectionWindowDidRequestDisplayActivation(f.selection->window(2));
        f.selection->cancelSelection(); // before the request's task has run
        f.viewModel->startAreaCapture(AreaSelectionInteractionMode::manualRegion);
        // The line is logged once for each of the two sessions, so the second count shows that the
        // new session has its own still. A late result of the first session would now land in a
        // live overlay.
        ASSERT_TRUE(waitUntil([&] { return f.logger.entries("Frozen area snapshot prepared").size() == 2; }));
        // An absence cannot be waited for, so the stale task gets a little time to do its damage
        // before the checks.
        QTest::qWait(100);
        EXPECT_FALSE(f.selection->selectionBackdrops().contains(2));
        EXPECT_FALSE(f.logger.contains("Lazy frozen display snapshot prepared"));
        EXPECT_TRUE(f.logger.entriesWithPrefix("Lazy frozen display snapshot failed").empty());
    }
    {
        SCOPED_TRACE("failed freeze falls back to live");
        ViewModelFixture f;
        ASSERT_TRUE(openFrozenRegionSelection(f));
        f.backend.setFailingDisplays({2});
        f.selection->areaSelectionWindowDidRequestDisplayActivation(f.selection->window(2));
        // The failure does not end the selection. The display is put on a list of those that are
        // shown and captured live.
        ASSERT_TRUE(waitUntil([&] { return f.selection->liveFallbackDisplayIDs().contains(2); }));
        EXPECT_EQ(f.logger.entriesWithPrefix("Lazy frozen display snapshot failed; enabled live fallback")
                      .front()
                      .context->value("displayID"),
                  "2");
        // The backend recovers before the selection, so the live capture can succeed where the
        // freeze failed.
        f.backend.setFailingDisplays({});
        f.selection->areaSelectionWindowDidSelectRect(f.selection->window(2), QRectF(400, 150, 10, 10));
        ASSERT_TRUE(finished(f));
        EXPECT_TRUE(f.logger.contains("Using live area capture fallback after lazy snapshot failure"));
        ASSERT_TRUE(f.viewModel->lastCaptureResult()->isSuccess());
        EXPECT_EQ(onlyExport(f).pixelColor(5, 5), QColor(Qt::blue));
    }
}

// A single-display rectangle on a display that was never frozen and never failed.
TEST(AreaCaptureFlow, RectangleOnANeverFrozenDisplayFails) {
    ViewModelFixture f;
    ASSERT_TRUE(openFrozenRegionSelection(f));
    // No activation was requested for display 2, so it has neither a still nor an entry among the
    // live fallbacks. Unlike a rectangle across the seam, one on a single display does not make
    // the flow freeze it at this point.
    f.selection->areaSelectionWindowDidSelectRect(f.selection->window(2), QRectF(400, 150, 10, 10));
    ASSERT_TRUE(finished(f));
    EXPECT_EQ(f.viewModel->lastCaptureResult()->error()->payload(),
              CaptureErrorText::selectionOutsideDisplayBounds());
    EXPECT_TRUE(f.logger.contains("Area selection completed without a frozen snapshot"));
}

// The live road: the rectangle is cut from the stills taken at mouse-up, or captured anew when
// the cursor is to be shown.
TEST(AreaCaptureFlow, LiveSelectionCutsTheMouseUpSnapshots) {
    for (const bool cursor : {false, true}) {
        SCOPED_TRACE(cursor ? "cursor shown" : "no cursor");
        // A new fixture per pass keeps the logs, exports and settings of the first pass out of the
        // second.
        ViewModelFixture f;
        twoDisplays(f);
        f.defaults.set(QStringLiteral("screenshot.showCursor"), cursor);
        f.viewModel->startAreaCapture(AreaSelectionInteractionMode::manualRegion);
        ASSERT_TRUE(presenting(f));
        // With freezing left unset the overlay opens without stills, so the pixels have to come
        // from a later moment.
        EXPECT_TRUE(f.selection->selectionBackdrops().isEmpty());
        f.selection->areaSelectionWindowDidSelectRect(f.selection->window(1), QRectF(300, 100, 40, 50));
        ASSERT_TRUE(finished(f));
        EXPECT_FALSE(f.selection->isPresenting());
        EXPECT_FALSE(f.viewModel->isAreaSelectionActive());
        ASSERT_TRUE(f.viewModel->lastCaptureResult()->isSuccess());
        const QImage image = onlyExport(f);
        ASSERT_EQ(image.size(), QSize(40, 50));
        EXPECT_EQ(image.pixelColor(10, 25), QColor(Qt::yellow));
        EXPECT_EQ(image.pixelColor(30, 25), QColor(Qt::blue));
        // The log lines separate the two roads, since both deliver the same image here: fast
        // snapshots without the cursor, a new capture with it.
        EXPECT_EQ(f.logger.contains("Mouse-up fast snapshots grabbed"), !cursor);
        EXPECT_EQ(f.logger.contains("Area captured from mouse-up fast snapshot"), !cursor);
        EXPECT_EQ(f.logger.contains("Area captured live"), cursor);
        // These entries exist on the fast road alone, and front() on an empty list is not allowed.
        if (!cursor) {
            EXPECT_EQ(f.logger.entries("Area captured from mouse-up fast snapshot")
                          .front()
                          .context->value("spanMultiple"),
                      "true");
        }
    }
}

// All or nothing: any option the direct grab refuses, or one display it cannot grab, leaves no
// snapshot at all; otherwise one per display in the given order.
TEST(AreaCaptureFlow, MouseUpGatherRule) {
    // expected holds the display ids of the snapshots in order, and asked is how often the grab
    // may be called. Zero means the options were refused before any display was tried.
    struct Case {
        const char* name;
        bool cursor, icons, widgets;
        QSet<quint32> failing;
        QList<quint32> expected;
        int asked;
    };
    // In the last case display 2 is grabbed first and succeeds, then display 1 fails. Two grabs
    // were asked for, and yet the result is empty because the first one is thrown away.
    const Case cases[] = {
        {"all grabbed", false, false, false, {}, {2, 1}, 2},
        {"cursor shown", true, false, false, {}, {}, 0},
        {"icons hidden", false, true, false, {}, {}, 0},
        {"widgets hidden", false, false, true, {}, {}, 0},
        {"one display missing", false, false, false, {1}, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLogger logger;
        int asked = 0;
        // Takes the grab as a function, so the rule is tested without a screen. The ids are passed
        // as 2, 1 to show that the given order is kept and not sorted.
        const auto snapshots = ScreenCaptureViewModel::gatherLiveMouseUpSnapshots(
            {2, 1}, c.cursor, c.icons, c.widgets,
            [&](quint32 id, bool, bool, bool) -> std::optional<FrozenDisplaySnapshot> {
                ++asked;
                if (c.failing.contains(id))
                    return std::nullopt;
                return FrozenDisplaySnapshot{id, QRectF(0, 0, 10, 10), 1, std::nullopt,
                                             QImage(10, 10, QImage::Format_RGB32)};
            });
        QList<quint32> ids;
        for (const auto& s : snapshots)
            ids << s.displayID;
        EXPECT_EQ(ids, c.expected);
        EXPECT_EQ(asked, c.asked);
        // The fallback line belongs to a failed grab. Options that rule the grab out beforehand do
        // not log it.
        EXPECT_EQ(logger.contains("Mouse-up fast snapshot unavailable; falling back to captureArea"),
                  !c.failing.isEmpty());
    }
}

// The in-place road over a stand-in overlay: every display frozen, the display under the pointer
// primary, the overlay's ending published and our windows back.
TEST(AreaCaptureFlow, InlineAreaAnnotateHandsTheFrozenScreenToTheOverlay) {
    // The view model is given plain pointers to both fakes, so they are declared before the
    // fixture and outlive it.
    FakeInlineAnnotate overlay;
    FakeScrolling scrolling;
    scrolling.active = true;
    ViewModelFixture f([&](ScreenCaptureViewModel::Dependencies& d) {
        d.inlineAreaAnnotateCoordinator = &overlay;
        d.scrollingCaptureCoordinator = &scrolling;
    });
    twoDisplays(f);
    // The pointer position counts y downwards from the top. There (400, 50) lies on display 2,
    // which covers x 320 to 480 and y 0 to 120, so display 2 must become the primary one.
    f.pointer = {400, 50};
    QWidget own;
    own.show();
    f.viewModel->captureArea();
    // Starting an area capture cancels a scrolling session that is still running.
    EXPECT_EQ(scrolling.cancels, 1);
    ASSERT_TRUE(waitUntil([&] { return !overlay.requests.empty(); }));
    const InlineAreaAnnotateRequest& request = overlay.requests.front();
    EXPECT_EQ(request.screens.size(), 2u);
    EXPECT_EQ(request.primaryDisplayID, 2u);
    EXPECT_EQ(request.backdrops.size(), 2);
    EXPECT_EQ(f.logger.entries("Inline area annotate snapshots prepared").front().context->value("mode"),
              "screencapturekit-all");
    EXPECT_FALSE(own.isVisible());
    // The overlay has not reported back yet, so the flow still counts as active and a second start
    // is refused.
    f.viewModel->captureAreaAnnotate();
    EXPECT_TRUE(f.logger.contains("captureAreaAnnotate blocked: already active"));

    // Plays the overlay's ending. The result, the cleared active flag and the restored window are
    // all checked right after it, so the callback has to do this work before it returns.
    overlay.onComplete(CaptureResult::failure(CaptureError::cancelled()));
    EXPECT_FALSE(f.viewModel->isAreaSelectionActive());
    EXPECT_EQ(f.viewModel->lastCaptureResult()->error()->kind(), CaptureError::Kind::cancelled);
    EXPECT_EQ(f.logger.entries("Inline area annotate ended").front().context->value("result"),
              CaptureError::cancelled().localizedDescription());
    EXPECT_TRUE(own.isVisible());

    // With the export folder refused the flow fails at once, before an overlay is asked for, and
    // must leave neither the active flag set nor our windows hidden.
    f.refuseExport = true;
    f.viewModel->captureArea();
    EXPECT_EQ(f.viewModel->lastCaptureResult()->error()->kind(), CaptureError::Kind::saveFailed);
    EXPECT_FALSE(f.viewModel->isAreaSelectionActive());
    EXPECT_TRUE(own.isVisible());
}

// Two runs whose captures overlap: the first run's restore must not bring our windows back into
// the second run's image.
TEST(AreaCaptureFlow, OverlappingRunsKeepOurWindowsHiddenUntilTheLastOneEnds) {
    ViewModelFixture f;
    QWidget own;
    own.show();
    auto first = f.viewModel->hideVisibleNormalWindowsIfNeeded(true);
    // Finds the window already hidden by the first run, and still has to count as a run that needs
    // it hidden. After the first restore one run is left, so the window stays away; the second
    // restore brings it back.
    auto second = f.viewModel->hideVisibleNormalWindowsIfNeeded(true);
    first->restore();
    EXPECT_FALSE(own.isVisible());
    second->restore();
    EXPECT_TRUE(own.isVisible());
}

TEST(AreaCaptureFlow, SmartElementCommit) {
    ViewModelFixture f;
    twoDisplays(f);
    QSignalSpy announced(f.manager.get(), &ScreenCaptureManager::captureCompleted);
    // A zero width makes the rectangle empty even though its height is 30. The call is skipped
    // with a warning and not reported as a failed capture.
    QCoro::waitFor(f.viewModel->captureSmartElement(QRectF(10, 10, 0, 30)));
    EXPECT_EQ(f.logger.entries("Smart element capture skipped: empty rect").front().level,
              DiagnosticLogLevel::warning);

    // Lies in the left half of display 1, at x 10 to 40 and rows 30 to 50 from the top, so the
    // image must be plain green.
    QCoro::waitFor(f.viewModel->captureSmartElement(QRectF(10, 150, 30, 20)));
    ASSERT_TRUE(f.viewModel->lastCaptureResult()->isSuccess());
    EXPECT_EQ(onlyExport(f).size(), QSize(30, 20));
    EXPECT_EQ(onlyExport(f).pixelColor(5, 5), QColor(Qt::green));
    // The processing state is raised once and lowered once over a whole successful capture.
    EXPECT_EQ(f.processing, (QList<bool>{true, false}));
    EXPECT_TRUE(waitUntil([&] { return announced.size() == 1 && f.historyRows.size() == 1; }));

    // An open area selection blocks the element capture. It is cancelled afterwards so that the
    // next call is not refused for the same reason.
    f.viewModel->startAreaCapture(AreaSelectionInteractionMode::manualRegion);
    QCoro::waitFor(f.viewModel->captureSmartElement(QRectF(10, 150, 30, 20)));
    EXPECT_TRUE(f.logger.contains("captureSmartElement blocked: capture already active"));
    f.selection->cancelSelection();

    f.backend.setFailingDisplays({1});
    QCoro::waitFor(f.viewModel->captureSmartElement(QRectF(10, 150, 30, 20)));
    EXPECT_FALSE(f.viewModel->lastCaptureResult()->isSuccess());
    // A failed capture tells the user once, by one toast and one failure sound, and leaves neither
    // the capturing nor the processing state raised.
    EXPECT_EQ(f.errorToasts.size(), 1);
    EXPECT_EQ(f.failedSounds, 1);
    EXPECT_FALSE(f.viewModel->isCapturing());
    EXPECT_EQ(f.processing.back(), false);
}

TEST(AreaCaptureFlow, ScrollingAndRecordingHandOffs) {
    FakeScrolling scrolling;
    FakeRecording recording;
    ViewModelFixture f([&](ScreenCaptureViewModel::Dependencies& d) {
        d.scrollingCaptureCoordinator = &scrolling;
        d.recordingCoordinator = &recording;
    });
    QWidget own;
    own.show();
    // A sliver is widened to a whole point and handed over; our windows stay hidden until it ends.
    f.viewModel->captureScrolling(QRectF(10.2, 20, 0.6, 30));
    ASSERT_TRUE(waitUntil([&] { return !scrolling.sessions.empty(); }));
    // The edges 10.2 and 10.8 are rounded outwards to 10 and 11, which gives a width of 1.
    EXPECT_EQ(scrolling.sessions.front(), QRectF(10, 20, 1, 30));
    EXPECT_FALSE(own.isVisible());
    scrolling.ended();
    EXPECT_TRUE(own.isVisible());

    scrolling.active = true;
    // A running session refuses a second scrolling capture with a toast. This differs from an area
    // capture, which cancels the running session.
    f.viewModel->captureScrolling();
    EXPECT_EQ(f.toasts, QStringList{L10n::ScrollingCapture::toastSessionAlreadyActive()});
    scrolling.active = false;

    // Zero width at a whole point: the interactive selection, whose cancel is published.
    f.viewModel->captureScrolling(QRectF(10, 20, 0, 30));
    // The edges are both 10, so rounding outwards still leaves nothing to capture, and the flow
    // falls back to letting the user select.
    ASSERT_TRUE(presenting(f));
    EXPECT_EQ(f.selection->selectionMode(), SelectionMode::scrollingCapture);
    f.selection->cancelSelection();
    EXPECT_EQ(f.viewModel->lastCaptureResult()->error()->kind(), CaptureError::Kind::cancelled);

    // Permission is established asynchronously, so the recording flow is not started before it is
    // there.
    ASSERT_TRUE(waitUntil([&] { return f.viewModel->hasPermission(); }));
    f.defaults.set(QStringLiteral("recording.rememberLastArea"), true);
    recording.lastArea = QRectF(5, 6, 70, 80);
    // With remembering switched on and an area stored, the toolbar opens on that area and the
    // selection overlay is skipped.
    f.viewModel->startRecordingFlow();
    ASSERT_TRUE(waitUntil([&] { return !recording.toolbars.empty(); }));
    EXPECT_EQ(recording.toolbars.front().first, QRectF(5, 6, 70, 80));
    EXPECT_FALSE(f.selection->isPresenting());
    EXPECT_TRUE(f.logger.contains("Using saved recording area"));
    // Ends the first recording session so that the next flow starts from an idle state.
    recording.ended();

    f.viewModel->startApplicationRecordingFlow(); // never the remembered area
    ASSERT_TRUE(presenting(f));
    EXPECT_EQ(f.selection->selectionMode(), SelectionMode::recording);
    f.selection->areaSelectionWindowDidSelectRect(f.selection->window(1), QRectF(1, 2, 30, 40));
    // The fake keeps the first toolbar in its list, so the new one is the second entry.
    ASSERT_TRUE(waitUntil([&] { return recording.toolbars.size() == 2; }));
    // The flow was started for an application, but a plain rectangle was selected, so the toolbar
    // is opened in area mode.
    EXPECT_EQ(recording.toolbars.back().second, RecordingCaptureMode::area);
    EXPECT_FALSE(f.viewModel->isAreaSelectionActive());
}

// A workspace switch or wake re-freezes the frozen displays: the new still replaces the old one,
// a failure is logged, and a session that ended meanwhile neither changes nor logs anything.
TEST(AreaCaptureFlow, TransitionRefreeze) {
    // Returns when the re-freeze has been announced, not when it is done. Callers therefore wait
    // again for the new still, the failure line or the held capture.
    const auto refreeze = [](ViewModelFixture& f) {
        f.selection->recaptureBackdropsForLuma(AreaSelectionController::RecaptureReason::spaceChange);
        return waitUntil(
            [&] { return f.logger.contains("Frozen session re-freezing displays after transition settle"); });
    };
    const QString failed = QStringLiteral("Frozen transition re-freeze failed");
    {
        SCOPED_TRACE("renewed");
        ViewModelFixture f;
        ASSERT_TRUE(openFrozenRegionSelection(f));
        // Red does not occur in the first still, so a red pixel proves that the backdrop was
        // replaced.
        auto one = FakeScreenCaptureBackend::makeDisplay(1, {0, 0}, {320, 200}, 1, Qt::red, true);
        f.backend.setDisplays(
            {one, FakeScreenCaptureBackend::makeDisplay(2, {320, 0}, {160, 120}, 1, Qt::blue)}, false);
        ASSERT_TRUE(refreeze(f));
        ASSERT_TRUE(waitUntil([&] {
            return f.selection->selectionBackdrops().value(1).image.pixelColor(5, 5) == QColor(Qt::red);
        }));
        EXPECT_TRUE(f.logger.entriesWithPrefix(failed).empty());
        f.selection->cancelSelection();
    }
    {
        SCOPED_TRACE("failed");
        ViewModelFixture f;
        ASSERT_TRUE(openFrozenRegionSelection(f));
        // Display 1 was frozen before this line, so the opening still is good and just its renewal
        // fails.
        f.backend.setFailingDisplays({1});
        ASSERT_TRUE(refreeze(f));
        ASSERT_TRUE(waitUntil([&] { return !f.logger.entriesWithPrefix(failed).empty(); }));
        EXPECT_EQ(f.logger.entriesWithPrefix(failed).front().context->value("displayID"), "1");
        EXPECT_TRUE(f.selection->isPresenting()) << "the old still stays";
        f.selection->cancelSelection();
    }
    {
        SCOPED_TRACE("the session ends while it runs");
        ViewModelFixture f;
        ASSERT_TRUE(openFrozenRegionSelection(f));
        f.backend.setFailingDisplays({1});
        // Held together with the failure set above: the capture stops in flight, and once released
        // it fails after the session has gone.
        f.backend.holdCaptures = true;
        ASSERT_TRUE(refreeze(f));
        // The cancel has to come while the capture is under way. Cancelling earlier might end the
        // session before the backend was even asked.
        ASSERT_TRUE(waitUntil([&] { return f.backend.heldCaptures > 0; }));
        f.selection->cancelSelection();
        f.backend.holdCaptures = false;
        // The cancel supplies the result this waits for, so it does not show that the released
        // capture has returned; the pause below gives that one time to do so.
        ASSERT_TRUE(finished(f));
        QTest::qWait(300);
        EXPECT_TRUE(f.logger.entriesWithPrefix(failed).empty());
    }
}
