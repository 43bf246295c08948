#include "RecordingFrameStream.h"

#include <chrono>
#include <utility>

RecordingFrameStream::RecordingFrameStream(ScreenCaptureBackend& backend, ContentFilter filter,
                                           StreamConfiguration configuration, int fps)
    : m_backend(backend), m_filter(std::move(filter)), m_configuration(std::move(configuration)),
      m_fps(std::max(1, fps)) {}

RecordingFrameStream::~RecordingFrameStream() {
    stop();
}

int64_t RecordingFrameStream::nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RecordingFrameStream::start() {
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void RecordingFrameStream::stop(std::optional<int64_t> endMicros) {
    // Never a deadline still to come: the stop waits for no more than the grab under way.
    m_end = endMicros ? std::min(*endMicros, nowMicros()) : -1;
    m_stop = true;
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void RecordingFrameStream::updateFilter(const ContentFilter& filter) {
    std::lock_guard lock(m_filterMutex);
    m_filter = filter;
    m_filterChanged = true;
}

void RecordingFrameStream::pause(int64_t atMicros) {
    std::lock_guard lock(m_pauseMutex);
    m_pauses.push_back({atMicros, std::nullopt});
}

void RecordingFrameStream::resume(int64_t atMicros) {
    std::lock_guard lock(m_pauseMutex);
    if (!m_pauses.empty() && !m_pauses.back().until)
        m_pauses.back().until = std::max(atMicros, m_pauses.back().from);
}

RecordingFrameStream::StageTimes RecordingFrameStream::stageTimes() const {
    std::lock_guard lock(m_timesMutex);
    return m_times;
}

void RecordingFrameStream::run() {
    using namespace std::chrono;
    std::unique_ptr<ScreenChangeWatch> watch;
    {
        std::lock_guard lock(m_filterMutex);
        watch = m_backend.watchChanges(m_filter, m_configuration);
        m_filterChanged = false;
    }
    FrameDeadlines deadlines(nowMicros(), m_fps);
    int64_t lastDelivered = deadlines.deadline();
    // A stop with an end time still handles the deadlines up to it; one without ends at once.
    const auto ended = [&] {
        if (!m_stop)
            return false;
        const int64_t end = m_end;
        return end < 0 || deadlines.reached(end);
    };
    const auto publish = [&](const FrameDeadlines::StageMicros* spent, bool grabbed) {
        m_skipped = deadlines.lostCount();
        m_idle = deadlines.idleCount();
        std::lock_guard lock(m_timesMutex);
        if (spent && watch)
            m_times.damageTest.add(spent->damageTest);
        if (spent && grabbed) {
            m_times.grab.add(spent->grab);
            m_times.compose.add(spent->compose);
            m_times.handOff.add(spent->handOff);
        }
        m_times.lostByStage = deadlines.lostByStage();
        m_times.overruns = deadlines.overruns();
    };
    while (!ended()) {
        const int64_t deadline = deadlines.deadline();
        const int64_t now = nowMicros();
        if (now < deadline) {
            // Short sleeps so that a stop is seen within a few milliseconds.
            std::this_thread::sleep_for(microseconds(std::min<int64_t>(deadline - now, 5000)));
            continue;
        }
        // A deadline in a pause: one ended is skipped whole, one still going at this deadline.
        std::optional<Pause> paused;
        {
            std::lock_guard lock(m_pauseMutex);
            if (!m_pauses.empty() && deadline >= m_pauses.front().from) {
                paused = m_pauses.front();
                if (paused->until)
                    m_pauses.pop_front();
            }
        }
        if (paused) {
            if (m_stop && !paused->until)
                break;
            if (!paused->until && watch)
                (void)watch->changedSinceLastCheck();
            deadlines.skipUntil(paused->until.value_or(deadline + 1));
            publish(nullptr, false);
            continue;
        }
        FrameDeadlines::StageMicros spent;
        spent.wake = now - deadline;
        ContentFilter filter;
        bool filterChanged = false;
        {
            std::lock_guard lock(m_filterMutex);
            filter = m_filter;
            filterChanged = std::exchange(m_filterChanged, false);
        }
        // Nothing changed on the rectangle: an idle frame, neither grabbed nor counted (the last
        // one is held in the movie). The watch is asked even when forced, to stay current.
        // A still screen still gets a frame every half second: the movie on disk then grows with
        // the clock, so a killed recording keeps all but its last moments.
        const bool forced =
            m_forceNextFrame.exchange(false) || filterChanged || deadline - lastDelivered >= kLongestStill;
        const int64_t testing = nowMicros();
        const bool changed = !watch || watch->changedSinceLastCheck();
        const int64_t grabbing = nowMicros();
        spent.damageTest = grabbing - testing;
        if (!changed && !forced) {
            deadlines.idleUntil(grabbing);
            publish(&spent, false);
            continue;
        }
        if (watch)
            watch->lastFrameCost = {};
        auto image = m_backend.captureStreamFrame(filter, m_configuration, watch.get());
        const int64_t grabbed = nowMicros();
        // A stop without an end drops the frame; one with an end keeps a frame due before it.
        if (m_stop && (m_end < 0 || deadline > m_end))
            break;
        if (!image) {
            if (onStopWithError)
                onStopWithError(image.error().description);
            return;
        }
        if (!*image) {
            deadlines.noBuffer(nowMicros()); // every buffer is still on its way to the encoder
            publish(&spent, false);
            continue;
        }
        lastDelivered = deadline;
        const bool taken = !onFrame || onFrame({std::move(**image), deadline});
        // A backend that does not tell the parts: all of it was the grab.
        const ScreenChangeWatch::FrameCost cost = watch && watch->lastFrameCost.grabMicros >= 0
                                                      ? watch->lastFrameCost
                                                      : ScreenChangeWatch::FrameCost{grabbed - grabbing, 0};
        spent.grab = cost.grabMicros;
        spent.compose = cost.composeMicros;
        const int64_t done = nowMicros();
        spent.handOff = done - grabbed;
        if (!taken)
            deadlines.refused(deadline);
        // The first deadline missed by less than a frame is taken at once: a slow grab skips the
        // deadlines it overran by more, rather than bunching them, but a grab a little late (a busy
        // machine's scheduler) does not cost the frame after it.
        deadlines.delivered(done, spent);
        publish(&spent, true);
    }
}
