#include "GIFConversionJob.h"

#include "GIFFrameTimeline.h"
#include "StreamingGIFWriter.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFile>
#include <QPromise>
#include <cmath>

GIFConversionJob::GIFConversionJob(std::unique_ptr<MovieSampleReader> reader, double durationSeconds,
                                   QSize outputSize, QString outputPath, Options options,
                                   ProgressCallback onProgress, EncoderFactory encoders)
    : m_reader(std::move(reader)), m_durationSeconds(durationSeconds), m_outputSize(outputSize),
      m_outputPath(std::move(outputPath)), m_options(options), m_onProgress(std::move(onProgress)),
      m_encoders(std::move(encoders)) {}

void GIFConversionJob::cancel() {
    std::lock_guard lock(m_cancelLock);
    m_isCancelled = true;
}

bool GIFConversionJob::cancelled() const {
    std::lock_guard lock(m_cancelLock);
    return m_isCancelled;
}

void GIFConversionJob::report(double fraction) {
    if (!m_onProgress)
        return;
    // Posted to the main thread in order; the callback outlives the job by copy.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [callback = m_onProgress, fraction] { callback(fraction); },
        Qt::QueuedConnection);
}

QCoro::Task<std::expected<int, GIFConversionError>> GIFConversionJob::run() {
    using Result = std::expected<int, GIFConversionError>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    GIFConversionJob* job = this;
    m_queue.async([job, promise] {
        Result result = job->convertSynchronously();
        if (!result)
            QFile::remove(job->m_outputPath);
        promise->addResult(std::move(result));
        promise->finish();
    });
    co_return co_await future;
}

std::expected<int, GIFConversionError> GIFConversionJob::convertSynchronously() {
    auto encoder = m_encoders(m_outputSize);
    if (!encoder)
        return std::unexpected(GIFConversionError::destinationCreationFailed());
    auto opened = StreamingGIFWriter::open(m_outputPath, m_outputSize.width(), m_outputSize.height(),
                                           m_options.loopCount, std::move(*encoder));
    if (!opened)
        return std::unexpected(opened.error());
    StreamingGIFWriter& writer = **opened;
    GIFFrameTimeline timeline(m_durationSeconds, m_options.fps);

    bool holding = false;
    int heldIndex = -1;
    std::optional<QImage> pending;
    int written = 0;
    int lastPercentage = -1;
    std::optional<double> startTime;

    const auto apply =
        [&](const std::vector<GIFFrameTimeline::Event>& events) -> std::expected<void, GIFConversionError> {
        for (const auto& event : events) {
            if (event.kind == GIFFrameTimeline::Event::Kind::flush) {
                if (!pending)
                    continue;
                if (auto appended = writer.append(*pending, event.value); !appended)
                    return appended;
                pending.reset();
                ++written;
            } else if (holding && event.value == heldIndex) {
                auto image = m_reader->renderHeldSample(m_outputSize);
                if (!image)
                    return std::unexpected(GIFConversionError::noFrames());
                pending = std::move(*image);
            }
        }
        return {};
    };

    while (true) {
        if (cancelled())
            return std::unexpected(GIFConversionError::cancelled());
        auto next = m_reader->readNextSample();
        if (!next)
            return std::unexpected(GIFConversionError::readFailed(next.error().localizedDescription()));
        if (!*next)
            break;
        if (!m_reader->sampleHasImage())
            continue;
        const double time = m_reader->samplePresentationSeconds();
        if (!startTime)
            startTime = time;
        const double t = time - *startTime;
        if (auto applied = apply(timeline.advance(t)); !applied)
            return std::unexpected(applied.error());
        m_reader->holdSample();
        holding = true;
        timeline.setCurrent(++heldIndex);
        const int percentage = int(std::floor(std::min(t / m_durationSeconds, 1.0) * 100));
        if (percentage > lastPercentage) {
            report(percentage / 100.0 * 0.98);
            lastPercentage = percentage;
        }
    }
    if (cancelled())
        return std::unexpected(GIFConversionError::cancelled());
    if (auto applied = apply(timeline.finish()); !applied)
        return std::unexpected(applied.error());
    if (written == 0)
        return std::unexpected(GIFConversionError::noFrames());
    if (auto finished = writer.finish(); !finished)
        return std::unexpected(finished.error());
    report(1);
    return written;
}
