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

// The buffers of one thread's correlations, kept from call to call: the frames of a scrolling
// capture come at one size, and fresh transform buffers for each would be fresh pages each time.
struct CorrelationBuffers {
    QImage grey;
    cv::Mat narrow, values, window, padded[2], spectrum[2], cross, surface;
};

CorrelationBuffers& correlationBuffers() {
    thread_local CorrelationBuffers buffers;
    return buffers;
}

// Grey in single precision, at most 256 columns (every row kept, the vertical shift needs them
// all), under a Hann window, then zero rows below to twice the height: the correlation is
// circular, and without the padding a shift of v could not be told from one of height − v.
void correlationInput(const QImage& image, int columns, cv::Mat& padded, CorrelationBuffers& b) {
    cv::Mat source;
    if (image.format() == QImage::Format_Grayscale8) {
        source = matOf(image, CV_8UC1);
    } else {
        b.grey = image.convertToFormat(QImage::Format_Grayscale8);
        source = matOf(b.grey, CV_8UC1);
    }
    const cv::Mat* narrow = &source;
    if (columns < source.cols) {
        cv::resize(source, b.narrow, cv::Size(columns, source.rows), 0, 0, cv::INTER_AREA);
        narrow = &b.narrow;
    }
    narrow->convertTo(b.values, CV_32F);
    if (b.window.size() != b.values.size())
        cv::createHanningWindow(b.window, b.values.size(), CV_32F);
    // At least twice the height, rounded up to a size the transform is quick at.
    padded.create(cv::getOptimalDFTSize(b.values.rows * 2), cv::getOptimalDFTSize(b.values.cols), CV_32F);
    padded.setTo(0);
    cv::Mat corner = padded(cv::Rect(0, 0, b.values.cols, b.values.rows));
    cv::multiply(b.values, b.window, corner);
}

// The shift of one axis from a peak index of a circular correlation of `size` samples.
double wrapped(double index, int size) {
    return index > size / 2.0 ? index - size : index;
}

} // namespace

// Phase correlation: the normalised cross-power spectrum of the two, transformed back, peaks at
// their shift; the peak is placed to a fraction of a pixel by the weighted centre of the 5 × 5
// values around it, whose sum over the sample count is the response (1 for a perfect match).
std::optional<ImageFilters::Translation> OpenCVImageFilters::translation(const QImage& reference,
                                                                         const QImage& moving) {
    if (reference.isNull() || reference.size() != moving.size() || reference.width() < 2 ||
        reference.height() < 2)
        return std::nullopt;
    const int columns = std::min(reference.width(), 256);
    const double scale = double(reference.width()) / columns;
    CorrelationBuffers& b = correlationBuffers();
    try {
        correlationInput(reference, columns, b.padded[0], b);
        correlationInput(moving, columns, b.padded[1], b);
        for (int i = 0; i < 2; ++i)
            cv::dft(b.padded[i], b.spectrum[i], cv::DFT_COMPLEX_OUTPUT);
        cv::mulSpectrums(b.spectrum[0], b.spectrum[1], b.cross, 0, true);
        for (int y = 0; y < b.cross.rows; ++y) {
            auto* c = b.cross.ptr<cv::Vec2f>(y);
            for (int x = 0; x < b.cross.cols; ++x) {
                const float magnitude = std::sqrt(c[x][0] * c[x][0] + c[x][1] * c[x][1]);
                c[x] = magnitude > 0 ? c[x] / magnitude : cv::Vec2f(0, 0);
            }
        }
        cv::idft(b.cross, b.surface, cv::DFT_REAL_OUTPUT);
        const int rows = b.surface.rows;
        const int cols = b.surface.cols;
        cv::Point peak;
        cv::minMaxLoc(b.surface, nullptr, nullptr, nullptr, &peak);
        double sum = 0, sumX = 0, sumY = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int y = (peak.y + dy + rows) % rows;
                const int x = (peak.x + dx + cols) % cols;
                const double value = b.surface.at<float>(y, x);
                sum += value;
                sumX += value * dx;
                sumY += value * dy;
            }
        if (!(sum > 0))
            return std::nullopt;
        // The moving image shows the reference's content moved by the shift.
        const double shiftX = -wrapped(peak.x + sumX / sum, cols);
        const double shiftY = -wrapped(peak.y + sumY / sum, rows);
        const double response = sum / (double(rows) * double(cols));
        if (!std::isfinite(shiftX) || !std::isfinite(shiftY) || !std::isfinite(response))
            return std::nullopt;
        return Translation{shiftX * scale, shiftY, response};
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}
