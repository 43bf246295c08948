#pragma once

#include "ScrollingCaptureFrameRing.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class CaptureFrameSource;
class ScreenCaptureBackend;
struct PreparedAreaCaptureContext;
struct StreamConfiguration;

// The live stream of the selected region: numbered frames, throttled to the preview rate and
// handed to the main thread. Created, started and stopped on the main thread.
class ScrollingCaptureFrameSource : public QObject {
    Q_OBJECT
public:
    ScrollingCaptureFrameSource(ScreenCaptureBackend& backend, int previewFPS, QObject* parent = nullptr);
    ~ScrollingCaptureFrameSource() override;

    // Starts (after stopping a running stream) with the prepared context's filter and the stream
    // configuration built for it.
    void start(const PreparedAreaCaptureContext& context, const StreamConfiguration& configuration,
               std::function<void(ScrollingCaptureFrame)> frameHandler,
               std::function<void(QString)> failureHandler);
    void stop();
    bool isRunning() const;

    double minimumPublishInterval() const { return m_minimumPublishInterval; }

    // One grabbed frame, as the stream delivers it: published unless it comes closer than the
    // interval to the last one. `now` is the steady clock in seconds. Exposed for the tests.
    void deliver(const QImage& image, double capturedAt, double now);

private:
    ScreenCaptureBackend& m_backend;
    double m_minimumPublishInterval;
    std::unique_ptr<CaptureFrameSource> m_stream;
    std::shared_ptr<int> m_streamToken; // identifies the current start; late frames of an old one drop
    double m_lastPublishedAt = 0;
    qint64 m_nextSequenceNumber = 0;
    std::function<void(ScrollingCaptureFrame)> m_onFrame;
    std::function<void(QString)> m_onFailure;
};
