#include "OpenCVImageFilters.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

int matType(QImage::Format format) {
    switch (format) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBX8888:
        return CV_8UC4;
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        return CV_8UC1;
    default:
        return -1;
    }
}

// A view of the pixels, no copy.
cv::Mat matOf(const QImage& image, int type) {
    return cv::Mat(image.height(), image.width(), type, const_cast<uchar*>(image.constBits()),
                   size_t(image.bytesPerLine()));
}

cv::Mat writableMatOf(QImage& image, int type) {
    return cv::Mat(image.height(), image.width(), type, image.bits(), size_t(image.bytesPerLine()));
}

// OpenCV writes into the given pixels when their size and type fit, which they do here; a target
// it had to allocate anew would hold the result instead.
bool wroteInPlace(const cv::Mat& target, const QImage& image) {
    return target.data == image.constBits();
}

int borderOf(ImageFilters::Border border) {
    return border == ImageFilters::Border::replicate ? cv::BORDER_REPLICATE : cv::BORDER_CONSTANT;
}

int interpolationOf(ImageFilters::Interpolation interpolation) {
    switch (interpolation) {
    case ImageFilters::Interpolation::linear:
        return cv::INTER_LINEAR;
    case ImageFilters::Interpolation::area:
        return cv::INTER_AREA;
    case ImageFilters::Interpolation::lanczos:
        return cv::INTER_LANCZOS4;
    }
    return cv::INTER_LINEAR;
}

} // namespace

std::optional<QImage> OpenCVImageFilters::resized(const QImage& image, QSize size,
                                                  Interpolation interpolation) {
    const int type = matType(image.format());
    if (type < 0 || image.isNull() || size.isEmpty())
        return std::nullopt;
    QImage out(size, image.format());
    if (out.isNull())
        return std::nullopt;
    cv::Mat target = writableMatOf(out, type);
    try {
        cv::resize(matOf(image, type), target, target.size(), 0, 0, interpolationOf(interpolation));
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    if (!wroteInPlace(target, out))
        return std::nullopt;
    return out;
}

bool OpenCVImageFilters::gaussianBlur(QImage& image, double sigmaX, double sigmaY, Border border) {
    const int type = matType(image.format());
    if (type < 0 || image.isNull() || !(sigmaX > 0))
        return false;
    cv::Mat pixels = writableMatOf(image, type);
    try {
        cv::GaussianBlur(pixels, pixels, cv::Size(0, 0), sigmaX, sigmaY, borderOf(border));
    } catch (const cv::Exception&) {
        return false;
    }
    return wroteInPlace(pixels, image);
}

std::optional<QImage> OpenCVImageFilters::convolved3x3(const QImage& image,
                                                       const std::array<float, 9>& kernel) {
    const int type = matType(image.format());
    if (type < 0 || image.isNull())
        return std::nullopt;
    QImage out(image.size(), image.format());
    if (out.isNull())
        return std::nullopt;
    cv::Mat target = writableMatOf(out, type);
    const cv::Mat k(3, 3, CV_32F, const_cast<float*>(kernel.data()));
    try {
        cv::filter2D(matOf(image, type), target, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    if (!wroteInPlace(target, out))
        return std::nullopt;
    return out;
}

std::optional<QImage> OpenCVImageFilters::padded(const QImage& image, int margin) {
    const int type = matType(image.format());
    if (type < 0 || image.isNull() || margin < 0)
        return std::nullopt;
    QImage out(image.width() + 2 * margin, image.height() + 2 * margin, image.format());
    if (out.isNull())
        return std::nullopt;
    cv::Mat target = writableMatOf(out, type);
    try {
        cv::copyMakeBorder(matOf(image, type), target, margin, margin, margin, margin, cv::BORDER_REPLICATE);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    if (!wroteInPlace(target, out))
        return std::nullopt;
    return out;
}

namespace {

// Grey in doubles, at most 256 columns (every row kept, the vertical shift needs them all), under
// a Hann window, then zero rows below to twice the height: the correlation is circular, and
// without the padding a shift of v could not be told from one of height − v.
cv::Mat correlationInput(const QImage& image, int columns) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    cv::Mat source = matOf(grey, CV_8UC1);
    cv::Mat narrow;
    if (columns < source.cols)
        cv::resize(source, narrow, cv::Size(columns, source.rows), 0, 0, cv::INTER_AREA);
    else
        narrow = source;
    // Single precision: half the work and memory of doubles, and the peak lands on the same row.
    cv::Mat values;
    narrow.convertTo(values, CV_32F);
    cv::Mat window;
    cv::createHanningWindow(window, values.size(), CV_32F);
    cv::Mat windowed = values.mul(window);
    // At least twice the height, rounded up to a size the transform is quick at.
    cv::Mat padded =
        cv::Mat::zeros(cv::getOptimalDFTSize(values.rows * 2), cv::getOptimalDFTSize(values.cols), CV_32F);
    windowed.copyTo(padded(cv::Rect(0, 0, values.cols, values.rows)));
    return padded;
}

} // namespace

std::optional<ImageFilters::Translation> OpenCVImageFilters::translation(const QImage& reference,
                                                                         const QImage& moving) {
    if (reference.isNull() || reference.size() != moving.size() || reference.width() < 2 ||
        reference.height() < 2)
        return std::nullopt;
    const int columns = std::min(reference.width(), 256);
    const double scale = double(reference.width()) / columns;
    try {
        double response = 0;
        const cv::Point2d shift =
            cv::phaseCorrelate(correlationInput(reference, columns), correlationInput(moving, columns),
                               cv::noArray(), &response);
        if (!std::isfinite(shift.x) || !std::isfinite(shift.y) || !std::isfinite(response))
            return std::nullopt;
        return Translation{shift.x * scale, shift.y, response};
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}
