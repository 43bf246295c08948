#pragma once

#include "CaptureTypes.h"

#include <QCoroTask>
#include <QImage>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class CaptureFrameSource;
class ScreenCaptureBackend;

// Turns the first complete frame of a frame stream into one still image and stops the stream.
// The stream-based counterpart of the engine's single-image grab; no capture road starts one.
// Any thread may call it: the stream delivers on its own worker, a timeout fires on the main
// thread, and whichever comes first decides the one result.
class SingleFrameStreamCaptureSession {
public:
    using Result = std::expected<QImage, CaptureError>;
    using Continuation = std::function<void(Result)>;
    enum class SampleType { screen, audio };
    static constexpr int completeFrameStatus = 0;

    SingleFrameStreamCaptureSession() = default;

    // What the starter stores before the first frame can arrive: the waiting request, the stream
    // to stop (stopped on the main thread) and the timeout to cancel.
    void attach(Continuation continuation, std::shared_ptr<CaptureFrameSource> stream,
                std::function<void()> cancelTimeout);
    // Delivers the result once; every later call is ignored.
    void finish(Result result);
    // A sample of the stream. Only complete screen frames count; a frame without a status is taken
    // as complete.
    void streamDidOutput(const QImage& frame, SampleType type, std::optional<int> frameStatus = std::nullopt);
    void streamDidStop(const CaptureError& error);
    bool isFinished() const;

    // One frame of what `filter` and `configuration` select, through a frame source of `backend`;
    // the stream's error, or a capture failure when no frame comes within `timeout`.
    static QCoro::Task<Result> captureFrame(ScreenCaptureBackend& backend, ContentFilter filter,
                                            StreamConfiguration configuration,
                                            std::chrono::milliseconds timeout);

private:
    mutable std::mutex m_lock;
    Continuation m_continuation;
    std::shared_ptr<CaptureFrameSource> m_stream;
    std::function<void()> m_cancelTimeout;
    bool m_finished = false;
};
