// Scroll input, the loop that decides when a scroll is committed, and the commits' scheduling.
#include "ScrollingCaptureAsync.h"
#include "ScrollingCaptureCommitScheduler.h"
#include "ScrollingCaptureCoordinator.h"
#include "ScrollingCaptureRefreshLoop.h"

#include <QCoroTask>
#include <cmath>

// ---- Scroll input ----

void ScrollingCaptureCoordinator::handleScrollEvent(const ScrollingCaptureScrollEvent& event) {
    // Events outside the capturing phase are dropped whole, so no scroll carries over from a
    // selection or a finished session.
    if (!m_selectedRect || !m_model || m_model->phase() != ScrollingCapturePhase::capturing)
        return;
    // Synthetic events skip both the hit test and the takeover: they may carry any pointer
    // position, and they don't stop automatic scrolling.
    if (!event.isSynthetic) {
        const QRectF grown =
            m_selectedRect->adjusted(-scrollHitSlop, -scrollHitSlop, scrollHitSlop, scrollHitSlop);
        if (!grown.contains(event.pointer))
            return;
        // The user's own wheel over the region takes over from automatic scrolling.
        if (m_model->isAutoScrolling())
            m_autoScrollController.requestStop(ScrollingCaptureAutoScrollStopReason::userToggle);
    }
    // Only a mostly sideways event is turned away; an exact diagonal passes and counts by its
    // vertical part.
    if (std::abs(event.deltaY) < std::abs(event.deltaX)) {
        showMessage(ScrollingCaptureMessage::scrollVertically, true);
        return;
    }
    // One wheel click becomes 18 points, so clicks and precise deltas add up in one unit. The sign
    // is kept.
    const double d = event.deltaY * (event.hasPreciseDeltas ? 1.0 : 18.0);
    // Past this check d is never zero, which the direction below relies on.
    if (std::abs(d) <= 0.5)
        return;
    m_metrics.recordScrollEvent(d);
    const int direction = d > 0 ? 1 : -1;
    if (m_lockedScrollDirection && *m_lockedScrollDirection != direction) {
        // Scrolling back against the stitching direction never accumulates.
        cancelRefreshLoop();
        if (m_commitScheduler)
            m_commitScheduler->discardPendingRequest();
        resetPendingScroll();
        return;
    }
    // The first direction stands until the next reset, while the distance is a signed sum: 30
    // points and then -10 leave 20, direction 1 and the mixed flag set.
    if (!m_pendingScrollDirection || *m_pendingScrollDirection == direction)
        m_pendingScrollDirection = direction;
    else
        m_pendingMixedDirections = true;
    m_pendingScrollDistancePoints += d;
    if (event.hasPreciseDeltas)
        m_pendingPreciseScroll = true;
    else
        m_pendingScrollClicks += std::abs(event.deltaY);
    m_lastScrollEventTime = scrollingCaptureUptime();
    // During automatic scrolling the distance is still gathered above, but no refresh loop starts
    // to commit it.
    if (m_model->isAutoScrolling() || m_autoScrollController.phase() != ScrollingCaptureAutoScrollPhase::idle)
        return;
    startLiveRefreshLoopIfNeeded();
}

void ScrollingCaptureCoordinator::resetPendingScroll() {
    m_pendingScrollDistancePoints = 0;
    m_pendingScrollClicks = 0;
    m_pendingPreciseScroll = false;
    m_pendingScrollDirection.reset();
    m_pendingMixedDirections = false;
    // The new epoch makes scroll consumed before this reset stale, so handBack() drops it instead
    // of reviving discarded distance.
    ++m_pendingScrollEpoch;
}

// Returns the scroll a commit had consumed to the pending sums. It adds rather than assigns, as
// new events may have arrived meanwhile.
void ScrollingCaptureCoordinator::handBack(const std::optional<ConsumedScroll>& consumed) {
    if (!consumed || consumed->epoch != m_pendingScrollEpoch || std::abs(consumed->distancePoints) <= 0.5)
        return;
    m_pendingScrollDistancePoints += consumed->distancePoints;
    m_pendingScrollClicks += consumed->clicks;
    if (!consumed->direction)
        return;
    if (!m_pendingScrollDirection || *m_pendingScrollDirection == *consumed->direction)
        m_pendingScrollDirection = consumed->direction;
    else
        m_pendingMixedDirections = true;
}

// Pulls a raw estimate towards the last accepted step and keeps its sign. With a last step of 100
// the range is 55 to 185: raw -40 averages to 70 and gives -70, raw -400 averages to 250 and is
// capped at -185. Without a last step the size is only held within 16 to 1600.
int ScrollingCaptureCoordinator::normalizedExpectedDeltaPixels(int raw) const {
    if (raw == 0)
        return 0;
    const int s = raw > 0 ? 1 : -1;
    const int m = std::abs(raw);
    if (m_lastAcceptedDeltaPixels && *m_lastAcceptedDeltaPixels >= 1) {
        const int L = *m_lastAcceptedDeltaPixels;
        const int lower = std::max(16, int(std::floor(0.55 * L)));
        const int upper = std::max(lower + 28, int(std::floor(1.85 * L)));
        const int mid = int(scrollingCaptureRound(double(m + L) / 2));
        return s * std::min(upper, std::max(lower, mid));
    }
    return s * std::max(16, std::min(m, 1600));
}

// ---- Refresh loop ----

void ScrollingCaptureCoordinator::startLiveRefreshLoopIfNeeded() {
    if (m_refreshLoop)
        return;
    m_refreshLoop = std::make_shared<RefreshLoopToken>();
    // The coroutine starts at once and runs on after its task object is dropped; from here on it
    // is steered through the token alone.
    [[maybe_unused]] auto task = runRefreshLoop(m_refreshLoop);
}

// A sleeping loop isn't interrupted: it sees the flag when it wakes. Clearing the member lets a
// new loop start before then.
void ScrollingCaptureCoordinator::cancelRefreshLoop() {
    if (m_refreshLoop)
        m_refreshLoop->cancelled = true;
    m_refreshLoop.reset();
}

QCoro::Task<void> ScrollingCaptureCoordinator::runRefreshLoop(std::shared_ptr<RefreshLoopToken> token) {
    namespace R = ScrollingCaptureRefreshLoop;
    QPointer<ScrollingCaptureCoordinator> self(this);
    while (true) {
        auto pause = scrollingCaptureSleep(R::intervalMs);
        co_await pause;
        // The coordinator may be gone after the sleep, so self is tested before any member is
        // read.
        if (!self || token->cancelled || !m_model || m_model->phase() != ScrollingCapturePhase::capturing)
            break;
        R::Inputs in;
        in.now = scrollingCaptureUptime();
        in.lastScrollEventTime = m_lastScrollEventTime;
        in.lastRefreshTime = m_lastRefreshTime;
        in.pendingScrollPoints = m_pendingScrollDistancePoints;
        in.lastAcceptedDeltaPixels = m_lastAcceptedDeltaPixels;
        in.captureScaleFactor = m_captureScaleFactor;
        in.isRefreshing = m_isRefreshingPreview;
        in.hasUncommittedStreamFrame =
            m_isUsingLivePreview && m_ring.latestFrame(m_ring.lastCommittedSequenceNumber()).has_value();
        const R::Decision decision = R::decide(in);
        if (decision == R::Decision::keepPolling)
            continue;
        if (decision == R::Decision::commitLivePreview)
            scheduleCommitRefresh(QStringLiteral("Live stitched preview"), std::nullopt);
        else if (decision == R::Decision::commitLatestFrame)
            scheduleCommitRefresh(QStringLiteral("Latest visible frame"), std::nullopt);
        // Every decision but keepPolling ends the loop; the next accepted manual scroll starts
        // another.
        break;
    }
    // A cancelled loop can wake after its successor has started, and must not clear the
    // successor's token.
    if (self && m_refreshLoop == token)
        m_refreshLoop.reset();
}

// ---- Commit scheduling ----

std::unique_ptr<ScrollingCaptureCommitScheduler> ScrollingCaptureCoordinator::makeCommitScheduler() {
    QPointer<ScrollingCaptureCoordinator> self(this);
    // Both callbacks hold a guarded pointer, so a call that outlives the coordinator does nothing.
    return std::make_unique<ScrollingCaptureCommitScheduler>(
        [self] {
            if (self)
                ++self->m_metrics.commitCoalescedCount;
        },
        [self](ScrollingCaptureCommitScheduler::Request request) -> QCoro::Task<void> {
            if (!self)
                co_return;
            auto commit = self->performScheduledCommit(std::move(request));
            co_await commit;
        });
}

std::optional<ScrollingCaptureCommitScheduler::Request>
ScrollingCaptureCoordinator::scheduleCommitRefresh(const QString& reason, std::optional<int> override) {
    if (!m_model || m_model->phase() != ScrollingCapturePhase::capturing)
        return std::nullopt;
    // Counted before the scheduler is looked up, so the metric covers requests that none was there
    // to take.
    ++m_metrics.commitScheduleCount;
    if (!m_commitScheduler)
        return std::nullopt;
    return m_commitScheduler->schedule(reason, override);
}

QCoro::Task<void>
ScrollingCaptureCoordinator::performScheduledCommit(ScrollingCaptureCommitScheduler::Request request) {
    // The phase was checked when scheduling, but may have changed before the commit's turn.
    if (!m_model || m_model->phase() != ScrollingCapturePhase::capturing)
        co_return;
    QPointer<ScrollingCaptureCoordinator> self(this);
    auto refresh = refreshPreview(request.reason, request.expectedSignedDeltaPixels);
    std::optional<ScrollingCaptureStitchUpdate> update = co_await refresh;
    if (!self)
        co_return;
    // Number and update are written with no suspension between them, so they describe the same
    // commit. An empty update replaces the older one too.
    m_lastScheduledCommitSequenceNumber = request.sequenceNumber;
    m_lastScheduledCommitUpdate = std::move(update);
}
