/*
 * Feeds the newest waiting request to a coroutine that awaits one operation after another, and
 * holds a helper that brings frames to the output size. Each runner has its own cancel flag, so
 * that a run left over from before cancel() does not disturb the state of its successor. A shared
 * alive flag tells suspended coroutines that the scheduler is gone.
 */
#include "ScrollingCaptureCommitScheduler.h"

#include "ScrollingCaptureAsync.h"
#include "ScrollingCaptureSessionMetrics.h"
#include "Services/Capture/FrozenAreaCaptureSession.h"

#include <cmath>

ScrollingCaptureCommitScheduler::ScrollingCaptureCommitScheduler(std::function<void()> onRequestCoalesced,
                                                                 Operation operation)
    : m_onRequestCoalesced(std::move(onRequestCoalesced)), m_operation(std::move(operation)) {}

// A run suspended in an operation holds its own copy of the alive flag and reads it before any
// member when it resumes.
ScrollingCaptureCommitScheduler::~ScrollingCaptureCommitScheduler() {
    *m_alive = false;
    if (m_runner)
        m_runner->cancelled = true;
}

ScrollingCaptureCommitScheduler::Request ScrollingCaptureCommitScheduler::schedule(const QString& reason,
                                                                                   std::optional<int> delta) {
    ++m_nextSequenceNumber;
    // A waiting request is replaced, not queued: with 1 running and 2 waiting, scheduling 3
    // reports one coalesced request and drops 2.
    if (m_pending && m_onRequestCoalesced)
        m_onRequestCoalesced();
    Request request{m_nextSequenceNumber, reason, delta, scrollingCaptureUptime()};
    m_pending = request;
    if (!m_runner) {
        m_runner = std::make_shared<Runner>();
        [[maybe_unused]] auto task = run(m_runner);
    }
    return request;
}

QCoro::Task<void> ScrollingCaptureCommitScheduler::run(std::shared_ptr<Runner> runner) {
    // Start on a later turn of the event loop, as a task would, so that `schedule` returns first.
    auto turn = scrollingCaptureSleep(0);
    co_await turn;
    std::shared_ptr<bool> alive = m_alive;
    while (*alive && !runner->cancelled && m_pending) {
        m_current = std::exchange(m_pending, std::nullopt);
        auto operation = m_operation(*m_current);
        co_await operation;
        if (!*alive)
            co_return;
        // After cancel() m_current may already belong to a newer runner, so a cancelled run leaves
        // it alone.
        if (!runner->cancelled)
            m_current.reset();
    }
    // Another runner may have taken over during the await; the fields are then no longer this
    // one's to clear.
    if (!*alive || m_runner != runner)
        co_return;
    m_runner.reset();
    m_current.reset();
    if (runner->cancelled)
        m_pending.reset();
}

// The operation under way is not interrupted, but hasPendingWork() turns false at once.
void ScrollingCaptureCommitScheduler::cancel() {
    if (m_runner)
        m_runner->cancelled = true;
    m_runner.reset();
    m_current.reset();
    m_pending.reset();
}

QCoro::Task<void> ScrollingCaptureCommitScheduler::waitForIdle() {
    std::shared_ptr<bool> alive = m_alive;
    while (*alive && hasPendingWork()) {
        auto pause = scrollingCaptureSleep(20);
        co_await pause;
    }
}

namespace ScrollingCaptureCommitFrameNormalizer {

std::optional<QImage> normalize(const QImage& image, const QSizeF& logicalSize, double sourceScale,
                                double minimumScale, const std::optional<QString>& colorSpaceName) {
    const double scale = std::max(sourceScale, minimumScale);
    const auto usable = [](double v) { return std::isfinite(v) && v > 0; };
    if (!usable(scale) || !usable(logicalSize.width()) || !usable(logicalSize.height()))
        return std::nullopt;
    // A width of 0.2 at scale 2 rounds to 0, which the lower bound turns into 1 pixel.
    const QSize target(std::max(1, int(std::round(scale * logicalSize.width()))),
                       std::max(1, int(std::round(scale * logicalSize.height()))));
    if (image.size() == target)
        return image;
    const auto promoted = FrozenAreaCaptureSession::imageByPromotingScaleIfNeeded(
        image, logicalSize, sourceScale, minimumScale, colorSpaceName);
    if (promoted.image.size() == target)
        return promoted.image;
    return std::nullopt;
}

} // namespace ScrollingCaptureCommitFrameNormalizer
