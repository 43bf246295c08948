/*
 * Runs one capture stream at a time and turns its raw frames into numbered, rate-limited ones for
 * a single handler. Stream signals are queued to this object's thread, checked against the token
 * of the current start, and passed to deliver, which throttles and numbers them. Stopping drops
 * the handlers and the token before the stream, so events still queued find nothing to act on.
 */
#include "ScrollingCaptureFrameSource.h"

#include "Platform/ScreenCapture/CaptureFrameSource.h"
#include "ScrollingCaptureSessionMetrics.h"
#include "Services/Capture/ScreenCaptureManager.h"

#include <QTimer>
#include <cmath>

// A rate of zero or less counts as 1, which keeps the division valid and gives an interval of one
// second.
ScrollingCaptureFrameSource::ScrollingCaptureFrameSource(ScreenCaptureBackend& backend, int previewFPS,
                                                         QObject* parent)
    : QObject(parent), m_backend(backend), m_minimumPublishInterval(1.0 / double(std::max(previewFPS, 1))) {}

ScrollingCaptureFrameSource::~ScrollingCaptureFrameSource() {
    stop();
}

void ScrollingCaptureFrameSource::start(const PreparedAreaCaptureContext& context,
                                        const StreamConfiguration& configuration,
                                        std::function<void(ScrollingCaptureFrame)> frameHandler,
                                        std::function<void(QString)> failureHandler) {
    // Must come before the handlers are stored, since stop clears them.
    stop();
    m_onFrame = std::move(frameHandler);
    m_onFailure = std::move(failureHandler);
    m_lastPublishedAt = 0;
    m_nextSequenceNumber = 0;
    m_stream = std::make_unique<CaptureFrameSource>(m_backend);
    auto token = std::make_shared<int>(0);
    m_streamToken = token;
    CaptureFrameSource* stream = m_stream.get();
    QPointer<ScrollingCaptureFrameSource> self(this);
    // Queued onto the main thread; a frame or error of an earlier start finds another token.
    connect(
        stream, &CaptureFrameSource::frameArrived, this,
        [self, token, stream](const QImage& frame, qint64 timestampNs) {
            // The lambda holds its own share of the token, so that address can't be reused by a
            // later start while this event is pending.
            if (!self || self->m_streamToken != token)
                return; // the stream that sent it may be gone
            // Acknowledged before delivery, also for frames the throttle drops; the handler may
            // call stop, which destroys the stream.
            stream->frameConsumed();
            self->deliver(frame, double(timestampNs) / 1e9, scrollingCaptureUptime());
        },
        Qt::QueuedConnection);
    connect(
        stream, &CaptureFrameSource::failed, this,
        [self, token](const QString& description) {
            if (!self || self->m_streamToken != token || !self->m_onFailure)
                return;
            // Called through a copy, because the handler may stop or restart the source and so
            // replace m_onFailure while it runs.
            auto handler = self->m_onFailure;
            handler(description);
        },
        Qt::QueuedConnection);
    stream->start(context.contentFilter, configuration);
}

void ScrollingCaptureFrameSource::deliver(const QImage& image, double capturedAt, double now) {
    if (image.isNull() || !std::isfinite(capturedAt) || capturedAt <= 0)
        return;
    // A dropped frame uses up no number, so published numbers stay consecutive, which the ring's
    // settled-frame lookup relies on to recognise neighbours.
    if (now - m_lastPublishedAt < m_minimumPublishInterval)
        return;
    m_lastPublishedAt = now;
    ++m_nextSequenceNumber;
    if (!m_onFrame)
        return;
    auto handler = m_onFrame;
    handler(ScrollingCaptureFrame{m_nextSequenceNumber, image, capturedAt, std::nullopt});
}

void ScrollingCaptureFrameSource::stop() {
    m_onFrame = nullptr;
    m_onFailure = nullptr;
    m_streamToken.reset();
    if (!m_stream)
        return;
    m_stream->stop();
    m_stream.reset();
}

bool ScrollingCaptureFrameSource::isRunning() const {
    return m_stream && m_stream->isRunning();
}
