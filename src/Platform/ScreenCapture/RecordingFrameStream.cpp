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

void RecordingFrameStream::stop() {
    m_stop = true;
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void RecordingFrameStream::updateFilter(const ContentFilter& filter) {
    std::lock_guard lock(m_filterMutex);
    m_filter = filter;
    m_filterChanged = true;
}

RecordingFrameStream::StageTimes RecordingFrameStream::stageTimes() const {
    std::lock_guard lock(m_timesMutex);
    return m_times;
}

void RecordingFrameStream::run() {
    using namespace std::chrono;
    const int64_t interval = 1'000'000 / m_fps;
    std::unique_ptr<ScreenChangeWatch> watch;
    {
        std::lock_guard lock(m_filterMutex);
        watch = m_backend.watchChanges(m_filter, m_configuration);
        m_filterChanged = false;
    }
    const int64_t start = nowMicros();
    int64_t index = 0;
    int64_t lastDelivered = start;
    while (!m_stop) {
        const int64_t deadline = start + index * interval;
        const int64_t now = nowMicros();
        if (now < deadline) {
            // Short sleeps so that a stop is seen within a few milliseconds.
            std::this_thread::sleep_for(microseconds(std::min<int64_t>(deadline - now, 5000)));
            continue;
        }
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
        if (watch) {
            std::lock_guard lock(m_timesMutex);
            m_times.damageTest.add(grabbing - testing);
        }
        if (!changed && !forced) {
            ++m_idle;
            index = std::max(index + 1, (grabbing - start) / interval + 1);
            continue;
        }
        if (watch)
            watch->lastFrameCost = {};
        auto image = m_backend.captureStreamFrame(filter, m_configuration, watch.get());
        const int64_t grabbed = nowMicros();
        if (m_stop)
            break;
        if (!image) {
            if (onStopWithError)
                onStopWithError(image.error().description);
            return;
        }
        if (!*image)
            ++m_skipped; // every buffer is still on its way to the encoder
        else {
            lastDelivered = deadline;
            if (onFrame)
                onFrame({std::move(**image), deadline});
            // A backend that does not tell the parts: all of it was the grab.
            const ScreenChangeWatch::FrameCost cost =
                watch && watch->lastFrameCost.grabMicros >= 0
                    ? watch->lastFrameCost
                    : ScreenChangeWatch::FrameCost{grabbed - grabbing, 0};
            std::lock_guard lock(m_timesMutex);
            m_times.grab.add(cost.grabMicros);
            m_times.compose.add(cost.composeMicros);
            m_times.handOff.add(nowMicros() - grabbed);
        }
        // The first deadline missed by less than a frame, taken at once: a slow grab skips the
        // deadlines it overran by more, rather than bunching them, but a grab a little late (a busy
        // machine's scheduler) does not cost the frame after it.
        const int64_t next = (nowMicros() - start) / interval;
        if (next > index + 1)
            m_skipped += next - index - 1;
        index = std::max(index + 1, next);
    }
}
