#pragma once

#include "ScrollingCaptureFrameRing.h"

#include <QObject>
#include <functional>
#include <memory>

class CaptureFrameSource;
class ScreenCaptureBackend;
class ScreenCaptureManager;
struct PreparedAreaCaptureContext;

// The live stream of the selected region: the capture engine's frame source at the prepared
// context, throttled to `previewFPS`, each frame numbered from 1 per start and handed to the main
// thread. Our own windows are left out of every frame by the prepared context's filter.
class ScrollingCaptureFrameSource : public QObject {
    Q_OBJECT
public:
    ScrollingCaptureFrameSource(int previewFPS, ScreenCaptureManager& manager);
    ~ScrollingCaptureFrameSource() override;

    double minimumPublishInterval() const { return m_minimumPublishInterval; }
    // A start stops a running stream first. False when the stream cannot start.
    bool start(const PreparedAreaCaptureContext& context,
               std::function<void(ScrollingCaptureFrame)> frameHandler,
               std::function<void(QString)> failureHandler);
    void stop();
    bool isRunning() const;

    // The throttle and numbering of one start, fed by the stream (also by tests).
    std::optional<ScrollingCaptureFrame> accept(const QImage& image, double capturedAt, double now);

private:
    ScreenCaptureManager& m_manager;
    double m_minimumPublishInterval;
    std::unique_ptr<CaptureFrameSource> m_stream;
    double m_lastPublishedAt = 0;
    std::int64_t m_nextSequenceNumber = 0;
    std::function<void(ScrollingCaptureFrame)> m_onFrame;
    std::function<void(QString)> m_onFailure;
};
