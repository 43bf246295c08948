#pragma once

#include "Features/Annotate/Components/AnnotateSelectionChromeMetrics.h"
#include "Features/Annotate/Components/ResizeHandle.h"
#include "Features/Annotate/Services/AnnotateTextSnapping.h"
#include "Features/Annotate/Services/CropHandle.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Annotation/AnnotationItem.h"
#include "Services/Annotation/AnnotationToolType.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QSet>
#include <QTransform>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AnnotateShortcutManager;
struct AnnotationRenderer;
class BlurCacheManager;
class CanvasInteractionBridge;
class QMouseEvent;

// The surface on which annotations are drawn, selected, moved, resized and cropped. It lies over
// the image the host shows and draws only annotations, previews and selection chrome.
//
// Spaces: image points (the document's, y up); view points (not flipped, y up, zoom-free: image
// space moved by the shown rectangle's lower-left corner and scaled by the display scale); and
// widget pixels, where the painter applies the state's zoom and the host's placement.
//
// Drawing goes through seven layers, bottom to top: spotlight dimming, selection underlays, the
// static annotations below a gesture, the one annotation under a gesture, the static annotations
// above it, the gesture preview and the selection chrome. The two static layers are cached
// bitmaps at the device pixel ratio, redrawn only where annotations change; the five live layers
// are painted on each frame, and a gesture step repaints only the rectangle its live content
// covers.
//
// The members are implemented by concern: skeleton, layers and redraws (this file's .cpp),
// geometry and keys (…Geometry.cpp), pointer gestures (…Pointer.cpp), crop gestures and cursors
// (…Crop.cpp), drawing gestures (…Drawing.cpp) and the drawing passes (…Passes.cpp).
class AnnotateCanvasDrawingView : public QWidget {
    Q_OBJECT
public:
    // A drawing commits only when the pointer went at least this far from the press, in screen points.
    static constexpr double drawingCommitDragThreshold = 2.0;

    AnnotateCanvasDrawingView(AnnotateState& state, bool acceptsFirstMouse, QWidget* parent = nullptr);
    ~AnnotateCanvasDrawingView() override;

    // What the host hands over on every layout pass; only real changes redraw.
    struct Configuration {
        AnnotateState* state = nullptr;
        double displayScale = 1;
        QRectF canvasBounds;
        bool acceptsFirstMouse = false;
        CanvasInteractionBridge* bridge = nullptr;
    };
    void applyConfiguration(const Configuration& configuration);
    // The host lets go of the canvas: the bridge forgets it.
    void dismantle();

    AnnotateState& state() const { return *m_state; }
    void setState(AnnotateState& state);
    double displayScale() const { return m_displayScale; }
    QRectF canvasBounds() const { return m_canvasBounds; }
    // Where the view's top-left corner lies in the widget, in widget pixels (the host's pan and
    // centring); (0, 0) by default.
    void setViewOrigin(QPointF origin);
    QPointF viewOrigin() const { return m_viewOrigin; }
    void setShortcutManager(AnnotateShortcutManager& manager) { m_shortcutManager = &manager; }
    CanvasInteractionBridge* interactionBridge() const;
    BlurCacheManager& blurCacheManager() const { return *m_blurCacheManager; }

    // ---- Geometry ----
    AnnotateSelectionChromeMetrics selectionChromeMetrics() const;
    QRectF effectiveCanvasBounds() const;
    QPointF imageToDisplay(QPointF point) const;
    QRectF imageToDisplay(const QRectF& rect) const;
    QPointF displayToImage(QPointF point) const;
    QRectF displayToImage(const QRectF& rect) const;
    // View points to widget pixels (the zoom and placement applied, y flipped).
    QTransform viewToWidgetTransform() const;
    QTransform imageToWidgetTransform() const;
    QPointF viewPoint(QPointF widgetPosition) const;
    QRectF activeDrawingBounds() const;
    QPointF clampToCanvasBounds(QPointF point) const;
    QPointF interactionPoint(QPointF viewPoint) const;
    double annotationHitToleranceInImagePoints() const;
    QRectF handleRect(QPointF point, ResizeHandleCoordinateSpace space) const;
    QList<QPair<ResizeHandle, QRectF>> resizeHandleRects(const AnnotationItem& item,
                                                         ResizeHandleCoordinateSpace space) const;
    std::optional<ResizeHandle> hitTestHandle(QPointF point, const AnnotationItem& item,
                                              ResizeHandleCoordinateSpace space) const;
    std::optional<AnnotationItem> hitTestAnnotation(QPointF imagePoint) const;

    // ---- Crop handles and cursors ----
    std::optional<CropHandle> hitTestCropHandle(QPointF imagePoint, const QRectF& cropRect) const;
    static QRectF applyAspectRatio(QRectF rect, double ratio, CropHandle handle, const QRectF& original);
    void setCursorForHandle(ResizeHandle handle);
    void setCursorForCropHandle(CropHandle handle);
    static QImage diagonalResizeCursorImage(bool nwse);

    // ---- Redraws (requested, never performed directly) ----
    void invalidateDrawing();
    void invalidateSelectionChrome();
    void invalidateLiveLayers();
    void invalidateDisplay(const QRectF& imageRect);
    void scheduleAnnotationsInvalidation();
    void scheduleLiveLayerInvalidation();
    void reclaimFirstResponderIfIdle();
    // What the next paint redraws of the static layers, in widget pixels.
    QRegion pendingStaticLayerRegion() const { return m_staticDirty; }
    // The widget rectangle the live layers cover now.
    QRect liveContentRect() const;

    // ---- Display list ----
    QList<AnnotationItem> currentDisplayItems() const;
    struct DisplayPartition {
        QList<AnnotationItem> below;
        QList<AnnotationItem> dragged;
        QList<AnnotationItem> above;
    };
    DisplayPartition partitionedDisplayItems() const;
    bool usesDragLayerSplit() const;
    QSet<QUuid> gestureExcludedIds() const;

    // ---- The running gesture, as the passes and the tests see it ----
    bool isDrawing() const { return m_isDrawing; }
    bool isDraggingAnnotation() const { return m_isDraggingAnnotation; }
    bool isResizingAnnotation() const { return m_isResizingAnnotation; }
    bool isSelectingArea() const { return m_isSelectingArea; }
    bool isCropDragging() const { return m_isCropDragging; }
    bool isCropResizing() const { return m_isCropResizing; }
    std::optional<CropHandle> activeCropHandle() const { return m_activeCropHandle; }
    std::optional<ResizeHandle> activeResizeHandle() const { return m_activeResizeHandle; }
    const QList<QPointF>& currentPath() const { return m_currentPath; }
    const QHash<QUuid, AnnotationItem>& gestureLocalItems() const { return m_gestureLocalItems; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private Q_SLOTS:
    void onStateChanged();

private:
    void observeStateChanges();
    void defer(std::function<void()> action);
    void markAllLayers();
    void ensureLayerCaches();
    void renderStaticLayers(const QRegion& region);
    QRectF widgetToView(const QRectF& widgetRect) const;
    QRect viewRectToWidget(const QRectF& viewRect) const;
    QRectF liveContentImageRect(bool& coversCanvas) const;

    // Pointer gestures
    void handlePress(QMouseEvent* event);
    void handleDrag(QMouseEvent* event);
    void handleRelease(QMouseEvent* event);
    void handleHover(QMouseEvent* event);
    bool canResizeAnnotation(const AnnotationItem& item) const;
    void beginAnnotationDrag(const AnnotationItem& anchor, QPointF point);
    void beginAreaSelection(QPointF point);
    void finishAreaSelection();
    void applyGestureMove(QPointF point);
    void applyGestureResize(ResizeHandle handle, const QUuid& resizeId, QPointF point, bool shiftHeld);
    QRectF calculateResizedBounds(ResizeHandle handle, QPointF point, bool proportional) const;
    void noteGestureMutation(const AnnotationItem& original, const AnnotationItem& updated);
    void clearGestureState();
    void updateCursor(QPointF widgetPosition);
    void recordUndoStep();
    void appendAnnotation(const AnnotationItem& item);

    // Crop gestures
    void handleCropMouseDown(QPointF point);
    void handleCropResize(CropHandle handle, QPointF point, bool shiftHeld, bool commandHeld);
    void handleCropDrag(QPointF origin);
    void finishCropGesture();

    // Drawing gestures
    static bool recordsFreehandPath(AnnotationToolType tool, const AnnotateState& state);
    void beginDrawing(QPointF viewPoint, QPointF point);
    void continueDrawing(QPointF viewPoint, QPointF point, Qt::KeyboardModifiers modifiers);
    void finishDrawing(QPointF point, Qt::KeyboardModifiers modifiers);
    void createTextAnnotation(QPointF point);
    void updateConstrainedDrawingPreview(bool shiftHeld);
    QList<AnnotateTextSnapSegment> resolveHighlightSnap(QPointF current,
                                                        Qt::KeyboardModifiers modifiers) const;
    bool shouldCommitDrawing(AnnotationToolType tool, QPointF start, QPointF end,
                             const QList<QPointF>& path) const;
    double maxDrawingDistance(QPointF start, QPointF end, const QList<QPointF>& path) const;
    void createAnnotation(AnnotationToolType tool, QPointF from, QPointF to, const QList<QPointF>& path);
    void createSnappedHighlights(const QList<AnnotateTextSnapSegment>& segments);
    void resetDrawingInteraction();
    bool handleShiftChange(bool shiftHeld);

    // Drawing passes
    void setUpPass(QPainter& p) const;
    void prepareRenderInputs();
    AnnotationRenderer makeRenderer(QPainter& p) const;
    QSet<QUuid> activeInteractiveBlurAnnotationIds() const;
    std::optional<QUuid> activeInteractiveEmbeddedImageAnnotationId() const;
    void drawAnnotationItems(QPainter& p, const QList<AnnotationItem>& items, const QRectF& dirtyRect);
    void drawSpotlightOverlay(QPainter& p);
    void drawSelectionUnderlays(QPainter& p, const QRectF& dirtyRect) const;
    void drawDraggedItems(QPainter& p, const QRectF& dirtyRect);
    void drawGesturePreview(QPainter& p);
    void drawSelectionChrome(QPainter& p, const QRectF& dirtyRect) const;
    void drawSelectionItems(QPainter& p, const QRectF& dirtyRect,
                            const std::function<void(const AnnotationItem&)>& draw) const;
    void drawCurrentStrokePreview(QPainter& p) const;
    void drawAreaSelectionPreview(QPainter& p) const;
    void drawSelectionAffordance(QPainter& p, const AnnotationItem& item, bool showsHandles) const;
    void drawSelectionBounds(QPainter& p, const QRectF& rect) const;
    void drawArrowControlGuides(QPainter& p, const AnnotationItem& item) const;
    void drawResizeHandles(QPainter& p, const AnnotationItem& item) const;
    void drawSelectionGlow(QPainter& p, const QList<QPointF>& points, double bodyWidth) const;

    // Held weakly: a state that goes first leaves an inert canvas.
    QPointer<AnnotateState> m_state;
    double m_displayScale = 1;
    QRectF m_canvasBounds;
    bool m_acceptsInactiveWindowMouse = false;
    QPointer<CanvasInteractionBridge> m_interactionBridge;
    AnnotateShortcutManager* m_shortcutManager;
    QPointF m_viewOrigin{0, 0};

    // Drawing
    QList<QPointF> m_currentPath;
    QList<AnnotateTextSnapSegment> m_snappedHighlightSegments;
    bool m_isDrawing = false;
    std::optional<QPointF> m_dragStart;
    struct CanvasPress {
        QPointF point;
        double time = 0;
        QPointF widgetPosition;
        int clickCount = 1;
    };
    std::optional<CanvasPress> m_lastCanvasMouseDown;
    std::optional<QPointF> m_drawingRawEndPoint;
    std::optional<QPointF> m_drawingStartDisplayPoint;
    double m_drawingDragDistance = 0;

    // Moves and resizes
    bool m_isDraggingAnnotation = false;
    std::optional<QUuid> m_draggingAnnotationId;
    QSet<QUuid> m_draggingAnnotationIds;
    bool m_isResizingAnnotation = false;
    std::optional<QUuid> m_resizingAnnotationId;
    std::optional<ResizeHandle> m_activeResizeHandle;
    QPointF m_dragOffset{0, 0};
    QRectF m_originalBounds;
    QHash<QUuid, QRectF> m_originalBoundsByAnnotationId;
    bool m_isSelectingArea = false;
    std::optional<QPointF> m_selectionAreaStart;
    std::optional<QPointF> m_selectionAreaCurrent;

    // Crop
    bool m_isCropDragging = false;
    bool m_isCropResizing = false;
    std::optional<CropHandle> m_activeCropHandle;
    QRectF m_originalCropRect;

    std::unique_ptr<BlurCacheManager> m_blurCacheManager;
    // Held, not just compared, so the identity cannot be reused by another image.
    std::shared_ptr<const QImage> m_lastSourceImageIdentifier;
    QHash<QUuid, AnnotationItem> m_gestureOriginalItems;
    QHash<QUuid, AnnotationItem> m_gestureLocalItems;
    std::optional<QRectF> m_gestureLastResizeBounds;
    std::optional<QPointF> m_gestureLastPoint;
    bool m_gestureDidMutate = false;
    bool m_gestureUndoCheckpointed = false;
    std::optional<QUuid> m_pendingTagFlipId;

    // Layers and redraws
    QImage m_staticBelowLayer;
    QImage m_staticAboveLayer;
    QRegion m_staticDirty;
    QRect m_lastLiveRect;
    QList<QMetaObject::Connection> m_stateObservers;
    bool m_isLiveInvalidationScheduled = false;
    bool m_isAnnotationsInvalidationScheduled = false;
};
