#include "ImageMatConversion.h"

#include <opencv2/imgproc.hpp>

cv::Mat ImageMatConversion::bgr(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const cv::Mat view(rgb.height(), rgb.width(), CV_8UC4, const_cast<uchar*>(rgb.constBits()),
                       size_t(rgb.bytesPerLine()));
    cv::Mat out;
    // Format_RGB32 is 0xffRRGGBB in native order: B, G, R, A in memory on little-endian machines.
    cv::cvtColor(view, out, cv::COLOR_BGRA2BGR);
    return out;
}

QImage ImageMatConversion::grayscale(const cv::Mat& mask) {
    QImage out(mask.cols, mask.rows, QImage::Format_Grayscale8);
    for (int y = 0; y < mask.rows; ++y)
        std::memcpy(out.scanLine(y), mask.ptr<uchar>(y), size_t(mask.cols));
    return out;
}
