#pragma once

#include "FrameDeadlines.h"
#include "Platform/Foundation/StageTiming.h"
#include "ScreenCaptureBackend.h"

#include <QImage>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// One frame of a recording stream: the grabbed pixels and the monotonic time of the grab.
struct RecordingStreamFrame {
    QImage image;
    int64_t timeMicros = 0;
};

// Grabs one rectangle of a display at absolute 1/fps deadlines of the monotonic clock on a thread
// of its own and hands every frame to `onFrame` there, which says whether the frame was taken.
// Frames may hold the window system's buffer (no copy) until they are dropped; a deadline with
// every buffer still out is skipped, and one at which the backend's change watch saw nothing
// change on the rectangle is idle (but never for more than `kLongestStill`). A deadline missed by
// more than a frame is skipped, not caught up (`FrameDeadlines` keeps the account). The content
// filter may change while it runs and applies from the next frame. A failed grab stops the stream
// and reports once through `onStopWithError`.
class RecordingFrameStream {
public:
    RecordingFrameStream(ScreenCaptureBackend& backend, ContentFilter filter,
                         StreamConfiguration configuration, int fps);
    ~RecordingFrameStream();
    RecordingFrameStream(const RecordingFrameStream&) = delete;
    RecordingFrameStream& operator=(const RecordingFrameStream&) = delete;

    // False: the frame was refused (a full writer), so the movie misses it.
    std::function<bool(const RecordingStreamFrame&)> onFrame;
    std::function<void(const QString&)> onStopWithError;

    void start();
    // Returns once the grabbing thread has ended: no frame is delivered after it. With `endMicros`
    // every deadline up to then is still handled first (a frame, idle or lost), so the movie's
    // end is accounted for as its middle is.
    void stop(std::optional<int64_t> endMicros = std::nullopt);
    bool isRunning() const { return m_thread.joinable(); }
    // A pause from `atMicros` until `resume`'s time: its deadlines are none of the movie's, so none
    // is grabbed or counted (the change watch is still asked, to stay current).
    void pause(int64_t atMicros);
    void resume(int64_t atMicros);
    void updateFilter(const ContentFilter& filter);
    // The next deadline grabs even when nothing changed: the frame before was not taken (a full
    // writer, a closed gate), so the movie would hold an older picture than the screen shows.
    void forceNextFrame() { m_forceNextFrame = true; }

    const StreamConfiguration& configuration() const { return m_configuration; }
    int fps() const { return m_fps; }
    int64_t skippedDeadlines() const { return m_skipped; }
    // Deadlines at which nothing on the rectangle had changed.
    int64_t idleDeadlines() const { return m_idle; }
    // What the grabbing thread spent per frame: asking the watch whether anything changed,
    // reading the pixels, drawing over them (left-out windows, the cursor) and handing the frame
    // on (`onFrame`); the frames lost per stage that overran and the widest of those runs.
    struct StageTimes {
        StageTiming damageTest, grab, compose, handOff;
        std::array<int64_t, FrameDeadlines::kStages> lostByStage{};
        std::vector<FrameDeadlines::Overrun> overruns;
    };
    StageTimes stageTimes() const;

    static int64_t nowMicros();
    // The longest a still screen goes without a frame, in microseconds.
    static constexpr int64_t kLongestStill = 500'000;

private:
    void run();

    ScreenCaptureBackend& m_backend;
    std::mutex m_filterMutex;
    ContentFilter m_filter;
    StreamConfiguration m_configuration;
    int m_fps;
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_end{-1}; // with m_stop: the time up to which deadlines are still handled
    std::atomic<int64_t> m_skipped{0};
    std::atomic<int64_t> m_idle{0};
    std::atomic<bool> m_forceNextFrame{false};
    bool m_filterChanged = false; // under m_filterMutex
    struct Pause {
        int64_t from = 0;
        std::optional<int64_t> until;
    };
    std::mutex m_pauseMutex;
    std::deque<Pause> m_pauses;
    mutable std::mutex m_timesMutex;
    StageTimes m_times;
    std::thread m_thread;
};
