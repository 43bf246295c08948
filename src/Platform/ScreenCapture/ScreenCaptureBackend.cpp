#include "ScreenCaptureBackend.h"

#include "Platform/Foundation/InstalledFacility.h"

#include <QPainter>
#include <algorithm>
#include <unistd.h>

namespace {

// Stands in until the application installs the window system's backend: there is no display.
class NoScreenCaptureBackend final : public ScreenCaptureBackend {
public:
    bool canReadDisplay() override { return false; }
    std::vector<CaptureDisplay> displays() override { return {}; }
    std::expected<ShareableContent, PlatformCaptureError> shareableContent(bool) override {
        return std::unexpected(noDisplay());
    }
    std::expected<QImage, PlatformCaptureError> captureImage(const ContentFilter&,
                                                             const StreamConfiguration&) override {
        return std::unexpected(noDisplay());
    }
    std::expected<QImage, PlatformCaptureError> captureWindowImage(quint32,
                                                                   const WindowImageOptions&) override {
        return std::unexpected(noDisplay());
    }
    std::optional<CaptureWindow> describeWindow(quint32) override { return std::nullopt; }
    std::optional<CursorImage> cursorImage() override { return std::nullopt; }
    std::optional<CaptureWindow> activeWindow() override { return std::nullopt; }

private:
    static PlatformCaptureError noDisplay() { return {QStringLiteral("No display is available")}; }
};

} // namespace

ZR_INSTALLED_FACILITY(ScreenCaptureBackend, NoScreenCaptureBackend, shared, setSharedOverride)

std::expected<std::optional<QImage>, PlatformCaptureError>
ScreenCaptureBackend::captureStreamFrame(const ContentFilter& filter,
                                         const StreamConfiguration& configuration, ScreenChangeWatch*) {
    auto image = captureImage(filter, configuration);
    if (!image)
        return std::unexpected(image.error());
    // The optional is always filled here; an empty one would make the recording stream count the
    // deadline as lost for want of a buffer.
    return std::optional(std::move(*image));
}

std::unique_ptr<ScreenChangeWatch> ScreenCaptureBackend::watchChanges(const ContentFilter&,
                                                                      const StreamConfiguration&) {
    // Without a watch the recording stream takes every deadline as changed and grabs a frame each
    // time.
    return nullptr;
}

qint32 ScreenCaptureBackend::ownProcessID() const {
    return static_cast<qint32>(::getpid());
}

bool ContentFilter::excludes(std::optional<qint32> pid, quint32 windowID) const {
    // Tested first, so a window listed here is left out even if it is also among the excepted
    // ones.
    if (std::find(excludedWindowIDs.begin(), excludedWindowIDs.end(), windowID) != excludedWindowIDs.end())
        return true;
    // A window whose process is unknown can only be left out by its own ID.
    if (!pid ||
        std::find(excludedProcessIDs.begin(), excludedProcessIDs.end(), *pid) == excludedProcessIDs.end())
        return false;
    // With process 40 excluded and window 7 excepted, window 7 of that process stays and its
    // window 8 is left out.
    return std::find(exceptingWindowIDs.begin(), exceptingWindowIDs.end(), windowID) ==
           exceptingWindowIDs.end();
}

namespace ScreenCaptureImages {

QImage applyConfiguration(const QImage& fullDisplay, double scaleFactor,
                          const StreamConfiguration& configuration) {
    QImage image = fullDisplay;
    if (configuration.sourceRect) {
        const QRectF& r = *configuration.sourceRect;
        // Aligning grows the crop outwards to whole pixels: at scale 1.5, x 10.25 and width 20.5
        // span 15.375 to 46.125 and become pixels 15 up to 47, 32 wide. The intersection then cuts
        // off what lies beyond the display.
        const QRect pixels = QRectF(r.x() * scaleFactor, r.y() * scaleFactor, r.width() * scaleFactor,
                                    r.height() * scaleFactor)
                                 .toAlignedRect()
                                 .intersected(image.rect());
        // A crop wholly off the display gives a null image, not an error, so callers have to test
        // for it.
        if (pixels.isEmpty())
            return {};
        if (pixels != image.rect())
            image = image.copy(pixels);
    }
    // Each side falls back on its own, and the aspect ratio is not kept: an 800x600 crop with
    // width 400 and height 0 becomes 400x600.
    const int width = configuration.width > 0 ? configuration.width : image.width();
    const int height = configuration.height > 0 ? configuration.height : image.height();
    if (image.width() != width || image.height() != height)
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

void paintCursor(QImage& image, const QRect& rootRect, const CursorImage& cursor) {
    if (cursor.image.isNull() || image.isNull())
        return;
    QPainter painter(&image);
    // Root position (500, 300) with hotspot (4, 4) lands at (96, 96) in an image whose rectangle
    // starts at (400, 200). Nothing is scaled here, so the image must still hold one pixel per
    // root pixel.
    painter.drawImage(cursor.position - cursor.hotspot - rootRect.topLeft(), cursor.image);
}

} // namespace ScreenCaptureImages
