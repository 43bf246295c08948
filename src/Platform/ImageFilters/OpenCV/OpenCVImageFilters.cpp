#include "OpenCVImageFilters.h"

#include "Platform/ImageFilters/PlanarScaling.h"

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

// Grey in single precision, at most `kCorrelationColumns` columns (every row kept, the vertical
// shift needs them all), under a Hann window, then zero rows below to twice the height: the
// correlation is circular, and without the padding a shift of v could not be told from one of
// height - v. Its transform, with the size of the image it came from.
constexpr int kCorrelationColumns = 256;

class OpenCVSpectrum final : public ImageFilters::Spectrum {
public:
    QSize size;
    double columnScale = 1; // image columns per transformed column
    cv::Mat transform;
};

std::shared_ptr<const OpenCVSpectrum> spectrumOf(const QImage& image) {
    if (image.isNull() || image.width() < 2 || image.height() < 2)
        return nullptr;
    cv::Mat source;
    QImage grey;
    if (image.format() == QImage::Format_Grayscale8) {
        source = matOf(image, CV_8UC1);
    } else {
        grey = image.convertToFormat(QImage::Format_Grayscale8);
        source = matOf(grey, CV_8UC1);
    }
    const int columns = std::min(image.width(), kCorrelationColumns);
    cv::Mat narrow;
    if (columns < source.cols)
        cv::resize(source, narrow, cv::Size(columns, source.rows), 0, 0, cv::INTER_AREA);
    else
        narrow = source;
    cv::Mat values, window;
    narrow.convertTo(values, CV_32F);
    cv::createHanningWindow(window, values.size(), CV_32F);
    // At least twice the height, rounded up to a size the transform is quick at.
    cv::Mat padded =
        cv::Mat::zeros(cv::getOptimalDFTSize(values.rows * 2), cv::getOptimalDFTSize(values.cols), CV_32F);
    cv::Mat corner = padded(cv::Rect(0, 0, values.cols, values.rows));
    cv::multiply(values, window, corner);
    auto spectrum = std::make_shared<OpenCVSpectrum>();
    spectrum->size = image.size();
    spectrum->columnScale = double(image.width()) / columns;
    cv::dft(padded, spectrum->transform, cv::DFT_COMPLEX_OUTPUT);
    return spectrum;
}

// The shift of one axis from a peak index of a circular correlation of `size` samples.
double wrapped(double index, int size) {
    return index > size / 2.0 ? index - size : index;
}

} // namespace

std::shared_ptr<const ImageFilters::Spectrum> OpenCVImageFilters::spectrum(const QImage& image) {
    try {
        return spectrumOf(image);
    } catch (const cv::Exception&) {
        return nullptr;
    }
}

std::optional<ImageFilters::Translation> OpenCVImageFilters::translation(const QImage& reference,
                                                                         const QImage& moving) {
    if (reference.size() != moving.size())
        return std::nullopt;
    const auto before = spectrum(reference);
    const auto after = before ? spectrum(moving) : nullptr;
    if (!after)
        return std::nullopt;
    return translation(*before, *after);
}

// Phase correlation: the normalised cross-power spectrum of the two, transformed back, peaks at
// their shift; the peak is placed to a fraction of a pixel by the weighted centre of the 5 x 5
// values around it, whose sum over the sample count is the response (1 for a perfect match).
std::optional<ImageFilters::Translation> OpenCVImageFilters::translation(const Spectrum& referenceSpectrum,
                                                                         const Spectrum& movingSpectrum) {
    const auto* reference = dynamic_cast<const OpenCVSpectrum*>(&referenceSpectrum);
    const auto* moving = dynamic_cast<const OpenCVSpectrum*>(&movingSpectrum);
    if (!reference || !moving || reference->size != moving->size ||
        reference->transform.size() != moving->transform.size())
        return std::nullopt;
    try {
        cv::Mat cross, surface;
        cv::mulSpectrums(reference->transform, moving->transform, cross, 0, true);
        for (int y = 0; y < cross.rows; ++y) {
            auto* c = cross.ptr<cv::Vec2f>(y);
            for (int x = 0; x < cross.cols; ++x) {
                const float magnitude = std::sqrt(c[x][0] * c[x][0] + c[x][1] * c[x][1]);
                c[x] = magnitude > 0 ? c[x] / magnitude : cv::Vec2f(0, 0);
            }
        }
        cv::idft(cross, surface, cv::DFT_REAL_OUTPUT);
        const int rows = surface.rows;
        const int cols = surface.cols;
        cv::Point peak;
        cv::minMaxLoc(surface, nullptr, nullptr, nullptr, &peak);
        double sum = 0, sumX = 0, sumY = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int y = (peak.y + dy + rows) % rows;
                const int x = (peak.x + dx + cols) % cols;
                const double value = surface.at<float>(y, x);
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
        return Translation{shiftX * reference->columnScale, shiftY, response};
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

// The bands of the separable pass over OpenCV's threads.
bool OpenCVImageFilters::croppedScaled420(const Planes420& source, QRectF crop,
                                          const MutablePlanes420& target) {
    const auto plan = PlanarScaling::plan(source, crop, target);
    if (!plan)
        return false;
    try {
        cv::parallel_for_(cv::Range(0, PlanarScaling::bands), [&](const cv::Range& range) {
            for (int band = range.start; band < range.end; ++band)
                PlanarScaling::runBand(*plan, band);
        });
    } catch (const cv::Exception&) {
        return false;
    }
    return true;
}
