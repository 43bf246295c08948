#pragma once

#include <opencv2/core.hpp>

namespace ForegroundMaskInstances {

// Subjects of a 0…255 mask: connected regions above half strength covering at least `minimumFraction`
// of the image, so that speckles of a soft mask are not counted as subjects.
int count(const cv::Mat& mask, double minimumFraction = 0.0005);

} // namespace ForegroundMaskInstances
