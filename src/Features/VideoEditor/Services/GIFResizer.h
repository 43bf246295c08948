#pragma once

#include <QCoroTask>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

// What the editor shows of a GIF.
struct GIFMetadata {
    int width = 0;  // of the first frame
    int height = 0; // of the first frame
    int frameCount = 0;
    double duration = 0; // seconds, the sum of every frame's delay

    QSizeF size() const { return QSizeF(width, height); }
    bool operator==(const GIFMetadata&) const = default;
};

// A few of a GIF's frames, spread evenly over it and composited as shown, at the file's size:
// what the size estimate encodes, kept by the document so that a new size needs no second
// decoding of the file.
struct GIFSizeSample {
    std::vector<QImage> frames;
    int frameCount = 0; // the decodable frames, which the resize writes
    qint64 fileSize = 0;
    qint64 modified = 0; // the file's change time, ms since the epoch: another file, another sample
};

struct GIFResizeError {
    enum class Kind {
        cannotReadSource,
        noFrames,
        cannotCreateDestination,
        finalizationFailed,
        cannotCreateFolder, // `detail` is the system's text
    };
    Kind kind = Kind::cannotReadSource;
    QString detail;

    QString localizedDescription() const;
    bool operator==(const GIFResizeError&) const = default;
};

// Rewrites a GIF at a new pixel size keeping its frames, their delays and its loop count, and
// reads a GIF's facts. A resize makes two passes over the frames, one frame in memory at a time:
// the first picks one colour table for the whole file, the second writes every frame with it.
// It writes beside the output under a hidden name and renames over the output only once the
// file is whole, so a failed resize leaves what was at the output as it was.
class GIFResizer {
public:
    using ProgressCallback = std::function<void(double)>;

    // Runs on a worker thread; `onProgress` is called on the main thread, once per frame written
    // ((index + 1) ÷ frame count × 0.95) and with 1.0 at the end.
    static QCoro::Task<std::expected<void, GIFResizeError>>
    resize(QUrl sourceURL, QSizeF targetSize, QUrl outputURL, ProgressCallback onProgress);

    // The same on the calling thread, `onProgress` called on it.
    static std::expected<void, GIFResizeError> resizeSynchronously(const QUrl& sourceURL, QSizeF targetSize,
                                                                   const QUrl& outputURL,
                                                                   const ProgressCallback& onProgress);

    // None when the file cannot be read as a GIF with a decodable first frame. Any thread.
    static std::optional<GIFMetadata> metadata(const QUrl& url);

    static constexpr int estimateSamples = 8;
    // None when the file cannot be read or `stillWanted` (asked between frames) turns false.
    static std::optional<GIFSizeSample> sample(const QUrl& sourceURL,
                                               const std::function<bool()>& stillWanted = {});
    // The bytes a resize to `targetSize` writes, from the sample's frames drawn, given one palette
    // and encoded as the resize does: the file is every frame whole at the new size, so it follows
    // neither the source's bytes nor its area. None when the frames cannot be encoded. Any thread.
    static std::optional<qint64> estimateSize(const GIFSizeSample& sample, QSizeF targetSize);
    static std::optional<qint64> estimateSize(const QUrl& sourceURL, QSizeF targetSize);
};
