#pragma once

#include "Features/Annotate/State/AnnotateImageCoding.h"

#include <QByteArray>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

// An image dropped on the editor, with its original bytes when they are known.
struct AnnotateDroppedImage {
    std::shared_ptr<const QImage> image;
    std::optional<QByteArray> data;
};

// Reads what a drop offers: image data first, then the first local image file. Decoding runs off
// the main thread with an allocation limit. A dropped file is the user's own: it is read, never
// removed.
namespace AnnotateImageDropLoader {

// Files larger than this are not read.
inline constexpr qint64 maximumFileBytes = 512ll * 1024 * 1024;
// Decoded images larger than the editor's one limit are refused.
inline constexpr int allocationLimitMegabytes = AnnotateImageCoding::decoderAllocationLimitMB;

// False when the drop offers nothing it can read; otherwise true, and `completion` runs exactly
// once on a worker thread with the image or nothing.
bool load(const QMimeData& mime, std::function<void(std::optional<AnnotateDroppedImage>)> completion);
// Decodes bytes (the formats Qt reads, and WebP) within the allocation limit; null on failure.
QImage decode(const QByteArray& bytes);

} // namespace AnnotateImageDropLoader
