#pragma once

#include "Platform/ScreenCapture/ScreenCaptureBackend.h"

#include <QMutex>
#include <QSet>
#include <atomic>

// Serves synthetic displays, windows and pixels. Each display shows its own image (pixel size =
// frame size × scale); windows and applications are whatever the test lists.
class FakeScreenCaptureBackend : public ScreenCaptureBackend {
    Q_OBJECT
public:
    struct Display {
        CaptureDisplay display;
        QImage image; // null: a solid colour per display is generated
    };

    FakeScreenCaptureBackend();
    ~FakeScreenCaptureBackend() override;

    // Replaces the display list (primary first) and announces the change.
    void setDisplays(std::vector<Display> displays, bool announce = true);
    // A display of `size` points at `origin` (root coordinates), filled with `colour`.
    static Display makeDisplay(quint32 id, QPoint origin, QSize size, double scale, QColor colour,
                               bool primary = false);

    std::atomic<bool> readable{true};
    std::atomic<int> contentFailuresLeft{0}; // the next N content loads fail
    std::atomic<int> contentLoads{0};
    std::atomic<int> captures{0};
    // While set, display grabs wait (off the main thread only) and count themselves as waiting.
    std::atomic<bool> holdCaptures{false};
    std::atomic<int> heldCaptures{0};
    qint32 ownPID = 4242;

    // The lists below are read by pool threads: they are set and read under the mutex.
    void setFailingDisplays(QSet<quint32> ids); // their grabs fail
    void setWindows(std::vector<CaptureWindow> windows);
    void setApplications(std::vector<CaptureApplication> applications);
    void setActive(std::optional<CaptureWindow> window);

    bool canReadDisplay() override { return readable; }
    std::vector<CaptureDisplay> displays() override;
    std::expected<ShareableContent, PlatformCaptureError>
    shareableContent(bool includeDesktopWindows) override;
    std::expected<QImage, PlatformCaptureError>
    captureImage(const ContentFilter& filter, const StreamConfiguration& configuration) override;
    std::expected<QImage, PlatformCaptureError>
    captureWindowImage(quint32 windowID, const WindowImageOptions& options) override;
    std::optional<CaptureWindow> describeWindow(quint32 windowID) override;
    // The options of the last window image taken.
    std::optional<WindowImageOptions> lastWindowImageOptions() const;
    std::optional<CursorImage> cursorImage() override { return std::nullopt; }
    std::optional<CaptureWindow> activeWindow() override;
    qint32 ownProcessID() const override { return ownPID; }

private:
    mutable QMutex m_mutex;
    std::vector<Display> m_displays;
    QSet<quint32> m_failingDisplays;
    std::vector<CaptureWindow> m_windows;
    std::vector<CaptureApplication> m_applications;
    std::optional<CaptureWindow> m_active;
    std::optional<WindowImageOptions> m_lastWindowImageOptions;
};

// Installs a backend as the shared one for the lifetime of the object.
struct SharedBackendOverride {
    explicit SharedBackendOverride(ScreenCaptureBackend* b) { ScreenCaptureBackend::setSharedOverride(b); }
    ~SharedBackendOverride() { ScreenCaptureBackend::setSharedOverride(nullptr); }
};
