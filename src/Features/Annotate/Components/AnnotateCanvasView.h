#pragma once

#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <optional>

class AnnotateCanvasDrawingView;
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private Q_SLOTS:
    void scheduleRelayout();

private:
    void relayout();
    void setDragOver(bool on);
    void placeBanner();
    void paintBackground(QPainter& p, const QRectF& canvasRect);
    void paintSourceImage(QPainter& p, const QRectF& contentRect);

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
};
