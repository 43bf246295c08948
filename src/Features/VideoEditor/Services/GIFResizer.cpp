/*
 * Scales an animated GIF to a new canvas, predicts the size of the result and reads a GIF's basic
 * facts. A resize decodes the source twice: once to build a single palette for the whole
 * animation, and once to write the frames with it into a hidden file that finally replaces the
 * output. The estimate draws and encodes a few sampled frames the same way and scales their mean
 * size up to the full frame count. The work is synchronous; only resize moves it to a worker
 * thread.
 */
#include "GIFResizer.h"

#include "Features/VideoEditor/Models/VideoEditorExportLayout.h"
#include "Platform/Foundation/FileOperations.h"
#include "Platform/Media/GIFFrameEncoder.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Media/GIF/GIFImageSequence.h"
#include "Services/Media/GIF/StreamingGIFWriter.h"
#include "Shared/Localization/Texts/GIF.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QtConcurrentRun>
#include <cmath>

// Only a folder failure shows its detail to the user; for the other kinds the detail stays in the
// error and a fixed text is shown.
QString GIFResizeError::localizedDescription() const {
    switch (kind) {
    case Kind::cannotReadSource:
        return L10n::GIF::cannotReadSource();
    case Kind::noFrames:
        return L10n::GIF::noFramesInGIF();
    case Kind::cannotCreateDestination:
        return L10n::GIF::cannotCreateOutputFile();
    case Kind::finalizationFailed:
        return L10n::GIF::finalizeResizedFailed();
    case Kind::cannotCreateFolder:
        return detail;
    }
    return {};
}

namespace {

GIFResizeError failure(GIFResizeError::Kind kind, QString detail = {}) {
    return GIFResizeError{kind, std::move(detail)};
}

// The frame aspect-fit on opaque black: source transparency becomes black.
QImage drawnOnCanvas(const QImage& frame, QSize canvas) {
    QImage image(canvas, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(VideoEditorExportLayout::aspectFitRect(frame.size(), canvas), frame);
    return image;
}

// Removes the hidden file on every way out but the one that renames it into place.
struct TemporaryFile {
    QString path;
    ~TemporaryFile() {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

void logUndecodable(const QString& fileName, int count) {
    logWarning(
        DiagnosticLogCategory::export_, QStringLiteral("GIF frames could not be decoded"),
        LogContext{{QStringLiteral("file"), fileName}, {QStringLiteral("frames"), QString::number(count)}});
}

// The canvas of a resize: each side cut to whole pixels; empty when it cannot be written.
QSize canvasFor(QSizeF targetSize) {
    const auto side = [](double length) {
        // Limited before the cast, as an int cannot hold any double. The bound lies one above the
        // largest side a GIF can store, so 70000 becomes 65536 and is refused below instead of
        // being cut to fit. 480.9 gives 480, and 0.7 gives 0, which makes the canvas empty.
        return std::isfinite(length) ? int(std::clamp(std::trunc(length), 0.0, 65536.0)) : 0;
    };
    const QSize canvas(side(targetSize.width()), side(targetSize.height()));
    return canvas.isEmpty() || canvas.width() > 65535 || canvas.height() > 65535 ? QSize() : canvas;
}

} // namespace

// The sample does not depend on a target size, so one sample can serve estimates for several
// sizes. Gives none when nothing can be decoded or the caller loses interest.
std::optional<GIFSizeSample> GIFResizer::sample(const QUrl& sourceURL,
                                                const std::function<bool()>& stillWanted) {
    const QFileInfo file(sourceURL.toLocalFile());
    auto sequence = GIFImageSequence::open(file.absoluteFilePath());
    if (!sequence || sequence->frameCount() < 1)
        return std::nullopt;
    GIFSizeSample sample;
    sample.fileSize = file.size();
    sample.modified = file.lastModified().toMSecsSinceEpoch();
    // Every frame is decoded to reach the sampled ones, since each is drawn over those before it.
    const int announced = sequence->frameCount();
    const int wanted = std::min(announced, estimateSamples);
    while (auto frame = sequence->next()) {
        // Asked once per decoded frame, so a long file can be abandoned midway.
        if (stillWanted && !stillWanted())
            return std::nullopt;
        const qint64 next = qint64(sample.frames.size());
        // Picks the middle of equal stretches of the animation: 10 announced frames and 4 wanted
        // give the indexes 1, 3, 6 and 8. When no more frames are announced than wanted, each
        // index is its own and all are taken.
        if (next < wanted && sample.frameCount == int((2 * next + 1) * announced / (2 * wanted)))
            sample.frames.push_back(std::move(frame->image));
        // Counts the frames really decoded, which is the number the estimate multiplies by, not
        // the announced one.
        ++sample.frameCount;
    }
    if (sample.frames.empty())
        return std::nullopt;
    return sample;
}

std::optional<qint64> GIFResizer::estimateSize(const GIFSizeSample& sample, QSizeF targetSize) {
    const QSize canvas = canvasFor(targetSize);
    if (canvas.isEmpty() || sample.frames.empty())
        return std::nullopt;
    std::vector<QImage> drawn;
    drawn.reserve(sample.frames.size());
    // Drawn as the resize draws them, and kept because they are used twice: for the palette and
    // for the encoding.
    for (const QImage& frame : sample.frames)
        drawn.push_back(drawnOnCanvas(frame, canvas));
    auto builder = GIFPaletteBuilder::create(canvas);
    if (!builder)
        return std::nullopt;
    for (const QImage& image : drawn)
        if (!(*builder)->add(image))
            return std::nullopt;
    const auto palette = (*builder)->finish();
    if (!palette)
        return std::nullopt;
    auto encoder = GIFFrameEncoder::createWithPalette(canvas, *palette);
    if (!encoder)
        return std::nullopt;
    qint64 sampled = 0;
    qsizetype table = 0;
    for (const QImage& image : drawn) {
        // Encoded as a GIF of its own, from which only the colour table and image data are taken;
        // the wrapping around them is counted separately.
        const auto encoded = (*encoder)->encodeSingleFrameGIF(image);
        const auto frame = encoded ? StreamingGIFWriter::extractFrame(*encoded) : std::nullopt;
        if (!frame)
            return std::nullopt;
        // The frames share one palette, so the table is counted once, from the last frame, and not
        // added up.
        table = frame->colorTable.size();
        // As the writer lays a frame out with the shared table: its control extension (8 bytes),
        // its descriptor (10) and its image data.
        sampled += 18 + frame->imageData.size();
    }
    // The header with the shared table and the loop block (13 + table + 19), and the trailer.
    const qint64 fixed = 13 + table + 19 + 1;
    // With a 768-byte table the fixed part is 801 bytes; samples of 1000 and 1200 bytes average
    // 1100, so 50 frames give 55801 in total.
    return fixed + qint64(std::llround(double(sampled) / double(drawn.size()) * sample.frameCount));
}

std::optional<qint64> GIFResizer::estimateSize(const QUrl& sourceURL, QSizeF targetSize) {
    const auto taken = sample(sourceURL);
    return taken ? estimateSize(*taken, targetSize) : std::nullopt;
}

// Blocks until done and calls onProgress on the calling thread. An existing output file stays as
// it was until the finished one replaces it, so a failure before that leaves it intact.
std::expected<void, GIFResizeError> GIFResizer::resizeSynchronously(const QUrl& sourceURL, QSizeF targetSize,
                                                                    const QUrl& outputURL,
                                                                    const ProgressCallback& onProgress) {
    using Kind = GIFResizeError::Kind;
    const QString sourcePath = sourceURL.toLocalFile();
    auto firstPass = GIFImageSequence::open(sourcePath);
    if (!firstPass)
        return std::unexpected(failure(Kind::cannotReadSource));
    const int frameCount = firstPass->frameCount();
    if (frameCount < 1)
        return std::unexpected(failure(Kind::noFrames));
    const int loopCount = firstPass->loopCount();

    const QSize canvas = canvasFor(targetSize);
    if (canvas.isEmpty())
        return std::unexpected(failure(Kind::cannotCreateDestination));

    const QFileInfo output(outputURL.toLocalFile());
    const QString folder = output.absolutePath();
    if (!QDir().mkpath(folder))
        return std::unexpected(
            failure(Kind::cannotCreateFolder, QStringLiteral("Cannot create the folder %1").arg(folder)));

    // First pass: one palette for every frame.
    auto builder = GIFPaletteBuilder::create(canvas);
    if (!builder)
        return std::unexpected(failure(Kind::cannotCreateDestination, builder.error().message));
    int decodable = 0;
    // Frames are drawn on the final canvas before they are added, so the palette is made from the
    // colours that will be written, black borders included.
    while (auto frame = firstPass->next()) {
        if (!(*builder)->add(drawnOnCanvas(frame->image, canvas)))
            return std::unexpected(failure(Kind::finalizationFailed));
        ++decodable;
    }
    firstPass.reset();
    // The announced count can be above 0 although no frame decodes, and a palette needs at least
    // one.
    if (decodable == 0)
        return std::unexpected(failure(Kind::noFrames));
    const auto palette = (*builder)->finish();
    builder->reset();
    if (!palette)
        return std::unexpected(failure(Kind::finalizationFailed, palette.error().message));

    // Reserved in the output's own folder, so the final replacement does not have to cross file
    // systems.
    auto reserved =
        FileOperations::reserveUniqueFile(folder, u'.' + output.fileName(), QStringLiteral("partial"));
    if (!reserved)
        return std::unexpected(failure(Kind::cannotCreateDestination, reserved.error().message));
    // Declared before the writer, so on an early return the writer is destroyed first and the file
    // removed after it.
    TemporaryFile partial{*reserved};
    auto encoder = GIFFrameEncoder::createWithPalette(canvas, *palette);
    if (!encoder)
        return std::unexpected(failure(Kind::cannotCreateDestination, encoder.error().message));
    auto writer = StreamingGIFWriter::open(partial.path, canvas.width(), canvas.height(), loopCount,
                                           std::move(*encoder), true);
    if (!writer)
        return std::unexpected(failure(Kind::cannotCreateDestination));

    // Second pass: each frame written as soon as it is drawn.
    auto secondPass = GIFImageSequence::open(sourcePath);
    if (!secondPass)
        return std::unexpected(failure(Kind::cannotReadSource));
    int index = 0;
    while (auto frame = secondPass->next()) {
        // GIF delays are whole hundredths of a second in 16 bits: 0.033 s becomes 3, and anything
        // past 655.35 s is held at 65535.
        const int centiseconds = int(std::clamp(std::lround(frame->delaySeconds * 100.0), 0L, 65535L));
        if (!(*writer)->append(drawnOnCanvas(frame->image, canvas), centiseconds))
            return std::unexpected(failure(Kind::finalizationFailed));
        // The last 5 percent is kept for finishing and placing the file: with 10 frames the first
        // reports 0.095 and the tenth 0.95.
        if (onProgress)
            onProgress(double(index + 1) / frameCount * 0.95);
        ++index;
    }
    if (const int undecodable = secondPass->undecodableFrames(); undecodable > 0)
        logUndecodable(QFileInfo(sourcePath).fileName(), undecodable);
    if (!(*writer)->finish())
        return std::unexpected(failure(Kind::finalizationFailed));
    // The writer is let go before its file is moved into place.
    writer->reset();
    if (auto placed = FileOperations::replaceWith(partial.path, output.absoluteFilePath()); !placed)
        return std::unexpected(failure(Kind::finalizationFailed, placed.error().message));
    // The file now bears its final name, so the guard is left with nothing to remove.
    partial.path.clear();

    if (onProgress)
        onProgress(1.0);
    const qint64 bytes = QFileInfo(output.absoluteFilePath()).size();
    logInfo(DiagnosticLogCategory::export_,
            QStringLiteral("GIF resized: %1 — %2 frames, %3×%4, %5MB")
                .arg(output.fileName())
                .arg(frameCount)
                .arg(canvas.width())
                .arg(canvas.height())
                .arg(QString::number(double(std::max<qint64>(0, bytes)) / 1048576.0, 'f', 2)));
    return {};
}

// The arguments are taken by value because the coroutine outlives the call that started it, and
// the worker gets its own copies.
QCoro::Task<std::expected<void, GIFResizeError>>
GIFResizer::resize(QUrl sourceURL, QSizeF targetSize, QUrl outputURL, ProgressCallback onProgress) {
    ProgressCallback onWorker;
    if (onProgress)
        onWorker = [onProgress](double fraction) {
            // Progress is posted to the application object's thread, so the callback does not run
            // on the worker. An empty callback stays empty and posts nothing.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [onProgress, fraction] { onProgress(fraction); },
                Qt::QueuedConnection);
        };
    auto job = QtConcurrent::run([sourceURL, targetSize, outputURL, onWorker] {
        return resizeSynchronously(sourceURL, targetSize, outputURL, onWorker);
    });
    co_return co_await job;
}

// The size comes from the first decoded frame. The duration needs the whole file decoded, as it is
// the sum of the frames' delays: three frames of 0.1 s give 0.3.
std::optional<GIFMetadata> GIFResizer::metadata(const QUrl& url) {
    auto sequence = GIFImageSequence::open(url.toLocalFile());
    if (!sequence)
        return std::nullopt;
    auto first = sequence->next();
    if (!first)
        return std::nullopt;
    GIFMetadata facts;
    facts.width = first->image.width();
    facts.height = first->image.height();
    facts.frameCount = sequence->frameCount();
    facts.duration = first->delaySeconds;
    while (auto frame = sequence->next())
        facts.duration += frame->delaySeconds;
    return facts;
}
