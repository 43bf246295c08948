#pragma once

#include <QCoroTask>
#include <QImage>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>

// Runs commits one at a time on the main thread: at most one runs and at most one waits, and a
// newer request replaces the waiting one.
class ScrollingCaptureCommitScheduler {
public:
    struct Request {
        qint64 sequenceNumber = 0;
        QString reason;
        std::optional<int> expectedSignedDeltaPixels;
        double requestedAt = 0;
    };
    using Operation = std::function<QCoro::Task<void>(Request)>;

    ScrollingCaptureCommitScheduler(std::function<void()> onRequestCoalesced, Operation operation);
    ~ScrollingCaptureCommitScheduler();

    Request schedule(const QString& reason, std::optional<int> expectedSignedDeltaPixels);
    void cancel();
    void discardPendingRequest() { m_pending.reset(); }
    bool hasPendingWork() const { return m_current || m_pending || m_runner; }
    QCoro::Task<void> waitForIdle();

    const std::optional<Request>& currentRequest() const { return m_current; }
    const std::optional<Request>& pendingRequest() const { return m_pending; }

private:
    struct Runner {
        bool cancelled = false;
    };
    QCoro::Task<void> run(std::shared_ptr<Runner> runner);

    std::function<void()> m_onRequestCoalesced;
    Operation m_operation;
    std::shared_ptr<Runner> m_runner;
    std::optional<Request> m_current;
    std::optional<Request> m_pending;
    qint64 m_nextSequenceNumber = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Brings a frame to the exact pixel size of the session's output, promoting the scale where the
// output asks for more pixels than the source gives; none when that size cannot be reached.
namespace ScrollingCaptureCommitFrameNormalizer {
std::optional<QImage> normalize(const QImage& image, const QSizeF& logicalSize, double sourceScaleFactor,
                                double minimumOutputScaleFactor,
                                const std::optional<QString>& colorSpaceName);
} // namespace ScrollingCaptureCommitFrameNormalizer
