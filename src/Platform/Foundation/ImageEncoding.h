#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

// The one JPEG encoder of the application. JPEG has no alpha: an image with an alpha channel is
// composited onto white first (Qt alone would give black where it was transparent).
namespace ImageEncoding {

// The image over an opaque white background; an image without alpha is returned as it is.
QImage flattenedOntoWhite(const QImage& image);

// `quality` from 0 to 1; `dotsPerMeter`, when given, goes into the file's density fields.
std::optional<QByteArray> jpegData(const QImage& image, double quality, std::optional<int> dotsPerMeter = {});

} // namespace ImageEncoding
