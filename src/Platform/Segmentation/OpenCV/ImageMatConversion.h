#pragma once

#include <QImage>
#include <opencv2/core.hpp>

namespace ImageMatConversion {

// The image as 8-bit BGR, a copy that owns its pixels. Alpha is dropped: a transparent pixel
// shows its stored colour.
cv::Mat bgr(const QImage& image);

// A Grayscale8 image holding a copy of a one-channel 8-bit matrix.
QImage grayscale(const cv::Mat& mask);

} // namespace ImageMatConversion
