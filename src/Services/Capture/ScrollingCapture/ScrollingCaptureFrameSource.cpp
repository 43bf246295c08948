#include "ScrollingCaptureFrameSource.h"

#include "Platform/ScreenCapture/CaptureFrameSource.h"
#include "Services/Capture/ScreenCaptureManager.h"

#include <algorithm>
#include <chrono>

namespace {
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

ScrollingCaptureFrameSource::ScrollingCaptureFrameSource(int previewFPS, ScreenCaptureManager& manager)
    : m_manager(manager), m_minimumPublishInterval(1.0 / std::max(previewFPS, 1)) {}

ScrollingCaptureFrameSource::~ScrollingCaptureFrameSource() {
    stop();
}

bool ScrollingCaptureFrameSource::start(const PreparedAreaCaptureContext& context,
                                        std::function<void(ScrollingCaptureFrame)> frameHandler,
                                        std::function<void(QString)> failureHandler) {
    stop();
    m_onFrame = std::move(frameHandler);
    m_onFailure = std::move(failureHandler);
    m_lastPublishedAt = 0;
    m_nextSequenceNumber = 0;
    StreamConfiguration configuration = m_manager.makeAreaStreamConfiguration(context, 30, false);
    configuration.queueDepth = 2;
    m_stream = std::make_unique<CaptureFrameSource>(m_manager.backend());
    CaptureFrameSource* stream = m_stream.get();
    connect(
        stream, &CaptureFrameSource::frameArrived, this,
        [this, stream](const QImage& frame, qint64 timestampNs) {
            if (m_stream.get() != stream)
                return;
            const double capturedAt = double(timestampNs) / 1e9;
            auto accepted = accept(frame, capturedAt, steadySeconds());
            stream->frameConsumed();
            if (accepted && m_onFrame) {
                auto handler = m_onFrame;
                handler(std::move(*accepted));
            }
        },
        Qt::QueuedConnection);
    connect(
        stream, &CaptureFrameSource::failed, this,
        [this, stream](const QString& description) {
            if (m_stream.get() != stream || !m_onFailure)
                return;
            auto handler = m_onFailure;
            handler(description);
        },
        Qt::QueuedConnection);
    stream->start(context.contentFilter, configuration);
    return stream->isRunning();
}

std::optional<ScrollingCaptureFrame> ScrollingCaptureFrameSource::accept(const QImage& image,
                                                                         double capturedAt, double now) {
    if (image.isNull() || !(capturedAt > 0))
        return std::nullopt;
    if (m_nextSequenceNumber > 0 && now - m_lastPublishedAt < m_minimumPublishInterval)
        return std::nullopt;
    m_lastPublishedAt = now;
    ++m_nextSequenceNumber;
    return ScrollingCaptureFrame{m_nextSequenceNumber, image, capturedAt, std::nullopt};
}

void ScrollingCaptureFrameSource::stop() {
    m_onFrame = nullptr;
    m_onFailure = nullptr;
    if (auto stream = std::move(m_stream)) {
        stream->disconnect(this);
        stream->stop();
    }
}

bool ScrollingCaptureFrameSource::isRunning() const {
    return m_stream && m_stream->isRunning();
}
