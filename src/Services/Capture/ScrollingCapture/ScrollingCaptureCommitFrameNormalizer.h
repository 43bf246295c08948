#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <optional>

// Makes a stream frame the pixel size the session's output expects, promoting the scale where the
// output asks for more pixels than the stream delivers; a frame of another size is refused.
namespace ScrollingCaptureCommitFrameNormalizer {
std::optional<QImage> normalize(const QImage& image, QSizeF logicalSize, double sourceScaleFactor,
                                double minimumOutputScaleFactor,
                                const std::optional<QString>& colorSpaceName);
}
