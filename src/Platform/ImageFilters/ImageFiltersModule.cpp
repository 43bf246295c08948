/*
 * Puts a forwarding object in front of the filters that a loadable module offers. A call to
 * shared() answers the override if one is set, else the forwarder, which asks the module for its
 * filters on each call and passes the arguments on. Failure to get them becomes an empty result,
 * false or null.
 */
#include "ImageFilters.h"

#include "Platform/Foundation/ModuleLoader.h"

#include <atomic>

namespace {

// OpenCV's core and imgproc, and the numeric libraries behind them, live in a module: an idle
// application maps none of them.
ImageFilters* loaded() {
    const auto filters = module().offer<ImageFilters>();
    // Both a failed offer and an offered null pointer end as null here; the loader's error is
    // dropped.
    return filters ? *filters : nullptr;
}

// Loads the module with the first filter; without it every filter answers nothing.
class ModuleImageFilters final : public ImageFilters {
public:
    std::optional<QImage> resized(const QImage& image, QSize size, Interpolation interpolation) override {
        ImageFilters* filters = loaded();
        return filters ? filters->resized(image, size, interpolation) : std::nullopt;
    }
    bool gaussianBlur(QImage& image, double sigmaX, double sigmaY, Border border) override {
        ImageFilters* filters = loaded();
        return filters && filters->gaussianBlur(image, sigmaX, sigmaY, border);
    }
    std::optional<QImage> convolved3x3(const QImage& image, const std::array<float, 9>& kernel) override {
        ImageFilters* filters = loaded();
        return filters ? filters->convolved3x3(image, kernel) : std::nullopt;
    }
    std::optional<QImage> padded(const QImage& image, int margin) override {
        ImageFilters* filters = loaded();
        return filters ? filters->padded(image, margin) : std::nullopt;
    }
    // The base class has defaults for this method and those after it, so a missing forwarder would
    // still compile and answer nothing even with the module loaded.
    std::optional<Translation> translation(const QImage& reference, const QImage& moving) override {
        ImageFilters* filters = loaded();
        return filters ? filters->translation(reference, moving) : std::nullopt;
    }
    std::shared_ptr<const Spectrum> spectrum(const QImage& image) override {
        ImageFilters* filters = loaded();
        return filters ? filters->spectrum(image) : nullptr;
    }
    // Both spectra must come from the module's own spectrum(): the OpenCV filters check their type
    // and answer nothing for another.
    std::optional<Translation> translation(const Spectrum& reference, const Spectrum& moving) override {
        ImageFilters* filters = loaded();
        return filters ? filters->translation(reference, moving) : std::nullopt;
    }
    bool croppedScaled420(const Planes420& source, QRectF crop, const MutablePlanes420& target) override {
        ImageFilters* filters = loaded();
        return filters && filters->croppedScaled420(source, crop, target);
    }
    std::optional<QString> unavailableReason() override {
        // Asks the module directly because loaded() does not keep the error text.
        const auto filters = module().offer<ImageFilters>();
        if (!filters)
            return filters.error();
        if (!*filters)
            return QStringLiteral("Image filters: the module offers no filters");
        return std::nullopt;
    }
};

// Not owned: whoever sets it keeps the object alive while it is in use.
std::atomic<ImageFilters*> g_override{nullptr};

} // namespace

// The override is read on every call, but a reference obtained earlier stays with the object it
// named.
ImageFilters& ImageFilters::shared() {
    if (ImageFilters* filters = g_override.load())
        return *filters;
    static ModuleImageFilters filters;
    return filters;
}

void ImageFilters::setSharedOverride(ImageFilters* filters) {
    g_override.store(filters);
}

bool ImageFiltersModule::isLoaded() {
    // Only queries the state and requests no filters.
    return module().isLoaded();
}
