#include "SingleFrameStreamCaptureSession.h"

#include "Platform/ScreenCapture/CaptureFrameSource.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QTimer>

void SingleFrameStreamCaptureSession::attach(Continuation continuation,
                                             std::shared_ptr<CaptureFrameSource> stream,
                                             std::function<void()> cancelTimeout) {
    const std::lock_guard guard(m_lock);
    m_continuation = std::move(continuation);
    m_stream = std::move(stream);
    m_cancelTimeout = std::move(cancelTimeout);
}

bool SingleFrameStreamCaptureSession::isFinished() const {
    const std::lock_guard guard(m_lock);
    return m_finished;
}

void SingleFrameStreamCaptureSession::finish(Result result) {
    Continuation continuation;
    std::shared_ptr<CaptureFrameSource> stream;
    std::function<void()> cancelTimeout;
    {
        const std::lock_guard guard(m_lock);
        if (m_finished)
            return;
        m_finished = true;
        continuation = std::exchange(m_continuation, {});
        stream = std::exchange(m_stream, {});
        cancelTimeout = std::exchange(m_cancelTimeout, {});
    }
    // No frame after the one that ended it: the stop below runs later, and what the stream grabs
    // from may be gone by then.
    if (stream)
        stream->halt();
    // Nothing runs under the lock: the callbacks may come back into the session.
    if (cancelTimeout)
        cancelTimeout();
    if (continuation)
        continuation(std::move(result));
    // The stream's own worker may be the caller, and stopping waits for that worker: the stop goes
    // to the main thread, where the source was made.
    if (stream && QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [stream] { stream->stop(); }, Qt::QueuedConnection);
}

void SingleFrameStreamCaptureSession::streamDidOutput(const QImage& frame, SampleType type,
                                                      std::optional<int> frameStatus) {
    if (type != SampleType::screen || frame.isNull())
        return;
    if (frameStatus && *frameStatus != completeFrameStatus)
        return;
    // A copy of our own: the stream's buffers go back to it.
    QImage image = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull() && image.constBits() == frame.constBits())
        image = frame.copy();
    if (image.isNull()) {
        finish(
            std::unexpected(CaptureError::captureFailed(CaptureErrorText::failedToCreateImageFromFrame())));
        return;
    }
    finish(std::move(image));
}

void SingleFrameStreamCaptureSession::streamDidStop(const CaptureError& error) {
    finish(std::unexpected(error));
}

QCoro::Task<SingleFrameStreamCaptureSession::Result>
SingleFrameStreamCaptureSession::captureFrame(ScreenCaptureBackend& backend, ContentFilter filter,
                                              StreamConfiguration configuration,
                                              std::chrono::milliseconds timeout) {
    auto session = std::make_shared<SingleFrameStreamCaptureSession>();
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    auto stream = std::make_shared<CaptureFrameSource>(backend);
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [session] {
        session->finish(
            std::unexpected(CaptureError::captureFailed(CaptureErrorText::unableToCaptureSelectedArea())));
    });
    // Stored before the stream starts, so the first frame finds them.
    session->attach(
        [promise](Result result) {
            promise->addResult(std::move(result));
            promise->finish();
        },
        stream, [timer] { QMetaObject::invokeMethod(timer, &QObject::deleteLater, Qt::QueuedConnection); });
    // Straight from the stream's worker, the source's frames or its error.
    QObject::connect(
        stream.get(), &CaptureFrameSource::frameArrived, stream.get(),
        [session](const QImage& frame, qint64) { session->streamDidOutput(frame, SampleType::screen); },
        Qt::DirectConnection);
    QObject::connect(
        stream.get(), &CaptureFrameSource::failed, stream.get(),
        [session](const QString& description) {
            session->streamDidStop(CaptureError::captureFailed(description));
        },
        Qt::DirectConnection);
    configuration.queueDepth = 1;
    stream->start(filter, configuration);
    timer->start(int(timeout.count()));
    Result result = co_await future;
    co_return result;
}
