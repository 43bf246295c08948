#pragma once

#include "Services/Capture/FrozenDisplaySnapshot.h"
#include "Services/Capture/SmartElementQueryService.h"
#include "SmartElementWindowOwnerResolver.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class KeyEventMonitor;
class SmartElementOverlayWindowProviding;

// Points in the bottom-left global space (origin at the primary display's bottom-left, y up).
class SmartElementOverlayWindowDelegate {
public:
    virtual ~SmartElementOverlayWindowDelegate() = default;
    virtual void smartElementOverlayWindowMouseMovedAt(SmartElementOverlayWindowProviding*, QPointF) = 0;
    virtual void smartElementOverlayWindowMouseDownAt(SmartElementOverlayWindowProviding*, QPointF) = 0;
    virtual void smartElementOverlayWindowDidCancel(SmartElementOverlayWindowProviding*) = 0;
};

// What the controller drives of one display's overlay window.
class SmartElementOverlayWindowProviding {
public:
    virtual ~SmartElementOverlayWindowProviding() = default;
    SmartElementOverlayWindowDelegate* eventDelegate = nullptr;
    virtual void updateBounds(const QRectF& frame) = 0;
    virtual void updateHighlight(std::optional<QRectF> rect) = 0;
    virtual std::optional<QRectF> currentHighlightRect() const = 0;
    virtual void orderFrontRegardless() = 0;
    virtual void makeKey() = 0;
    virtual void orderOut() = 0;
    virtual void close() = 0;
};

class SmartElementCapturePerforming {
public:
    virtual ~SmartElementCapturePerforming() = default;
    virtual QCoro::Task<void> captureRect(QRectF rect) = 0;
};

// Lets the user capture one accessibility element: every display is dimmed by an overlay, the
// element under the pointer is cut out with a border, a click inside it captures its rectangle
// and any other click or Escape cancels.
class SmartElementCaptureController : public QObject, public SmartElementOverlayWindowDelegate {
    Q_OBJECT
public:
    using WindowFactory =
        std::function<std::shared_ptr<SmartElementOverlayWindowProviding>(const CaptureScreen&)>;

    struct Dependencies {
        SmartElementQueryProviding* snapshotProvider = nullptr;
        SmartElementWindowOwnerResolving* ownerResolver = nullptr;
        SmartElementCapturePerforming* capturePerformer = nullptr;
        WindowFactory windowFactory;
        std::function<std::vector<CaptureScreen>()> screens; // the primary display first
        std::function<QPointF()> mouseLocation;              // global y-up points
        // Sees Escape while another application has the keyboard; absent: only the overlays do.
        KeyEventMonitor* globalKeyMonitor = nullptr;
        // The window that had the focus at the start, and how to give it back.
        std::function<std::optional<quint32>()> frontmostWindow;
        std::function<void(quint32)> activateWindow;
        // Qt's screen signals reach the pool through refreshWindowPool().
        bool observeScreenChanges = true;
    };

    explicit SmartElementCaptureController(Dependencies deps, QObject* parent = nullptr);
    ~SmartElementCaptureController() override;
    static SmartElementCaptureController& shared();
    // The key monitor of the shared instance (Escape and the arrows while it runs); set by the
    // platform wiring before the first use.
    static void setPlatformKeyMonitor(KeyEventMonitor* monitor);

    void startCapture();
    void cancel();
    void refreshWindowPool();

    bool isActive() const { return m_isActive; }
    bool isCommitting() const { return m_isCommitting; }
    const std::map<quint32, std::shared_ptr<SmartElementOverlayWindowProviding>>& windows() const {
        return m_windows;
    }

    // SmartElementOverlayWindowDelegate
    void smartElementOverlayWindowMouseMovedAt(SmartElementOverlayWindowProviding*, QPointF point) override;
    void smartElementOverlayWindowMouseDownAt(SmartElementOverlayWindowProviding*, QPointF point) override;
    void smartElementOverlayWindowDidCancel(SmartElementOverlayWindowProviding*) override;

private:
    void buildWindowPool();
    void subscribeToAXHighlights();
    void observeScreenChanges();
    void installEscapeMonitors();
    void removeEscapeMonitors();
    void showWindows();
    void routeHighlight(std::optional<QRectF> rect);
    void commit(QRectF rect);
    void dismiss();
    void restorePreviousApplication();
    QCoro::Task<void> captureAndRestore(QRectF rect);

    Dependencies m_deps;
    std::map<quint32, std::shared_ptr<SmartElementOverlayWindowProviding>> m_windows;
    std::vector<QMetaObject::Connection> m_cancellables;
    std::vector<QMetaObject::Connection> m_screenChangeObservers;
    bool m_escapeMonitorsInstalled = false;
    std::optional<quint32> m_previouslyActiveWindow;
    bool m_isActive = false;
    bool m_isCommitting = false;
};
