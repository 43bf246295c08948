/*
 * Reads a movie sample by sample, renders the pictures the timeline picks and writes them as an
 * animated GIF. run puts the whole conversion on the job's queue, while FramePipeline encodes on
 * queues of its own. Encoded frames are collected and written on the job's thread in submission
 * order, so the writer sees one thread. A picture waits in `pending` until the timeline's flush
 * event brings its delay. On failure or cancellation, run deletes the output file.
 */
#include "GIFConversionJob.h"

#include "GIFFrameTimeline.h"
#include "StreamingGIFWriter.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFile>
#include <QPromise>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <deque>
#include <future>

namespace {

// Encodes frames on workers that each own an encoder, while the job goes on reading, and hands
// them to the sink in submission order. At most two frames per worker are in flight, so memory
// stays flat however long the movie.
class FramePipeline {
public:
    using Sink = std::function<std::expected<void, GIFConversionError>(const QByteArray&, int)>;

    // Builds all encoders up front; if one cannot be made, the caller gets an error and no
    // half-equipped pipeline.
    static std::expected<std::unique_ptr<FramePipeline>, GIFConversionError>
    create(const GIFConversionJob::EncoderFactory& factory, QSize size, int workerCount, Sink sink) {
        std::unique_ptr<FramePipeline> pipeline(new FramePipeline(std::move(sink)));
        for (int i = 0; i < workerCount; ++i) {
            auto encoder = factory(size);
            if (!encoder)
                return std::unexpected(GIFConversionError::destinationCreationFailed());
            pipeline->m_workers.push_back(
                {std::move(*encoder), std::make_unique<SerialQueue>("com.zelk.screenshot.gif-encoding")});
        }
        return pipeline;
    }

    ~FramePipeline() {
        // A job that stops early still waits for its encoders before they go.
        for (auto& frame : m_inFlight)
            frame.encoded.wait();
    }

    // Blocks on the oldest frame once the limit is reached, which holds the reader back to the
    // encoders' pace. With two workers, frames 0 to 3 may be in flight; frame 4 first waits for
    // frame 0 and then goes to the same worker. An error returned here may therefore belong to an
    // earlier frame.
    std::expected<void, GIFConversionError> submit(QImage image, int delayCentiseconds) {
        if (m_inFlight.size() >= 2 * m_workers.size())
            if (auto written = writeOldest(); !written)
                return written;
        Worker& worker = m_workers[m_next++ % m_workers.size()];
        auto promise = std::make_shared<std::promise<std::expected<QByteArray, MediaError>>>();
        m_inFlight.push_back({promise->get_future(), delayCentiseconds});
        // The bare encoder pointer stays valid because the worker's queue stops before its encoder
        // is destroyed.
        worker.queue->async([promise, encoder = worker.encoder.get(), image = std::move(image)] {
            promise->set_value(encoder->encodeSingleFrameGIF(image));
        });
        return {};
    }

    // Has to run before the file is finished, or the frames still in flight would be missing from
    // it.
    std::expected<void, GIFConversionError> drain() {
        while (!m_inFlight.empty())
            if (auto written = writeOldest(); !written)
                return written;
        return {};
    }

private:
    struct Worker {
        std::unique_ptr<GIFFrameEncoder> encoder;
        std::unique_ptr<SerialQueue> queue; // declared last: stops before its encoder goes
    };
    struct InFlight {
        std::future<std::expected<QByteArray, MediaError>> encoded;
        int delayCentiseconds = 0;
    };

    explicit FramePipeline(Sink sink) : m_sink(std::move(sink)) {}

    std::expected<void, GIFConversionError> writeOldest() {
        InFlight frame = std::move(m_inFlight.front());
        // Taken off the queue before get(), which uses the future up; the destructor must not wait
        // on a spent one.
        m_inFlight.pop_front();
        const auto encoded = frame.encoded.get();
        if (!encoded)
            return std::unexpected(GIFConversionError::finalizationFailed());
        return m_sink(*encoded, frame.delayCentiseconds);
    }

    Sink m_sink;
    std::vector<Worker> m_workers;
    std::deque<InFlight> m_inFlight; // after the workers: its futures are waited for first
    std::size_t m_next = 0;
};

// One thread is the job's own (reading and scaling); the rest encode. An encoder costs about a
// frame and a half to set up and tear down, one after another before the first frame: a GIF of n
// frames is done soonest by about sqrt(n / 1.5) of them, so a short one takes fewer.
int encodingWorkerCount(int frames) {
    // 6 frames give sqrt(4) = 2 workers and 24 give 4, the upper bound. On a single core the first
    // term is 0, and the clamp still leaves one worker.
    const int byLength = std::max(1, int(std::lround(std::sqrt(std::max(frames, 1) / 1.5))));
    return std::clamp(std::min(QThread::idealThreadCount() - 1, byLength), 1, 4);
}

} // namespace

GIFConversionJob::GIFConversionJob(std::unique_ptr<MovieSampleReader> reader, double durationSeconds,
                                   QSize outputSize, QString outputPath, Options options,
                                   ProgressCallback onProgress, EncoderFactory encoders)
    : m_reader(std::move(reader)), m_durationSeconds(durationSeconds), m_outputSize(outputSize),
      m_outputPath(std::move(outputPath)), m_options(options), m_onProgress(std::move(onProgress)),
      m_encoders(std::move(encoders)) {}

// The flag is only polled between samples, so the conversion stops at its next check and not at
// once.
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
    // The queued block uses this bare pointer, so the job has to stay alive until the block has
    // ended.
    GIFConversionJob* job = this;
    m_queue.async([job, promise] {
        // The writer and the pipeline are locals of this call, so both are gone before the file is
        // removed.
        Result result = job->convertSynchronously();
        if (!result)
            QFile::remove(job->m_outputPath);
        promise->addResult(std::move(result));
        promise->finish();
    });
    co_return co_await future;
}

std::expected<int, GIFConversionError> GIFConversionJob::convertSynchronously() {
    std::unique_ptr<StreamingGIFWriter> file; // before the pipeline: outlives its frames in flight
    GIFFrameTimeline timeline(m_durationSeconds, m_options.fps);
    // The sink captures `file` while it is still empty; this works because nothing is submitted
    // before the file is open.
    auto made = FramePipeline::create(
        m_encoders, m_outputSize, encodingWorkerCount(timeline.gridCount()),
        [&file](const QByteArray& encoded, int delay) { return file->appendEncoded(encoded, delay); });
    if (!made)
        return std::unexpected(made.error());
    FramePipeline& pipeline = **made;
    auto opened = StreamingGIFWriter::open(m_outputPath, m_outputSize.width(), m_outputSize.height(),
                                           m_options.loopCount, nullptr);
    if (!opened)
        return std::unexpected(opened.error());
    file = std::move(*opened);

    bool holding = false;
    // Number of the held sample, counting only samples with an image. The timeline gets the same
    // number through setCurrent, and its events refer to it.
    int heldIndex = -1;
    std::optional<QImage> pending;
    int written = 0;
    int lastPercentage = -1;
    std::optional<double> startTime;

    const auto apply =
        [&](const std::vector<GIFFrameTimeline::Event>& events) -> std::expected<void, GIFConversionError> {
        for (const auto& event : events) {
            if (event.kind == GIFFrameTimeline::Event::Kind::flush) {
                // A flush with no rendered picture has nothing to write.
                if (!pending)
                    continue;
                if (auto queued = pipeline.submit(std::move(*pending), event.value); !queued)
                    return queued;
                pending.reset();
                // Counts submitted frames; the number is returned only after all of them were
                // drained and the file was finished.
                ++written;
            } else if (holding && event.value == heldIndex) {
                // Rendering waits until the timeline asks for the sample, so samples it passes
                // over cost no scaling.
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
        // Times count from the first sample with an image, so a movie that starts at 5 s still
        // begins its GIF at 0.
        if (!startTime)
            startTime = time;
        const double t = time - *startTime;
        // Comes before holdSample: these events concern the time up to the new sample and must
        // render the one held so far.
        if (auto applied = apply(timeline.advance(t)); !applied)
            return std::unexpected(applied.error());
        m_reader->holdSample();
        holding = true;
        timeline.setCurrent(++heldIndex);
        const int percentage = int(std::floor(std::min(t / m_durationSeconds, 1.0) * 100));
        // Reports each whole percentage at most once and never goes backwards. Reading covers the
        // range up to 0.98, so 50% is sent as 0.49; the final 1 follows only when the file is
        // finished.
        if (percentage > lastPercentage) {
            report(percentage / 100.0 * 0.98);
            lastPercentage = percentage;
        }
    }
    // Last look at the flag; from here on the conversion runs to its end.
    if (cancelled())
        return std::unexpected(GIFConversionError::cancelled());
    // Brings out the events still due after the last sample, which is still held and can be
    // rendered.
    if (auto applied = apply(timeline.finish()); !applied)
        return std::unexpected(applied.error());
    if (written == 0)
        return std::unexpected(GIFConversionError::noFrames());
    if (auto drained = pipeline.drain(); !drained)
        return std::unexpected(drained.error());
    if (auto finished = file->finish(); !finished)
        return std::unexpected(finished.error());
    report(1);
    return written;
}
