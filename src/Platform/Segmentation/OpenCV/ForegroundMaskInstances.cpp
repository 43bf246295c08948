/*
 * Counts a mask's subjects by cutting it at half strength, labelling its 8-connected regions and
 * leaving out the small ones.
 */
#include "ForegroundMaskInstances.h"

#include <opencv2/imgproc.hpp>

int ForegroundMaskInstances::count(const cv::Mat& mask, double minimumFraction) {
    cv::Mat binary;
    cv::threshold(mask, binary, 127, 255, cv::THRESH_BINARY);
    cv::Mat labels, stats, centroids;
    const int labelCount = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8, CV_32S);
    // By default a 1000 × 1000 mask needs 500 pixels per subject.
    const double minimumArea = std::max(1.0, minimumFraction * double(mask.total()));
    int instances = 0;
    // Label 0 is the background.
    for (int label = 1; label < labelCount; ++label)
        if (stats.at<int>(label, cv::CC_STAT_AREA) >= minimumArea)
            ++instances;
    return instances;
}
