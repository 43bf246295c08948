#pragma once

#include "AreaSelectionBackdrop.h"
#include "AreaSelectionBackdropPixels.h"
#include "AreaSelectionMagnifier.h"
#include "AreaSelectionOverlayLayers.h"
#include "SelectionCursors.h"
#include "WindowSelectionQueryService.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>

class AreaSelectionOverlayView;
class UserDefaults;
struct KeyEvent;

// The selection events of one display's overlay, points in y-up view coordinates.
class AreaSelectionOverlayViewDelegate {
public:
    virtual ~AreaSelectionOverlayViewDelegate() = default;
    virtual void overlayViewDidRequestDisplayActivation(AreaSelectionOverlayView*) = 0;
    virtual void overlayViewDidRequestImmediateManualSelection(AreaSelectionOverlayView*) = 0;
    virtual void overlayViewManualSelectionBeganAt(AreaSelectionOverlayView*, QPointF) = 0;
    virtual void overlayViewManualSelectionChangedTo(AreaSelectionOverlayView*, QPointF) = 0;
    virtual void overlayViewManualSelectionEndedAt(AreaSelectionOverlayView*, QPointF) = 0;
    virtual void overlayViewDidSelectRect(AreaSelectionOverlayView*, QRectF) = 0;
    virtual void overlayViewDidSelectWindow(AreaSelectionOverlayView*, const WindowCaptureTarget&) = 0;
    virtual void overlayViewDidCancel(AreaSelectionOverlayView*) = 0;
};

// The content of one display's overlay: the frozen backdrop, the dimming with the selection cut
// out, the border, the inside tint, the coordinate or size bubble, the mode hint and the
// magnifier. What the layers of the original design were is kept as state (shown or hidden,
// frames in y-up view points) and painted in one pass, so a test can read what is on screen.
class AreaSelectionOverlayView : public QWidget {
    Q_OBJECT
public:
    AreaSelectionOverlayView(UserDefaults& defaults, QWidget* parent);

    AreaSelectionOverlayViewDelegate* delegate = nullptr;
    std::function<bool(const KeyEvent&)> keyEventHandler;
    // The window's frame origin in global y-up points and the pointer there; set by the window.
    std::function<QPointF()> windowOrigin;
    std::function<QPointF()> globalMouseLocation;
    std::function<bool()> windowIsVisible;
    std::function<void(const QCursor&)> cursorSetEffect;

    // Session configuration.
    SelectionMode selectionMode = SelectionMode::screenshot;
    AreaSelectionInteractionMode interactionMode() const { return m_interactionMode; }
    void setInteractionMode(AreaSelectionInteractionMode mode, bool resetSelection);
    void setAllowsApplicationWindowSelection(bool allows);
    void setWindowSelectionSnapshot(const std::optional<WindowSelectionSnapshot>& snapshot);
    void setRetainedMenuBarPopoverCaptures(const std::vector<ImmediateMenuBarPopoverCapture>& captures);
    QSet<quint32> retainedMenuBarPopoverWindowIDsStillOnScreen;
    void updateRetainedMenuBarPopoverLayers();
    void setLivePassthroughInput(bool enabled);
    void setLivePassthroughDimHidden(bool hidden);
    void updateBounds(const QRectF& rect);
    void applyBackdrop(const AreaSelectionBackdrop& backdrop, bool animated);
    void clearBackdrop();
    void resetMagnifierZoomForNewSession();
    void setSelectionEnabled(bool enabled);
    void resetSelection();

    // Interaction.
    void handlePrimaryMouseDown(QPointF point);
    void handlePrimaryMouseDragged(QPointF point);
    void handlePrimaryMouseUp(QPointF point);
    void handlePrimaryMouseMoved(QPointF point);
    void handleMouseEntered(QPointF point);
    void handleMouseExited();
    void handleSecondaryMouseDown();
    void handleScroll(double delta, bool precise, bool commandDown);
    void refreshInteractionState();
    void refreshWindowHover();
    void updateWindowHover(QPointF point);
    void activatePendingSelectionIfNeeded();
    void renderManualSelection(std::optional<QRectF> screenRect, std::optional<QPointF> currentScreenPoint);
    // Input the controller routes here while live passthrough takes the pointer; screen points
    // in global y-up points. Ignored unless this overlay is in passthrough.
    void handleLivePassthroughMouseMoved(QPointF screenPoint);
    void handleLivePassthroughMouseDown(QPointF screenPoint);
    void handleLivePassthroughMouseDragged(QPointF screenPoint);
    void handleLivePassthroughMouseUp(QPointF screenPoint);
    void handleLivePassthroughScroll(double deltaY, bool hasPreciseScrollingDeltas, bool isCommandDown);
    // The painted cursor while the system one is hidden.
    void updateCursorProxy();
    bool copyMagnifierColorIfActive(const KeyEvent& event);

    // Cursor and indicators.
    SelectionCursors::Kind activeCursorKind() const;
    void applyActiveCursor();
    void refreshActiveCursor() { applyActiveCursor(); }
    void reassertCursorDuringDrag();
    void refreshCursor();
    void initializeCrosshairAtCurrentMousePosition();
    QPointF currentLocalMousePoint() const;
    bool isMouseOver() const;
    void updateCoordinateIndicator(QPointF point);
    void updateSizeIndicator(const QRectF& rect, std::optional<QSizeF> measuredSize);
    void hideSizeIndicator();
    void hideMagnifier();
    void hideCursorProxy();
    // The backdrop alone (no dim, selection, bubble, hint, magnifier or cursor), painted at once:
    // what a shown overlay leaves on the screen while the screen's stills are taken.
    void showBackdropOnly();
    void updateCrosshairLayers();
    void updateModeHint();
    void updateMagnifier(QPointF point);
    void updateApplicationSelectionLayers();
    void updateInsideOverlayAppearance(const QRectF& rect);
    std::optional<double> calculateAverageLuminance(const QRectF& rect) const;
    QRectF convertToLocalRect(const QRectF& globalRect) const;
    QPointF localPoint(QPointF screenPoint) const;

    // Session facts a caller or a test reads.
    bool isManualSelectionInProgress() const {
        return m_interactionMode == AreaSelectionInteractionMode::manualRegion && isSelecting;
    }
    bool selectionEnabled() const { return m_selectionEnabled; }
    bool isLivePassthroughInput() const { return m_isLivePassthroughInput; }
    bool showSelectionAreaOverlay() const { return m_showSelectionAreaOverlay; }
    const std::optional<QImage>& currentBackdropImage() const { return m_currentBackdropImage; }
    AreaSelectionMagnifier& magnifier() { return m_magnifier; }
    const AreaSelectionBackdropPixels& backdropPixels() const { return m_pixels; }
    QMap<QString, QString> presentationDiagnostics() const;

    bool isSelecting = false;
    bool hasVisibleSelectionRect = false;
    bool hasManualSelectionContentOnScreen = false;
    std::optional<QPointF> pendingSelectionStartPoint;
    // A window picked before the window list arrived: chosen once it does.
    std::optional<QPointF> pendingWindowPickPoint;
    std::optional<QPointF> pendingWindowDetectionStartPoint;
    QPointF currentMousePosition;
    std::optional<WindowSelectionCandidate> hoveredWindowCandidate;
    std::optional<QRectF> hoveredSmartElementRect;
    bool insideOverlayIsDark = true;
    bool didLogMissingLumaData = false;
    bool hasLivePassthroughPointerPosition = false;
    bool autoDetectWindowUnderCursor = false;
    bool autoDetectElementUnderCursor = false;
    static constexpr double windowDetectionDragThreshold = 4;
    static inline const QColor dimColor{0, 0, 0, 102};

    using Layers = AreaSelectionOverlayLayers;
    const Layers& layers() const { return m_layers; }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;

private:
    bool isAutoWindowDetectionActive() const {
        return autoDetectWindowUnderCursor && m_allowsApplicationWindowSelection;
    }
    bool isAutoElementDetectionActive() const {
        return isAutoWindowDetectionActive() && autoDetectElementUnderCursor;
    }
    QPointF toScreen(QPointF local) const;
    QRectF toPainter(const QRectF& r) const;
    void layoutBubble(const QString& text, QPointF pointer);
    void updateDimLayerMask(const QRectF& rect);

    UserDefaults& m_defaults;
    AreaSelectionInteractionMode m_interactionMode = AreaSelectionInteractionMode::manualRegion;
    bool m_allowsApplicationWindowSelection = false;
    bool m_selectionEnabled = true;
    bool m_isLivePassthroughInput = false;
    bool m_showSelectionAreaOverlay = true;
    std::optional<WindowSelectionSnapshot> m_windowSelectionSnapshot;
    QHash<quint32, ImmediateMenuBarPopoverCapture> m_retainedMenuBarPopoverCaptures;
    std::vector<std::pair<QRectF, QImage>> m_popoverLayers;
    std::optional<QImage> m_currentBackdropImage;
    AreaSelectionBackdropPixels m_pixels;
    AreaSelectionMagnifier m_magnifier;
    Layers m_layers;
    bool routeLivePassthrough(QPointF screenPoint, void (AreaSelectionOverlayView::*handler)(QPointF));
    const QImage* m_cursorProxySourceImage = nullptr;
    QString m_lastSizeIndicatorText;
    QSizeF m_lastSizeIndicatorTextSize;
    QFont m_overlayFont;
};
