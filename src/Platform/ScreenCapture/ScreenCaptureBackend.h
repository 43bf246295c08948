#pragma once

#include "ScreenCaptureTypes.h"

#include <QObject>
#include <cstdint>
#include <expected>
#include <memory>

// Tells a recording stream whether its rectangle may have changed since the last check.
class ScreenChangeWatch {
public:
    virtual ~ScreenChangeWatch() = default;
    // False only when nothing on the rectangle changed and no cursor moved over it; the first
    // check is always true.
    virtual bool changedSinceLastCheck() = 0;

    // What the last `captureStreamFrame` with this watch spent reading the pixels and drawing
    // over them (left-out windows, the cursor), in microseconds; -1 when the backend does not say.
    struct FrameCost {
        int64_t grabMicros = -1;
        int64_t composeMicros = 0;
    };
    FrameCost lastFrameCost;
};

// The window system's screen-capture facility as the capture engine needs it: the monitors, the
// shareable content (monitors, windows, applications), single images of a display or of one
// window, and the cursor. Calls other than the signal may come from any thread.
class ScreenCaptureBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ScreenCaptureBackend() override = default;

    // The process-wide backend the application installed (a test installs its double); one
    // without a display until then.
    static ScreenCaptureBackend& shared();
    static void setSharedOverride(ScreenCaptureBackend* backend);

    // The screen-capture permission as the window system has it: true when the display can be read.
    virtual bool canReadDisplay() = 0;
    // The current monitor list, primary first. Empty when no display can be opened.
    virtual std::vector<CaptureDisplay> displays() = 0;
    virtual std::expected<ShareableContent, PlatformCaptureError>
    shareableContent(bool includeDesktopWindows) = 0;
    // One image of the filter's display, as configured: RGB32 (alpha byte 255) for opaque screens,
    // premultiplied ARGB32 otherwise.
    virtual std::expected<QImage, PlatformCaptureError>
    captureImage(const ContentFilter& filter, const StreamConfiguration& configuration) = 0;
    // One frame of a recording stream, as `captureImage` would take it but possibly without a copy:
    // the image may hold the window system's buffer until it is dropped, so at most
    // `configuration.queueDepth` + 2 are out at once. `std::nullopt`: all buffers are out, the
    // frame is skipped. The image's alpha byte is undefined for opaque screens. `watch`, the stream's
    // own from `watchChanges`, holds what it already knows of the desktop.
    virtual std::expected<std::optional<QImage>, PlatformCaptureError>
    captureStreamFrame(const ContentFilter& filter, const StreamConfiguration& configuration,
                       ScreenChangeWatch* watch);
    std::expected<std::optional<QImage>, PlatformCaptureError>
    captureStreamFrame(const ContentFilter& filter, const StreamConfiguration& configuration) {
        return captureStreamFrame(filter, configuration, nullptr);
    }
    // A watch of what `captureStreamFrame` reads with the same filter and configuration; null:
    // changes cannot be told, every frame is grabbed.
    virtual std::unique_ptr<ScreenChangeWatch> watchChanges(const ContentFilter& filter,
                                                            const StreamConfiguration& configuration);
    // One window's own pixels (not what covers it), at its frame size.
    virtual std::expected<QImage, PlatformCaptureError>
    captureWindowImage(quint32 windowID, const WindowImageOptions& options) = 0;
    // The window as it is now (geometry, title, state), not as a cached content load saw it.
    virtual std::optional<CaptureWindow> describeWindow(quint32 windowID) = 0;
    virtual std::optional<CursorImage> cursorImage() = 0;
    // The window that has the focus (_NET_ACTIVE_WINDOW), if any.
    virtual std::optional<CaptureWindow> activeWindow() = 0;
    // The window of this process that should not be named a capture target, and our own PID.
    virtual qint32 ownProcessID() const;

Q_SIGNALS:
    // Monitors were added, removed, moved or resized.
    void displaysChanged();
};

namespace ScreenCaptureImages {
// Scales and crops a full-display image into what `configuration` asks for (source rectangle in
// display points, output size in pixels). Returns the image unchanged when nothing is asked.
QImage applyConfiguration(const QImage& fullDisplay, double scaleFactor,
                          const StreamConfiguration& configuration);
// Paints the cursor over an image of the root pixel rectangle `rootRect`.
void paintCursor(QImage& image, const QRect& rootRect, const CursorImage& cursor);
} // namespace ScreenCaptureImages
