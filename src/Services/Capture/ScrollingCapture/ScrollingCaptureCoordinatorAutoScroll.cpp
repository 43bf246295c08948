// Automatic scrolling: the run, its bursts of wheel clicks, the parked pointer and the settle wait.
#include "Platform/Input/SyntheticScrollPoster.h"
#include "Platform/ScreenCapture/PointerControl.h"
#include "ScrollingCaptureAsync.h"
#include "ScrollingCaptureCoordinatorChrome.h"
#include "ScrollingCaptureFrameSource.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <cmath>

using Stop = ScrollingCaptureAutoScrollStopReason;
using StitchAction = ScrollingCaptureAutoScrollStitchAction;
namespace Policy = ScrollingCaptureAutoScrollPolicy;

namespace {

// Whole milliseconds for the sleeps; the division truncates, so 1'500'000 ns gives 1 and anything
// under 1'000'000 ns gives 0.
int milliseconds(std::uint64_t nanoseconds) {
    return int(nanoseconds / 1'000'000);
}

QString autoScrollStopName(Stop reason) {
    switch (reason) {
    case Stop::none:
        return QStringLiteral("none");
    case Stop::userToggle:
        return QStringLiteral("user-toggle");
    case Stop::finishRequested:
        return QStringLiteral("finish-requested");
    case Stop::cancelRequested:
        return QStringLiteral("cancel-requested");
    }
    return {};
}

} // namespace

// ---- Start and stop ----

void ScrollingCaptureCoordinator::toggleAutoScroll() {
    if (!m_model)
        return;
    // A run that is winding down still counts as auto-scrolling, so a second toggle repeats the
    // stop request instead of starting another run.
    if (m_model->isAutoScrolling())
        stopAutoScrolling(Stop::userToggle);
    else
        startAutoScrolling();
}

bool ScrollingCaptureCoordinator::requestAccessibilityPermissionForAutoScrollIfNeeded() {
    // Wheel clicks go through XTEST, which needs no grant: only that the server offers it.
    if (m_deps.scrollPoster && m_deps.scrollPoster->isAvailable())
        return true;
    showMessage(ScrollingCaptureMessage::accessibilityRequired, true);
    logWarning(DiagnosticLogCategory::capture,
               QStringLiteral("Auto-scroll blocked: the X server offers no XTEST extension"));
    return false;
}

void ScrollingCaptureCoordinator::startAutoScrolling() {
    // m_autoScrollRun stays set until a stopped run has finished its last step, so this check also
    // keeps a new run from overlapping it.
    if (!m_model || m_model->phase() != ScrollingCapturePhase::capturing || !m_model->canToggleAutoScroll() ||
        m_autoScrollRun)
        return;
    if (!requestAccessibilityPermissionForAutoScrollIfNeeded() || !m_selectedRect)
        return;
    // Set before the run starts, because runAutoScroll leaves its loop as soon as the model no
    // longer says it is auto-scrolling.
    m_model->setAutoScrolling(true);
    if (m_model->message() == ScrollingCaptureMessage::scrollOrAutoscrollHint)
        showMessage(std::nullopt, false);
    relocatePointerForAutoScrollIfNeeded(*m_selectedRect);
    m_autoScrollTopLevel.reset(); // read at the first click, once the parked pointer has landed
    // From here the run asks for the commits itself. The refresh loop and any queued request are
    // dropped so that they do not commit between its steps.
    cancelRefreshLoop();
    if (m_commitScheduler)
        m_commitScheduler->discardPendingRequest();
    // The controller is bound to this session's generation, which the run passes back with its
    // later calls.
    m_autoScrollController.start(m_sessionGeneration);
    m_pixelsPerClick.reset(); // every run learns its page afresh
    m_autoScrollRun = std::make_shared<AutoScrollRun>(AutoScrollRun{QUuid::createUuid(), false});
    // The coroutine runs at once up to its first suspension and compares itself with
    // m_autoScrollRun, so the token is stored first. Dropping the task object does not end the
    // coroutine.
    [[maybe_unused]] auto task = runAutoScroll(m_autoScrollRun);
}

// Two kinds of stop. With a live run, an ordinary reason only leaves a request that the run
// honours between its stages, and endAutoScrollRun clears the model's flags later. A cancel clears
// them here and detaches the run at once.
void ScrollingCaptureCoordinator::stopAutoScrolling(Stop reason) {
    m_autoScrollController.requestStop(reason);
    if (m_model) {
        // Without a run nobody would come back to clear the flags, so that case is treated as
        // already stopped.
        const bool stopping = m_autoScrollRun && reason != Stop::cancelRequested;
        m_model->setAutoScrollStopping(stopping);
        if (!stopping)
            m_model->setAutoScrolling(false);
    }
    if (reason == Stop::cancelRequested && m_autoScrollRun) {
        // The run ends at its next check without touching anything.
        m_autoScrollRun->cancelled = true;
        // Detaching makes current() false inside runAutoScroll and makes endAutoScrollRun return
        // early, so the cleanup there, the pointer's return included, belongs to runs that were
        // not cancelled.
        m_autoScrollRun.reset();
    }
}

void ScrollingCaptureCoordinator::endAutoScrollRun(const QUuid& id) {
    if (!m_autoScrollRun || m_autoScrollRun->id != id)
        return; // cancelled, or replaced by a newer run
    if (m_model) {
        m_model->setAutoScrolling(false);
        m_model->setAutoScrollStopping(false);
    }
    const ScrollingCaptureAutoScrollController& c = m_autoScrollController;
    // Logged before the resets below. The learned pixels per click is not among them, so
    // learnedPixelsPerClick() still answers after the run, until the next one starts.
    logInfo(
        DiagnosticLogCategory::capture, QStringLiteral("Scrolling capture auto-scroll ended"),
        LogContext{{QStringLiteral("steps"), QString::number(c.stepCount())},
                   {QStringLiteral("commits"), QString::number(c.settledCommitCount())},
                   {QStringLiteral("retries"), QString::number(c.retryCount())},
                   {QStringLiteral("ticks"), QString::number(m_metrics.autoScrollTickCount)},
                   {QStringLiteral("pixelsPerClick"),
                    m_pixelsPerClick ? QString::number(*m_pixelsPerClick, 'f', 1) : QStringLiteral("none")},
                   {QStringLiteral("stop"), autoScrollStopName(c.stopReason())},
                   {QStringLiteral("message"),
                    m_model && m_model->message() ? text(*m_model->message()) : QStringLiteral("none")},
                   {QStringLiteral("phase"), m_model && m_model->phase() == ScrollingCapturePhase::stopped
                                                 ? QStringLiteral("stopped")
                                                 : QStringLiteral("capturing")}});
    // From this point startAutoScrolling accepts a new run.
    m_autoScrollRun.reset();
    m_settledAutoScrollFrame.reset();
    m_settledAutoScrollStill.reset();
    m_autoScrollTopLevel.reset();
    restorePointerAfterAutoScroll();
}

// Waits for both sources of commits: the scheduler's queue, then a preview refresh still under
// way. The coordinator may be destroyed during either wait, so `self` is tested before a member is
// read again.
QCoro::Task<void> ScrollingCaptureCoordinator::drainAutoScrollCommits() {
    QPointer<ScrollingCaptureCoordinator> self(this);
    if (m_commitScheduler) {
        auto idle = m_commitScheduler->waitForIdle();
        co_await idle;
    }
    while (self && m_isRefreshingPreview) {
        auto pause = scrollingCaptureSleep(20);
        co_await pause;
    }
}

// Commits one viewport and waits for its result. With a scheduler the request is queued and polled
// every 20 ms; without one the preview is refreshed directly. An empty result means that nothing
// was committed for this request.
QCoro::Task<std::optional<ScrollingCaptureStitchUpdate>>
ScrollingCaptureCoordinator::commitAutoScrollStep(QString reason, std::optional<int> expected) {
    QPointer<ScrollingCaptureCoordinator> self(this);
    if (!m_commitScheduler) {
        auto refresh = refreshPreview(reason, expected);
        co_return co_await refresh;
    }
    const auto request = scheduleCommitRefresh(reason, expected);
    if (!request)
        co_return std::nullopt;
    while (self && m_commitScheduler && m_commitScheduler->hasPendingWork()) {
        auto pause = scrollingCaptureSleep(20);
        co_await pause;
    }
    // Neither this request nor a later one that replaced it was committed: no result.
    if (!self || m_lastScheduledCommitSequenceNumber < request->sequenceNumber)
        co_return std::nullopt;
    // Sequence numbers decide whose result this is: for request 7, a last commit of 6 was rejected
    // above, while 7 or a later 8 that took its place gives the update returned here.
    co_return m_lastScheduledCommitUpdate;
}

// Life of a run: drain earlier commits, take in the user's own pending scroll, then repeat steps
// of burst, settle, commit and verdict until something stops it. Every co_await may outlive the
// coordinator or the run, so `self` is checked first after each, and the run's own standing before
// it acts further.
QCoro::Task<void> ScrollingCaptureCoordinator::runAutoScroll(std::shared_ptr<AutoScrollRun> run) {
    QPointer<ScrollingCaptureCoordinator> self(this);
    const QUuid id = run->id;
    // A run acts only while it is the coordinator's current one.
    const auto current = [&] { return self && m_autoScrollRun == run; };
    // The reason is userToggle and not cancelRequested, so the run stays current and
    // endAutoScrollRun still does its cleanup; the message is what tells the user of the failure.
    const auto stopAfterFailure = [&](ScrollingCaptureMessage message) {
        stopAutoScrolling(Stop::userToggle);
        showMessage(message, true);
    };
    auto draining = drainAutoScrollCommits();
    co_await draining;
    if (!self)
        co_return;
    // Leftovers of up to 2 points are ignored: 1.5 points start no commit unless a recovery commit
    // is owed.
    if (current() && !run->cancelled &&
        (std::abs(m_pendingScrollDistancePoints) > 2 || m_needsRecoveryCommit)) {
        // The user's own scrolling that no commit took yet goes in first, without an expectation.
        auto commit =
            commitAutoScrollStep(QStringLiteral("Manual viewport before Auto Scroll"), std::nullopt);
        const auto update = co_await commit;
        if (!self)
            co_return;
        // The steps build on this viewport, so the run goes on only if the stitcher confirmed it.
        // An empty update counts as a failure too.
        if (current() && (!update || update->safety.kind != ScrollingCaptureStitchSafety::Kind::confirmed)) {
            stopAfterFailure(ScrollingCaptureMessage::unableToRecognize);
            // This return bypasses the call at the end of the function, so the run is closed here.
            endAutoScrollRun(id);
            co_return;
        }
    }
    bool retry = false;
    while (current() && !run->cancelled) {
        if (!m_model || m_model->phase() != ScrollingCapturePhase::capturing || !m_selectedRect)
            break;
        // A stop asked for between steps ends the run here. If the controller is still waiting for
        // a commit's result, that commit is let finish first.
        if (m_autoScrollController.stopReason() != Stop::none) {
            if (m_autoScrollController.phase() == ScrollingCaptureAutoScrollPhase::waitingForCommitResult) {
                auto drain = drainAutoScrollCommits();
                co_await drain;
                if (!self)
                    co_return;
            }
            break;
        }
        // Copied before the awaits below, which may see m_selectedRect changed or cleared.
        const QRectF rect = *m_selectedRect;
        auto drain = drainAutoScrollCommits();
        co_await drain;
        if (!self)
            co_return;
        cancelRefreshLoop();
        // The drain suspended, so the conditions checked at the top of the loop may no longer
        // hold.
        if (!current() || m_autoScrollController.stopReason() != Stop::none || !m_model ||
            !m_model->isAutoScrolling())
            break;
        const auto step = m_autoScrollController.beginStep(m_sessionGeneration, rect.height(), retry);
        if (!step)
            break;
        auto burst = postAutoScrollBurst(*step, id);
        const bool posted = co_await burst;
        if (!self)
            co_return;
        if (!current())
            break;
        if (!posted) {
            m_autoScrollController.abortActiveStepWithoutCommit(m_sessionGeneration);
            // A pointer that left the region stopped the burst: the user's stop, without a message.
            const bool userStopped = m_autoScrollController.stopReason() != Stop::none;
            // userStopped has to be read before this call, which itself requests a stop; read
            // afterwards, a failed burst would look like the user's stop and show no message.
            stopAutoScrolling(Stop::userToggle);
            if (!userStopped)
                showMessage(ScrollingCaptureMessage::unableToScrollshot, true);
            break;
        }
        // When the controller refuses, the loop starts over, and the checks at its top decide
        // whether the run goes on.
        if (!m_autoScrollController.finishEmitting(m_sessionGeneration))
            continue;
        const auto& active = m_autoScrollController.activeStep();
        const qint64 clicks = active ? active->postedTickCount : 0;
        // Each application decides how far a click scrolls: the figure learned from earlier
        // steps gives the expectation, before that what the scroll handling saw of the clicks
        // (a line each). It stays a hint.
        std::optional<int> expected;
        if (active) {
            // With 3 clicks, 120 pixels learned per click and a scale of 2, this gives 3 * 120 / 2
            // = 180 points.
            const double observed = m_pixelsPerClick
                                        ? double(clicks) * *m_pixelsPerClick / m_captureScaleFactor
                                        : m_pendingScrollDistancePoints;
            // Before anything is learned, an observed distance of 2 points or less is too little
            // to go by, and the commit gets no expectation. The sign is dropped: the steps scroll
            // toward the end only.
            if (m_pixelsPerClick || std::abs(observed) > 2)
                expected = std::abs(Policy::expectedSignedDeltaPixels(double(clicks) * Policy::pointsPerTick,
                                                                      observed, m_captureScaleFactor));
        }
        std::optional<StitchAction> action;
        std::optional<ScrollingCaptureStitchUpdate> update;
        // Repeats settle and commit for the same step while the controller answers retryCommit; no
        // further clicks are posted here.
        while (true) {
            auto settle = scrollingCaptureSleep(milliseconds(step->plan.settleNanoseconds));
            co_await settle;
            if (!self)
                co_return;
            if (!current() || run->cancelled)
                break;
            auto waiting = waitForSettledAutoScrollFrame(m_sessionGeneration);
            const bool settled = co_await waiting;
            if (!self)
                co_return;
            if (!current())
                break;
            // Breaking out with `action` still empty makes the check after this loop end the run.
            if (!settled) {
                stopAutoScrolling(Stop::userToggle);
                m_autoScrollController.abortActiveStepWithoutCommit(m_sessionGeneration);
                showMessage(ScrollingCaptureMessage::unableToRecognize, true);
                break;
            }
            // The controller has to accept both transitions, in this order, before a commit is
            // asked for; otherwise the step has no verdict and the run ends.
            if (!m_autoScrollController.markReadyToCommit(m_sessionGeneration) ||
                !m_autoScrollController.noteCommitRequested(m_sessionGeneration, step->id))
                break;
            ++m_metrics.autoScrollSettledCommitCount;
            auto commit = commitAutoScrollStep(QStringLiteral("Auto-scroll step"), expected);
            update = co_await commit;
            if (!self)
                co_return;
            if (!current() || !m_model || m_model->phase() != ScrollingCapturePhase::capturing)
                break;
            // The region's height in pixel rows: 400 points at a scale of 2 are 800 rows. A region
            // gone meanwhile gives 0.
            const int viewRows =
                m_selectedRect ? int(std::lround(m_selectedRect->height() * m_captureScaleFactor)) : 0;
            action = m_autoScrollController.handleCommitResult(m_sessionGeneration, step->id, update,
                                                               expected, viewRows);
            if (action != StitchAction::retryCommit || m_autoScrollController.stopReason() != Stop::none)
                break;
        }
        if (!action)
            break;
        using K = ScrollingCaptureStitchOutcome::Kind;
        const bool appended = update && update->outcome.kind == K::appended;
        // Only rows really appended teach the pace: 360 rows from 3 clicks make 120 per click. The
        // latest step replaces the earlier figure, with no averaging.
        if (appended && clicks > 0 && update->outcome.deltaY > 0)
            m_pixelsPerClick = double(update->outcome.deltaY) / double(clicks);
        if (*action == StitchAction::stopFailed) {
            stopAfterFailure(ScrollingCaptureMessage::unableToRecognize);
            break;
        }
        // Handled before the stop check below, so a page that ended during a requested stop still
        // halts the capture with its message.
        if (*action == StitchAction::stopReachedEnd) {
            haltCapture(update && update->outcome.kind == K::reachedHeightLimit
                            ? ScrollingCaptureMessage::maximumSizeReached
                            : ScrollingCaptureMessage::reachedBottom);
            break;
        }
        if (m_autoScrollController.stopReason() != Stop::none)
            break;
        // Passed to the next beginStep, either because the controller asked for a smaller step or
        // because the policy finds the appended delta calls for one, given the expectation.
        retry = *action == StitchAction::retrySmallerStep ||
                (appended && Policy::shouldTakeSmallerFollowUpStep(update->outcome.deltaY, expected));
    }
    // Every break above arrives here. For a run that was cancelled or replaced the id no longer
    // matches, and the call does nothing.
    if (self)
        endAutoScrollRun(id);
}

// ---- Bursts ----

qint64 ScrollingCaptureCoordinator::autoScrollClickCount(const ScrollingCaptureAutoScrollStep& step) const {
    // The first click teaches how far a click scrolls; later steps cover the planned distance.
    if (!m_pixelsPerClick || *m_pixelsPerClick <= 0)
        return 1;
    // 600 points at a scale of 2 are 1200 pixels; at 250 pixels per click that is 4.8, rounded
    // down to 4 so as not to pass the planned distance. One click is posted even if it alone goes
    // further. A scale below 1 counts as 1.
    const double pixels = step.plan.postedDistancePoints * std::max(1.0, m_captureScaleFactor);
    return std::max<qint64>(1, qint64(std::floor(pixels / *m_pixelsPerClick)));
}

// Posts the step's clicks one at a time and answers whether at least one went out. A burst cut
// short after 2 of 5 clicks still returns true, because the page has moved and needs its commit.
QCoro::Task<bool> ScrollingCaptureCoordinator::postAutoScrollBurst(ScrollingCaptureAutoScrollStep step,
                                                                   QUuid taskID) {
    QPointer<ScrollingCaptureCoordinator> self(this);
    // Cleared so that the pending distance read after the burst starts from zero; runAutoScroll
    // takes its first expectation from it.
    resetPendingScroll();
    const qint64 clicks = autoScrollClickCount(step);
    qint64 posted = 0;
    for (qint64 i = 0; i < clicks; ++i) {
        // Checked again for each click, since a stop or a new run may have come in during the
        // pause.
        if (!m_autoScrollRun || m_autoScrollRun->id != taskID ||
            m_autoScrollController.stopReason() != Stop::none || !m_selectedRect || !m_deps.scrollPoster)
            break;
        // The warp goes over another connection: the first click waits until it has landed.
        for (int wait = 0; !m_autoScrollTopLevel && m_pointerParkedLocation && wait < 20; ++wait) {
            const auto at = pointerLocation();
            // Within 1 point counts as landed, which allows for the warp's rounding to whole
            // pixels. An unknown position ends the wait too.
            if (!at || std::hypot(at->x() - m_pointerParkedLocation->x(),
                                  at->y() - m_pointerParkedLocation->y()) <= 1)
                break;
            // At most 20 rounds of 10 ms, about 200 ms; after that the pointer check made with the
            // click decides.
            auto landing = scrollingCaptureSleep(10);
            co_await landing;
            if (!self)
                co_return false;
        }
        // A click goes wherever the real pointer is: never into another window. The check and
        // the click are one step, so a pointer moved away in between takes no click.
        const ScreenSpace space = m_deps.space ? m_deps.space() : ScreenSpace();
        // Inset by 2 points on each side: a region spanning x from 100 to 500 takes clicks from
        // 102 to 498.
        const QRectF inside = m_selectedRect->adjusted(2, 2, -2, -2);
        // Empty for the first click, which adopts whatever window it meets; later clicks must find
        // that same top-level window. The copy reaches the member only once a click has been
        // posted.
        std::optional<quint32> topLevel = m_autoScrollTopLevel;
        const auto outcome =
            m_deps.scrollPoster->post(SyntheticScrollPoster::Direction::towardEnd, scrollingCaptureUptime(),
                                      [&](const SyntheticScrollPoster::Pointer& p) {
                                          if (!inside.contains(space.fromRoot(QPointF(p.root))) ||
                                              (topLevel && p.topLevel != *topLevel))
                                              return false;
                                          topLevel = p.topLevel;
                                          return true;
                                      });
        if (outcome == SyntheticScrollPoster::Outcome::pointerRefused) {
            // Asked of the controller directly, so that runAutoScroll, if no click went out, finds
            // the reason already set and shows no message.
            m_autoScrollController.requestStop(Stop::userToggle);
            break;
        }
        if (outcome != SyntheticScrollPoster::Outcome::posted)
            break;
        m_autoScrollTopLevel = topLevel;
        ++posted;
        // The time of the last click is what waitForSettledAutoScrollFrame measures frames
        // against: one captured at or before it is stale.
        m_autoScrollController.noteSyntheticEvent(scrollingCaptureUptime(), m_sessionGeneration);
        ++m_metrics.autoScrollTickCount;
        auto pause = scrollingCaptureSleep(milliseconds(step.plan.tickIntervalNanoseconds));
        co_await pause;
        if (!self)
            co_return false;
    }
    co_return posted > 0;
}

// The pointer in global y-up points, converted from the root window's coordinates; empty without a
// poster or when it reports no pointer.
std::optional<QPointF> ScrollingCaptureCoordinator::pointerLocation() const {
    if (!m_deps.scrollPoster)
        return std::nullopt;
    const auto pointer = m_deps.scrollPoster->pointer();
    if (!pointer)
        return std::nullopt;
    const ScreenSpace space = m_deps.space ? m_deps.space() : ScreenSpace();
    return space.fromRoot(QPointF(pointer->root));
}

void ScrollingCaptureCoordinator::warpPointer(const QPointF& global) {
    if (!m_deps.pointerControl)
        return;
    const ScreenSpace space = m_deps.space ? m_deps.space() : ScreenSpace();
    m_deps.pointerControl->warpPointer(space.toRoot(global).toPoint());
}

void ScrollingCaptureCoordinator::relocatePointerForAutoScrollIfNeeded(const QRectF& rect) {
    const auto mouse = pointerLocation();
    // Without a known position there would be nothing to return the pointer to, so it is not
    // moved.
    if (!mouse)
        return;
    std::vector<QRectF> frames;
    if (m_chrome)
        for (const Chrome::Index i : {Chrome::pill, Chrome::resultBar})
            if (ScrollingCaptureChromePanel* p = (*m_chrome)[i]; p && p->isVisible())
                frames.push_back(p->chromeFrame());
    if (!Policy::needsPointerRelocation(*mouse, rect, frames))
        return;
    const QPointF target = Policy::scrollTargetPoint(rect);
    warpPointer(target);
    // The two locations are set together and only after a warp, so having both means that the run
    // moved the pointer.
    m_pointerRestoreLocation = *mouse;
    m_pointerParkedLocation = target;
}

void ScrollingCaptureCoordinator::restorePointerAfterAutoScroll() {
    if (!m_pointerRestoreLocation || !m_pointerParkedLocation)
        return;
    // Taken out before any warp, so a second call finds nothing to restore.
    const QPointF restore = *std::exchange(m_pointerRestoreLocation, std::nullopt);
    const QPointF parked = *std::exchange(m_pointerParkedLocation, std::nullopt);
    const auto now = pointerLocation();
    // A pointer the user has taken elsewhere stays there.
    if (now && std::hypot(now->x() - parked.x(), now->y() - parked.y()) <= 4)
        warpPointer(restore);
}

// ---- Settling ----

QCoro::Task<bool> ScrollingCaptureCoordinator::waitForSettledAutoScrollFrame(qint64 g) {
    QPointer<ScrollingCaptureCoordinator> self(this);
    // The result is handed over in these two members; clearing them keeps an earlier step's
    // picture from passing as this one's.
    m_settledAutoScrollFrame.reset();
    m_settledAutoScrollStill.reset();
    // Only a cancel or another generation abandons the wait. After the user's ordinary stop it
    // goes on, so that clicks already posted can still be committed.
    const auto abandoned = [&] {
        return !self || m_autoScrollController.generation() != g ||
               m_autoScrollController.stopReason() == Stop::cancelRequested;
    };
    const double start = scrollingCaptureUptime();
    hideOwnWindowsOverRegion(); // and the frames that showed one with it
    // Live frames show our chrome where it covers the region: stills then, taken without it.
    const double budget = m_liveFrameSource && !m_chromeOverRegion ? 0.6 : 0;
    // If the chrome left the region at 10.00 s, frames captured before 10.15 s are refused.
    const double clearSince = m_chromeLeftRegionAt + chromeClearSeconds;
    ScrollingCaptureFrameStability stability;
    std::optional<qint64> noted;
    while (scrollingCaptureUptime() < start + budget) {
        if (abandoned())
            co_return false;
        const auto frame = m_ring.latest();
        const auto& step = m_autoScrollController.activeStep();
        const bool stale =
            frame &&
            ((step && step->lastSyntheticEventAt && frame->capturedAt <= *step->lastSyntheticEventAt) ||
             frame->capturedAt < clearSince);
        if (frame && !stale) {
            // The ring may return the same frame on several polls; the controller is told of each
            // one once.
            if (noted != frame->sequenceNumber) {
                m_autoScrollController.notePostEventFrame(frame->capturedAt, g);
                noted = frame->sequenceNumber;
            }
            if (stability.observe(frame->image, scrollingCaptureUptime())) {
                m_settledAutoScrollFrame = frame;
                co_return true;
            }
        }
        auto pause = scrollingCaptureSleep(16);
        co_await pause;
    }
    // Starts afresh, so that the first still is not compared with a live frame.
    stability = ScrollingCaptureFrameStability();
    // Reached when the live frames did not settle within 0.6 s, or at once when the budget is 0.
    // Up to four stills are taken, with 120 ms between them.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        if (abandoned())
            co_return false;
        auto capturing = capturePreparedAreaForSession();
        const CaptureExpected<std::optional<QImage>> still = co_await capturing;
        // A failed capture, a capture without an image and an abandoned wait all end as not
        // settled.
        if (!still || !*still || abandoned())
            co_return false;
        if (stability.observe(**still, scrollingCaptureUptime())) {
            m_settledAutoScrollStill = **still;
            co_return true;
        }
        if (attempt < 4) {
            auto pause = scrollingCaptureSleep(120);
            co_await pause;
        }
    }
    co_return false;
}

QCoro::Task<CaptureExpected<std::optional<QImage>>>
ScrollingCaptureCoordinator::capturePreparedAreaForSession() {
    QPointer<ScrollingCaptureCoordinator> self(this);
    auto ensuring = ensurePreparedCaptureContext();
    CaptureExpected<PreparedAreaCaptureContext> context = co_await ensuring;
    if (!self)
        co_return std::unexpected(CaptureFailure(CaptureError::cancelled()));
    const auto dropContext = [&] {
        // The next capture prepares afresh.
        m_preparedContext.reset();
        // The preparation's token goes with the context, so the preparation it stood for is no
        // longer the current one.
        m_preparation.reset();
        m_preparationRunning = false;
    };
    if (!context) {
        dropContext();
        co_return std::unexpected(context.error());
    }
    const bool chromeTakenOff = takeChromeOffRegion();
    auto capturing = m_deps.capturePreparedArea(*context);
    CaptureExpected<std::optional<PreparedAreaCaptureResult>> still = co_await capturing;
    if (!self)
        co_return std::unexpected(CaptureFailure(CaptureError::cancelled()));
    // Put back before the result is looked at, so a failed capture restores the chrome as well.
    if (chromeTakenOff)
        putChromeBack();
    if (!still) {
        dropContext();
        co_return std::unexpected(still.error());
    }
    // No image is not an error here: the caller gets an empty optional, and the prepared context
    // is kept for the next attempt.
    if (!*still)
        co_return std::optional<QImage>();
    co_return std::optional<QImage>((*still)->image);
}
