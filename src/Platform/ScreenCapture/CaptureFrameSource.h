#pragma once

#include "ScreenCaptureBackend.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

// Delivers timed frames of one display (cropped and scaled as the configuration says) at the
// configuration's frame interval, grabbed on a worker thread of its own. Frames are dropped, not
// queued, when the receiver falls behind by more than the queue depth.
class CaptureFrameSource : public QObject {
    Q_OBJECT
public:
    explicit CaptureFrameSource(ScreenCaptureBackend& backend, QObject* parent = nullptr);
    ~CaptureFrameSource() override;

    // Starts delivering; a running source restarts with the new filter and configuration.
    void start(const ContentFilter& filter, const StreamConfiguration& configuration);
    void stop();
    bool isRunning() const { return m_thread != nullptr; }
    // Grabs no more frames, from any thread at once; `stop()` (on the thread that started the
    // source) ends the worker later. For a receiver that has what it wanted.
    void halt() { m_halted->store(true); }

    // The receiver calls this when it is done with a frame, so that a new one may be queued.
    void frameConsumed();

Q_SIGNALS:
    // `timestampNs` is the steady clock at the grab.
    void frameArrived(const QImage& frame, qint64 timestampNs);
    void failed(const QString& description);

private:
    ScreenCaptureBackend& m_backend;
    QThread* m_thread = nullptr;
    std::shared_ptr<std::atomic<int>> m_inFlight = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> m_halted = std::make_shared<std::atomic<bool>>(false);
};
