#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

// The PNG writer of captures: rows are filtered and deflated in strips on several threads and
// joined into one zlib stream, so a 4K screenshot is encoded in a fraction of the time a single
// libpng pass takes. Each strip starts from the previous strip's last 32 KiB as its dictionary and
// ends on a full flush, so the file is as small as a serial encode and any decoder reads it.
//
// The chunks are the ones Qt's writer puts in: IHDR, iCCP when the image has a colour space,
// pHYs when it has a density, one IDAT, IEND. Opaque formats become 8-bit RGB, formats with
// alpha 8-bit RGBA with straight alpha.
namespace PngEncoding {

struct Options {
    int threads = 0; // 0: one per core
    int compressionLevel = 4;
    // Strips per thread: a few more than one keeps every core busy when strips differ in cost.
    int stripsPerThread = 3;
    // Written into pHYs in place of the image's own density, so that the caller need not touch
    // (and so copy) a shared image to set it.
    std::optional<int> dotsPerMeter = std::nullopt;
};

// True for the formats this writer takes as they are; others go through Qt's writer.
bool supportsFormat(QImage::Format format);

// Null for a null image or an unsupported format.
std::optional<QByteArray> encode(const QImage& image, const Options& options = {});

} // namespace PngEncoding
