#pragma once

#include "Platform/ScreenCapture/ScreenCaptureBackend.h"

#include <memory>

// The screen-capture facility over xcb: RandR 1.5 monitors as the displays (with change events,
// in the points Qt places them at), MIT-SHM grabs of the root window with reused segments (plain
// GetImage where SHM is missing), the XFixes cursor, the EWMH client list with X-Resource PIDs and
// frame extents, and Composite pixmaps for one window's own pixels and for images that leave
// windows out.
class X11ScreenCaptureBackend : public ScreenCaptureBackend {
    Q_OBJECT
public:
    // Opens $DISPLAY, or `displayName` when given.
    explicit X11ScreenCaptureBackend(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~X11ScreenCaptureBackend() override;

    bool isConnected() const;

    bool canReadDisplay() override;
    std::vector<CaptureDisplay> displays() override;
    std::expected<ShareableContent, PlatformCaptureError>
    shareableContent(bool includeDesktopWindows) override;
    std::expected<QImage, PlatformCaptureError>
    captureImage(const ContentFilter& filter, const StreamConfiguration& configuration) override;
    using ScreenCaptureBackend::captureStreamFrame;
    std::expected<std::optional<QImage>, PlatformCaptureError>
    captureStreamFrame(const ContentFilter& filter, const StreamConfiguration& configuration,
                       ScreenChangeWatch* watch) override;
    std::unique_ptr<ScreenChangeWatch> watchChanges(const ContentFilter& filter,
                                                    const StreamConfiguration& configuration) override;
    std::expected<QImage, PlatformCaptureError>
    captureWindowImage(quint32 windowID, const WindowImageOptions& options) override;
    std::optional<CaptureWindow> describeWindow(quint32 windowID) override;
    std::optional<CursorImage> cursorImage() override;
    std::optional<CaptureWindow> activeWindow() override;

    // The root rectangle's pixels (root pixels), alpha 255 (the depth-24 padding byte is undefined).
    std::expected<QImage, PlatformCaptureError> grabRoot(const QRect& rootRect);
    // True when a compositing manager owns _NET_WM_CM_S<screen>.
    bool hasCompositingManager();
    // Shared-memory segments kept for the next grab.
    int freeSegmentCount() const;

private:
    std::expected<QImage, PlatformCaptureError> grabRoot(const QRect& rootRect, size_t keepSegmentBytes);
    std::expected<void, PlatformCaptureError> compose(QImage& image, const QRect& source,
                                                      const ContentFilter& filter);
    // The root rectangle a capture of the filter's display reads, and the configuration left.
    QRect sourceRectangle(const ContentFilter& filter, StreamConfiguration& configuration) const;

    struct Impl;
    std::unique_ptr<Impl> d;
};
