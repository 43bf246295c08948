#pragma once

#include <QCoroTask>
#include <QImage>
#include <QUrl>
#include <optional>

class MediaFrameReader;

struct ThumbnailResult {
    std::optional<QImage> thumbnail;
    std::optional<double> duration; // a movie's length; absent for images and unreadable lengths

    // The thumbnail, or the placeholder of that size where none could be made.
    QImage imageOrPlaceholder(int size) const;
};

// The card thumbnails: an image decoded with a few timed retries, a movie's first frame and its
// length, and a neutral placeholder. Decoding runs off the main thread.
namespace ThumbnailGenerator {

// "mov", "mp4", "m4v" (any case) are movies; everything else goes through the image path.
bool isVideoFile(const QUrl& url);
// Never fails: no image when nothing could be read. A null reader means the FFmpeg one.
QCoro::Task<ThumbnailResult> generate(QUrl url, double maxSize, MediaFrameReader* reader = nullptr);
// The blocking form the task runs on a worker thread.
ThumbnailResult generateBlocking(const QUrl& url, double maxSize, MediaFrameReader* reader);
QImage placeholderThumbnail(int size);
// Fits inside a square of `maxSize`, never enlarged; sides rounded.
QImage scaleImage(const QImage& image, double maxSize);
// The same with sides truncated, as the editor's pre-scaled thumbnails are made.
QImage truncatingScaleImage(const QImage& image, double maxSize);

} // namespace ThumbnailGenerator
