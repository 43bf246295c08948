#pragma once

#include "Features/Annotate/Components/MockupTransform.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <optional>

class QWheelEvent;

class AnnotateCanvasDrawingView;
class AnnotateShortcutManager;
class QMenu;
class AnnotateDropZoneView;
class QLabel;
class QMimeData;
class QTimer;
class AnnotateCropOverlayView;
class AnnotateState;
class AnnotateTextEditOverlay;
class CanvasInteractionBridge;

// The canvas area of an editor window: it fits the document into the space it is given, draws the
// background and the image, and stacks the drawing surface, the text editor and the crop overlay
// under one zoom and pan. It reports its viewport to the state, which clamps zoom and pan from it.
class AnnotateCanvasView : public QWidget {
    Q_OBJECT
public:
    explicit AnnotateCanvasView(AnnotateState& state, QWidget* parent = nullptr);
    ~AnnotateCanvasView() override;

    // The fitted canvas for a container, in document points and view points at zoom 1.
    struct Geometry {
        QSizeF availableSize;
        double fitScale = 1;
        // What the layers show, in document points.
        QRectF contentRect;
        QSizeF canvasSize;
        QSizeF displayCanvasSize;
        QSizeF displayContentSize;
        // The content's offset inside the framed canvas (view points, y down).
        QPointF contentOffset;
    };
    static Geometry computeGeometry(const AnnotateState& state, QSizeF containerSize);
    static QRectF cropWorkspaceBounds(const QRectF& imageBounds, QSizeF availableSize, double scale);

    const Geometry& geometryInUse() const { return m_geometry; }
    AnnotateCanvasDrawingView* drawingView() const { return m_drawingView; }
    AnnotateTextEditOverlay* textEditOverlay() const { return m_textOverlay; }
    AnnotateCropOverlayView* cropOverlay() const { return m_cropOverlay; }
    CanvasInteractionBridge* interactionBridge() const { return m_bridge; }
    AnnotateDropZoneView* dropZone() const { return m_dropZone; }
    // The error banner at the bottom (hidden when nothing is shown).
    QLabel* errorBanner() const { return m_banner; }
    bool isDragOver() const { return m_isDragOver; }
    // Takes what a drop offers: true when something was accepted for loading.
    bool handleDrop(const QMimeData& mime);
    void showError(const QString& message);
    // The image types a pasted file may have, by its name's extension; WebP too, since the editor writes it.
    static bool isValidImageFile(const QUrl& url);
    // The framed canvas and the content in widget pixels, zoom and pan applied.
    QRectF zoomedCanvasRect() const;
    QRectF zoomedContentRect() const;

    // ---- Zoom and pan requests of the editor window (ignored without an image) ----
    static constexpr double zoomStep = 0.25;
    // The Ctrl-scroll zoom: 0.1 × delta.
    void scrollZoom(double delta);
    // What a wheel event asks of the canvas: a pan in points, and a zoom step when it turns
    // vertically (with Control held).
    static QPointF wheelPanDelta(const QWheelEvent& event);
    static std::optional<double> wheelZoomDelta(const QWheelEvent& event);
    // A pinch: the magnification is added as it is.
    void magnifyZoom(double magnification);
    void zoomIn();
    void zoomOut();
    void zoomReset();
    // Space panning starts only when the canvas overflows and no text is being edited.
    void spaceDown();
    void spaceUp();
    bool isSpacePanning() const { return m_isSpacePanning; }
    // A mouse drag while space panning or in the hand-tool mode.
    void panDrag(double dx, double dy);
    void panScroll(double dx, double dy);
    // A character typed while the host has the focus (never with Ctrl).
    void handleToolShortcutChar(QChar character);
    void setShortcutManager(AnnotateShortcutManager& manager);
    // The canvas's context menu (Extract Text), owned by the caller.
    QMenu* makeContextMenu();
    // The tilted mockup picture is shown in place of the editable canvas.
    bool showsMockupTransforms() const { return m_showsMockup; }
    // The tilt drawn now, which springs toward the state's after a change.
    MockupTransform::Values displayedTilt() const;
    bool isTiltMoving() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void scheduleRelayout();

private:
    void relayout();
    void setDragOver(bool on);
    void placeBanner();
    void paintBackground(QPainter& p, const QRectF& canvasRect);
    void paintSourceImage(QPainter& p, const QRectF& contentRect);
    void paintMockup(QPainter& p);
    void setZoom(double zoom);
    bool hasImage() const;
    void reclaimFocusIfNeeded();

    QPointer<AnnotateState> m_state;
    CanvasInteractionBridge* m_bridge;
    AnnotateCanvasDrawingView* m_drawingView;
    AnnotateTextEditOverlay* m_textOverlay;
    AnnotateCropOverlayView* m_cropOverlay;
    AnnotateDropZoneView* m_dropZone;
    QLabel* m_banner;
    QTimer* m_bannerTimer;
    bool m_isDragOver = false;
    Geometry m_geometry;
    struct ViewportMetrics {
        QSizeF containerSize;
        QSizeF baseCanvasSize;
        double fitScale = 0;
        bool operator==(const ViewportMetrics&) const = default;
    };
    std::optional<ViewportMetrics> m_reportedViewport;
    // Background and image as last drawn; a canvas repaint blits from it.
    QImage m_layerCache;
    bool m_isLayerCacheValid = false;
    bool m_isRelayoutScheduled = false;
    bool m_isSpacePanning = false;
    std::optional<QPointF> m_panDragPoint;
    AnnotateShortcutManager* m_shortcutManager;
    bool m_showsMockup = false;
    // The flat content the mockup tilts, with the document state it was rendered from.
    QImage m_mockupContent;
    std::optional<QString> m_mockupContentKey;
    MockupTransform::TiltSpring m_tilt;
    QElapsedTimer m_tiltClock;
    QTimer* m_tiltTimer;
};
