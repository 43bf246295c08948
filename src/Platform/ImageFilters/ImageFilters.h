#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

// Resampling and convolution over 8-bit images with four channels (the 32-bit ARGB formats, each
// channel filtered on its own) or one (Grayscale8, Alpha8). The result keeps the input's format.
// A filter answers nothing when the format is another or the filter cannot run; callers keep a
// fallback of their own. Safe to call from several threads at once.
class ImageFilters {
public:
    enum class Interpolation { linear, area, lanczos };
    // What lies beyond the edge: the edge pixels repeated, or zero (transparent) pixels.
    enum class Border { replicate, zero };

    virtual ~ImageFilters() = default;

    virtual std::optional<QImage> resized(const QImage& image, QSize size, Interpolation interpolation) = 0;
    // In place; a sigmaY of 0 takes sigmaX.
    virtual bool gaussianBlur(QImage& image, double sigmaX, double sigmaY, Border border) = 0;
    // A 3×3 kernel in rows, centred, the edge replicated.
    virtual std::optional<QImage> convolved3x3(const QImage& image, const std::array<float, 9>& kernel) = 0;
    // The image with `margin` pixels on every side, the edge pixels repeated.
    virtual std::optional<QImage> padded(const QImage& image, int margin) = 0;

    // The shift that carries `reference` onto `moving` (content at y in reference is at y + dy in
    // moving), by phase correlation of the grey images; both of one size. `response` is the height
    // of the correlation peak (0…1): a weak peak means no clear shift. Deterministic.
    struct Translation {
        double dx = 0;
        double dy = 0;
        double response = 0;
    };
    virtual std::optional<Translation> translation(const QImage& reference, const QImage& moving) {
        (void)reference;
        (void)moving;
        return std::nullopt;
    }
    // The transform of one image that `translation` correlates, made once for an image compared
    // with several others (a scrolling capture's frame is the moving image once, the reference
    // next). It owns its memory: nothing is kept between calls. Null where the filters cannot run.
    class Spectrum {
    public:
        virtual ~Spectrum() = default;
    };
    virtual std::shared_ptr<const Spectrum> spectrum(const QImage& image) {
        (void)image;
        return nullptr;
    }
    // The same as `translation` over two images, for two spectra of images of one size.
    virtual std::optional<Translation> translation(const Spectrum& reference, const Spectrum& moving) {
        (void)reference;
        (void)moving;
        return std::nullopt;
    }

    // A 4:2:0 picture's three 8-bit planes, not owned: luma of `size`, chroma of half of it rounded up.
    struct Planes420 {
        QSize size;
        const uint8_t* planes[3] = {};
        int strides[3] = {};
    };
    struct MutablePlanes420 {
        QSize size;
        uint8_t* planes[3] = {};
        int strides[3] = {};
    };
    // Fills `target` with the rectangle `crop` of `source` (luma pixels, top-left origin, any
    // fraction) scaled to the target's size, each plane by bilinear interpolation, chroma sited at the
    // centre of its 2 x 2 luma block; past the source's edge the edge samples repeat. The target may
    // be a rectangle of a larger picture whose luma origin is even. The work may be spread over a few
    // threads; the result is the same however it is. False when it cannot run.
    virtual bool croppedScaled420(const Planes420& source, QRectF crop, const MutablePlanes420& target) {
        (void)source;
        (void)crop;
        (void)target;
        return false;
    }

    // Why the filters cannot run at all (the loader's error), or nothing while they can.
    virtual std::optional<QString> unavailableReason() { return std::nullopt; }

    // The filters of this system (OpenCV, loaded with their first use), or the override.
    static ImageFilters& shared();
    // Tests put a double in place; null restores the system's.
    static void setSharedOverride(ImageFilters* filters);
};

namespace ImageFiltersModule {
// Whether the module is mapped, for the idle-memory check.
bool isLoaded();
} // namespace ImageFiltersModule

// The module's one exported symbol: its filters, alive for the life of the process.
#define ZR_IMAGE_FILTERS_SYMBOL "zrImageFilters"
