/*
 * Takes one movie through to a finished GIF: it opens the reader on a pool thread, checks the
 * track, computes the output size, runs a GIFConversionJob on a reserved hidden file and moves the
 * result to a free visible name. The checks that refuse a movie come before the reservation, so
 * they leave no file to clean up. The coroutine and the caller share the job pointer through
 * Cancellation, under its mutex. A separate sweep deletes hidden files left by killed runs,
 * matching the names that the conversion reserves.
 */
#include "GIFConverter.h"

#include "Platform/Foundation/FileOperations.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrentRun>
#include <cmath>

namespace GIFConverter {

// Connects a caller's cancellation to the job while it runs.
struct CancellationLink {
    // A cancel that came before the job existed is remembered in the flag and passed on here.
    // Passing null detaches the job, which has to happen before the job is destroyed.
    static void attach(Cancellation& c, GIFConversionJob* job) {
        std::lock_guard lock(c.m_mutex);
        c.m_job = job;
        if (c.m_cancelled && job)
            job->cancel();
    }
};

void Cancellation::cancel() {
    // The lock is held across the call into the job, so a detach on another thread waits until
    // that call is over and the pointer cannot dangle meanwhile.
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_job)
        m_job->cancel();
}

bool Cancellation::isCancelled() const {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

// A 1920x1080 movie with maxWidth 960 gets scale 0.5 and becomes 960x540, while a 640x480 one
// would get 1.5, is capped at 1 and keeps its size. A 2000x1 strip gets 0.48, its height rounds to
// 0 and is lifted to 1.
QSize outputSize(QSize naturalSize, double maxWidth) {
    double scale = std::min(maxWidth / naturalSize.width(), 1.0);
    // A NaN maxWidth comes through std::min as NaN because it is the first argument; the movie
    // then keeps its own size.
    if (std::isnan(scale))
        scale = 1;
    const auto side = [scale](int length) {
        const double scaled = std::round(length * scale); // halves away from zero
        // Clamped while still a double, so the cast to int stays in range; 65535 is the largest
        // side a GIF's 16-bit size fields can hold.
        return int(std::max(1.0, std::min(scaled, 65535.0)));
    };
    return {side(naturalSize.width()), side(naturalSize.height())};
}

namespace {

// The hidden name a GIF is written under: "." + the movie's name + ".gif", then " 2"… when taken,
// then ".partial".
const QString partialExtension = QStringLiteral("partial");

// Strips just the last suffix, so "demo.v2.mov" gives ".demo.v2.gif". The pattern in
// sweepStalePartials has to keep matching names built from this.
QString partialStem(const QFileInfo& movie) {
    return u'.' + movie.completeBaseName() + QStringLiteral(".gif");
}

void logInvalid(const QString& file, const QString& key, const QString& value) {
    DiagnosticLogger::shared().log(DiagnosticLogLevel::error, DiagnosticLogCategory::recording,
                                   QStringLiteral("GIF conversion invalid video"),
                                   LogContext{{QStringLiteral("file"), file}, {key, value}});
}

} // namespace

QCoro::Task<std::expected<QString, GIFConversionError>> convert(QString videoPath, Options options,
                                                                std::function<void(double)> onProgress,
                                                                std::shared_ptr<Cancellation> cancellation,
                                                                Dependencies dependencies) {
    const QFileInfo movie(videoPath);
    const QString fileName = movie.fileName();
    logInfo(DiagnosticLogCategory::recording, QStringLiteral("GIF conversion pipeline started"),
            LogContext{{QStringLiteral("file"), fileName},
                       {QStringLiteral("fps"), QString::number(options.fps)},
                       {QStringLiteral("maxWidth"), QString::number(std::llround(options.maxWidth))}});

    using Opened = std::expected<std::unique_ptr<MovieSampleReader>, MediaError>;
    auto open = dependencies.openReader;
    // Futures copy their results: the reader travels in a shared box.
    auto opening = QtConcurrent::run([open, videoPath] { return std::make_shared<Opened>(open(videoPath)); });
    // Opening runs off the calling thread, and the coroutine is suspended until the result is
    // there.
    std::shared_ptr<Opened> opened = co_await opening;
    if (!*opened) {
        // A file that is not a movie, or one cut short before its index, reads as invalid.
        logInvalid(fileName, QStringLiteral("reason"), opened->error().localizedDescription());
        co_return std::unexpected(GIFConversionError::invalidVideo());
    }
    std::unique_ptr<MovieSampleReader> reader = std::move(**opened);
    const MovieTrackInfo info = reader->trackInfo();
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // durations; infinity needs the second test.
    if (!(info.durationSeconds > 0) || !std::isfinite(info.durationSeconds)) {
        logInvalid(fileName, QStringLiteral("durationSeconds"), QString::number(info.durationSeconds));
        co_return std::unexpected(GIFConversionError::invalidVideo());
    }
    if (!info.hasVideoTrack) {
        logInvalid(fileName, QStringLiteral("durationSeconds"), QString::number(info.durationSeconds));
        co_return std::unexpected(GIFConversionError::invalidVideo());
    }
    // Keeps zero and negative widths away from the division in outputSize.
    if (info.naturalSize.width() <= 0 || info.naturalSize.height() <= 0)
        co_return std::unexpected(GIFConversionError::invalidVideo());
    const QSize size = outputSize(info.naturalSize, options.maxWidth);

    // Written under a hidden name beside the movie and moved to its final name once whole, so that a
    // killed conversion leaves no partial GIF where the user looks.
    const QString folder = movie.absolutePath();
    auto reserved = FileOperations::reserveUniqueFile(folder, partialStem(movie), partialExtension);
    if (!reserved)
        co_return std::unexpected(GIFConversionError::destinationCreationFailed());
    const QString partialPath = *reserved;

    auto job = std::make_unique<GIFConversionJob>(std::move(reader), info.durationSeconds, size, partialPath,
                                                  GIFConversionJob::Options{options.fps, options.loopCount},
                                                  std::move(onProgress), dependencies.createEncoder);
    // Attached before run, so a cancel made while the movie was being opened reaches the job
    // before its loop starts.
    if (cancellation)
        CancellationLink::attach(*cancellation, job.get());
    auto running = job->run();
    auto frames = co_await running;
    // Detached on success and failure alike, before any return below destroys the job.
    if (cancellation)
        CancellationLink::attach(*cancellation, nullptr);
    // The job has already removed the file at the partial path when it reports an error.
    if (!frames)
        co_return std::unexpected(frames.error());
    const auto placed = FileOperations::moveToUniqueFile(partialPath, folder, movie.completeBaseName(),
                                                         QStringLiteral("gif"));
    if (!placed) {
        // The job succeeded and no longer looks after its file, so a failed move has to be cleaned
        // up here.
        QFile::remove(partialPath);
        co_return std::unexpected(GIFConversionError::writeFailed(placed.error().message));
    }
    const QString& outputPath = *placed;

    const qint64 bytes = QFileInfo(outputPath).size();
    logInfo(DiagnosticLogCategory::recording, QStringLiteral("GIF conversion completed"),
            LogContext{
                {QStringLiteral("file"), QFileInfo(outputPath).fileName()},
                {QStringLiteral("frames"), QString::number(*frames)},
                {QStringLiteral("outputSize"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height())},
                {QStringLiteral("fileSizeMB"), QString::number(double(bytes) / 1048576.0, 'f', 2)}});
    co_return outputPath;
}

int sweepStalePartials(const QString& folder, const QDateTime& writtenBefore) {
    // Stricter than the wildcard in the listing below: ".demo.gif.partial" and ".demo.gif
    // 2.partial" match, ".demo.partial" does not.
    static const QRegularExpression partial(
        QStringLiteral("^\\..+\\.gif(?: \\d+)?\\.%1$").arg(partialExtension));
    int removed = 0;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral(".*.") + partialExtension},
                                                   QDir::Files | QDir::Hidden | QDir::System)) {
        // Only what a conversion writes: a regular file, no link, from before this start.
        if (!partial.match(info.fileName()).hasMatch() || info.isSymLink() || !info.isFile() ||
            info.lastModified() >= writtenBefore)
            continue;
        // A file that cannot be deleted is left out of the count, and the loop goes on with the
        // next.
        if (QFile::remove(info.filePath())) {
            ++removed;
            logInfo(DiagnosticLogCategory::recording, QStringLiteral("Stale partial GIF removed"),
                    LogContext{{QStringLiteral("file"), info.fileName()}});
        }
    }
    return removed;
}

} // namespace GIFConverter
