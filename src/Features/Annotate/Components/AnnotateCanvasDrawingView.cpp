/*
 * Draws the annotations on a transparent widget, using two cached images for the items below and
 * above those being dragged and painting everything else live. State signals become invalidations
 * of three sizes: the whole canvas, one image rectangle, or just the live content. The first two
 * mark m_staticDirty as well as asking for a repaint, and paintEvent() renders the marked parts of
 * the caches again before it stacks the layers. Annotation changes and general state changes are
 * gathered through defer(), so a burst of them costs one pass.
 */
#include "Features/Annotate/Components/AnnotateCanvasDrawingView.h"

#include "Features/Annotate/Components/CanvasInteractionBridge.h"
#include "Features/Annotate/Services/AnnotateShortcutManager.h"
#include "Features/Annotate/Services/BlurCacheManager.h"
#include "Features/Annotate/State/AnnotateState.h"

#include <QApplication>
#include <QMetaMethod>
#include <QPaintEvent>
#include <QPainter>

AnnotateCanvasDrawingView::AnnotateCanvasDrawingView(AnnotateState& state, bool acceptsFirstMouse,
                                                     QWidget* parent)
    : QWidget(parent), m_state(&state), m_acceptsInactiveWindowMouse(acceptsFirstMouse),
      m_shortcutManager(&AnnotateShortcutManager::shared()),
      m_blurCacheManager(std::make_unique<BlurCacheManager>()) {
    // The host paints the image beneath; the canvas is transparent.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    // Move events are needed without a pressed button too.
    setMouseTracking(true);
    observeStateChanges();
    // A render may finish after the canvas has gone, hence the weak pointer. Just the area of the
    // finished blur is drawn again.
    m_blurCacheManager->onRenderCompleted = [self = QPointer(this)](const QUuid&, const QRectF& rect) {
        if (self)
            self->invalidateDisplay(rect);
    };
}

AnnotateCanvasDrawingView::~AnnotateCanvasDrawingView() {
    dismantle();
}

void AnnotateCanvasDrawingView::applyConfiguration(const Configuration& configuration) {
    if (configuration.state && configuration.state != m_state)
        setState(*configuration.state);
    // Tiny differences are ignored: going from 1.0 to 1.00005 redraws nothing. The comparison is
    // with the last accepted scale, so small steps that add up still get through.
    if (std::abs(configuration.displayScale - m_displayScale) > 0.0001) {
        m_displayScale = configuration.displayScale;
        invalidateDrawing();
    }
    if (configuration.canvasBounds != m_canvasBounds) {
        m_canvasBounds = configuration.canvasBounds;
        invalidateDrawing();
    }
    m_acceptsInactiveWindowMouse = configuration.acceptsFirstMouse;
    m_interactionBridge = configuration.bridge;
    // The bridge points back at the canvas that was configured last; dismantle() has to undo this
    // before the canvas is destroyed.
    if (configuration.bridge)
        configuration.bridge->drawingCanvas = this;
}

void AnnotateCanvasDrawingView::dismantle() {
    // Another canvas may have registered with the same bridge since, and its entry must stay.
    if (m_interactionBridge && m_interactionBridge->drawingCanvas == this)
        m_interactionBridge->drawingCanvas = nullptr;
    m_interactionBridge = nullptr;
}

CanvasInteractionBridge* AnnotateCanvasDrawingView::interactionBridge() const {
    return m_interactionBridge;
}

void AnnotateCanvasDrawingView::setState(AnnotateState& state) {
    if (&state == m_state)
        return;
    m_state = &state;
    // Drops the connections to the former state before making new ones, so it must follow the
    // assignment of m_state.
    observeStateChanges();
    invalidateDrawing();
}

void AnnotateCanvasDrawingView::setViewOrigin(QPointF origin) {
    if (origin == m_viewOrigin)
        return;
    m_viewOrigin = origin;
    invalidateDrawing();
}

void AnnotateCanvasDrawingView::defer(std::function<void()> action) {
    // The canvas is the context: a task queued for a canvas that has gone never runs, nor one
    // whose state has gone.
    QMetaObject::invokeMethod(
        this,
        [this, action = std::move(action)] {
            // This checks the state held when the task runs: after setState(), a task queued
            // earlier works on the new state.
            if (m_state)
                action();
        },
        Qt::QueuedConnection);
}

bool AnnotateCanvasDrawingView::event(QEvent* event) {
    if (m_state)
        return QWidget::event(event);
    // Without a state there is nothing to draw and nothing to edit.
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // Ignored input events can travel on to the parent widget. Handlers such as showEvent()
        // use m_state without checking it and rely on being cut off here.
        event->ignore();
        return true;
    default:
        return QWidget::event(event);
    }
}

void AnnotateCanvasDrawingView::observeStateChanges() {
    // Without this, a replaced state would go on invalidating the canvas.
    for (const auto& connection : m_stateObservers)
        disconnect(connection);
    m_stateObservers.clear();
    AnnotateState* s = m_state;
    auto& o = m_stateObservers;
    o << connect(s, &AnnotateState::annotationsChanged, this,
                 &AnnotateCanvasDrawingView::scheduleAnnotationsInvalidation);
    o << connect(s, &AnnotateState::selectionChanged, this,
                 &AnnotateCanvasDrawingView::invalidateSelectionChrome);
    o << connect(s, &AnnotateState::editingTextAnnotationIdChanged, this, [this] {
        // The redraw is requested at once, but focus is reclaimed in a later turn, when the other
        // receivers of this signal have run.
        invalidateDrawing();
        if (!m_state->editingTextAnnotationId())
            defer([this] { reclaimFirstResponderIfIdle(); });
    });
    o << connect(s, &AnnotateState::embeddedImageAssetsChanged, this,
                 &AnnotateCanvasDrawingView::invalidateDrawing);
    o << connect(s, &AnnotateState::sourceImageChanged, this, &AnnotateCanvasDrawingView::invalidateDrawing);
    o << connect(s, &AnnotateState::cutoutChanged, this, &AnnotateCanvasDrawingView::invalidateDrawing);
    // The painter applies the zoom, so the cached layers follow it.
    o << connect(s, &AnnotateState::zoomLevelChanged, this, &AnnotateCanvasDrawingView::invalidateDrawing);
    // Any change of the document may change what the live layers show.
    o << s->connectEveryChange(this, metaObject()->method(metaObject()->indexOfSlot("onStateChanged()")));
}

// Connected by its name as a string, so renaming this slot means changing the lookup in
// observeStateChanges() too. It may be called very often and therefore only queues work.
void AnnotateCanvasDrawingView::onStateChanged() {
    scheduleLiveLayerInvalidation();
}

// ---- Redraws ----

void AnnotateCanvasDrawingView::markAllLayers() {
    m_staticDirty = QRegion(rect());
    // Remembered so that the next chrome update also covers what this repaint is about to show.
    m_lastLiveRect = liveContentRect();
    update();
}

void AnnotateCanvasDrawingView::invalidateDrawing() {
    markAllLayers();
}

void AnnotateCanvasDrawingView::invalidateSelectionChrome() {
    // The chrome lies inside the live content; repaint where it was and where it is.
    const QRect now = liveContentRect();
    // The union is the bounding rectangle: chrome moving from x 10-50 to 200-240 repaints 10-240.
    // The cached layers are not marked, so they are merely copied again.
    update(now | m_lastLiveRect);
    m_lastLiveRect = now;
}

void AnnotateCanvasDrawingView::invalidateLiveLayers() {
    // Without the layer split, the item being dragged or resized is part of the cached layers, so
    // each step has to render them anew.
    if ((m_isDraggingAnnotation || m_isResizingAnnotation) && !usesDragLayerSplit()) {
        markAllLayers();
        return;
    }
    invalidateSelectionChrome();
}

void AnnotateCanvasDrawingView::invalidateDisplay(const QRectF& imageRect) {
    // The margin is 24 display units but at least 12 image units: 24 at scale 1, 48 at scale 0.5,
    // 12 at scale 4. The constant for a scale near zero equals 24 / 0.0001 and avoids the
    // division.
    const double outset = m_displayScale <= 0.0001 ? 240000 : std::max(24 / m_displayScale, 12.0);
    const QRectF grown = imageRect.adjusted(-outset, -outset, outset, outset);
    const QRectF viewBounds(QPointF(0, 0), effectiveCanvasBounds().size() * m_displayScale);
    const QRectF dirty = imageToDisplay(grown).intersected(viewBounds);
    // A rectangle that falls wholly outside the view leads to a full redraw, not to none.
    if (dirty.isEmpty()) {
        markAllLayers();
        return;
    }
    const QRect widgetRect = viewRectToWidget(dirty);
    // Both steps are needed: this one renews the cache, and update() gets it onto the screen. With
    // update() alone the old cached pixels would be copied again.
    m_staticDirty += widgetRect;
    update(widgetRect);
}

void AnnotateCanvasDrawingView::scheduleAnnotationsInvalidation() {
    if (m_isAnnotationsInvalidationScheduled)
        return;
    m_isAnnotationsInvalidationScheduled = true;
    defer([this] {
        // Cleared before the work, so a change raised during it queues another pass.
        m_isAnnotationsInvalidationScheduled = false;
        const auto pending = m_state->consumePendingCanvasInvalidation();
        // An empty list of rectangles counts as unknown and redraws everything.
        if (pending.needsFullRedraw || pending.rects.isEmpty()) {
            invalidateDrawing();
            return;
        }
        for (const QRectF& r : pending.rects)
            invalidateDisplay(r);
    });
}

void AnnotateCanvasDrawingView::scheduleLiveLayerInvalidation() {
    if (m_isLiveInvalidationScheduled)
        return;
    m_isLiveInvalidationScheduled = true;
    defer([this] {
        m_isLiveInvalidationScheduled = false;
        invalidateLiveLayers();
    });
}

void AnnotateCanvasDrawingView::reclaimFirstResponderIfIdle() {
    QWidget* w = window();
    if (!w || !w->isVisible())
        return;
    QWidget* focus = w->focusWidget();
    // Takes the focus just when no visible widget of this window holds it, so an open text editor
    // keeps it.
    if (!focus || focus == w || !focus->isVisible() || focus->window() != w)
        setFocus(Qt::OtherFocusReason);
}

void AnnotateCanvasDrawingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_state->toolSurface() == AnnotateToolSurface::inlineCapture)
        defer([this] { reclaimFirstResponderIfIdle(); });
}

void AnnotateCanvasDrawingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    invalidateDrawing();
}

// ---- Painting ----

QRectF AnnotateCanvasDrawingView::widgetToView(const QRectF& widgetRect) const {
    return viewToWidgetTransform().inverted().mapRect(widgetRect);
}

QRect AnnotateCanvasDrawingView::viewRectToWidget(const QRectF& viewRect) const {
    // Rounds outwards and adds a pixel for antialiased edges: 10.4-20.6 becomes 10-21 and then
    // 9-22.
    return viewToWidgetTransform().mapRect(viewRect).toAlignedRect().adjusted(-1, -1, 1, 1);
}

QRect AnnotateCanvasDrawingView::liveContentRect() const {
    bool coversCanvas = false;
    const QRectF imageRect = liveContentImageRect(coversCanvas);
    if (coversCanvas)
        return rect();
    if (imageRect.isNull())
        return {};
    // Chrome is sized in screen points: handles, halos and dashes reach past the image rectangle.
    const double chrome = selectionChromeMetrics().imageLength(
        AnnotateSelectionChromeMetrics::handleSize + 2 * AnnotateSelectionChromeMetrics::selectionHaloWidth);
    // The margin is converted to image units first because the transform below scales it back,
    // which keeps its size on screen steady at any zoom.
    const QRectF grown = imageRect.adjusted(-chrome, -chrome, chrome, chrome);
    return imageToWidgetTransform().mapRect(grown).toAlignedRect().adjusted(-2, -2, 2, 2).intersected(rect());
}

void AnnotateCanvasDrawingView::ensureLayerCaches() {
    const qreal dpr = devicePixelRatioF();
    // Layers are sized in device pixels: a canvas of 800 x 600 at a ratio of 2 needs 1600 x 1200.
    // They are replaced when the size or the ratio changes.
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (m_staticBelowLayer.size() == pixels && m_staticBelowLayer.devicePixelRatio() == dpr)
        return;
    for (QImage* layer : {&m_staticBelowLayer, &m_staticAboveLayer}) {
        *layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        layer->setDevicePixelRatio(dpr);
    }
    // New images start with undefined contents and must be rendered completely before they are
    // shown.
    m_staticDirty = QRegion(rect());
}

void AnnotateCanvasDrawingView::renderStaticLayers(const QRegion& region) {
    if (region.isEmpty() || m_staticBelowLayer.isNull())
        return;
    const DisplayPartition parts = partitionedDisplayItems();
    const QRectF dirtyView = widgetToView(region.boundingRect());
    const std::pair<QImage*, const QList<AnnotationItem>*> layers[] = {{&m_staticBelowLayer, &parts.below},
                                                                       {&m_staticAboveLayer, &parts.above}};
    for (const auto& [layer, items] : layers) {
        QPainter p(layer);
        // Items are chosen by the region's bounding rectangle, which can be larger than the region
        // itself; the clip protects the pixels in between.
        p.setClipRegion(region);
        // Source mode replaces pixels, so filling with transparent erases them. In the normal mode
        // a transparent fill would change nothing and old drawings would show through.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : region)
            p.fillRect(r, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setRenderHint(QPainter::Antialiasing);
        drawAnnotationItems(p, *items, dirtyView);
    }
}

static void blitLayer(QPainter& p, const QImage& layer, const QRegion& region) {
    const qreal dpr = layer.devicePixelRatio();
    // The source rectangle is in device pixels: at a ratio of 2, a 30 x 40 rectangle at (10, 20)
    // is read as 60 x 80 at (20, 40).
    for (const QRect& r : region)
        p.drawImage(QRectF(r), layer, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}

void AnnotateCanvasDrawingView::paintEvent(QPaintEvent* event) {
    // Has to come first, as it may mark the whole canvas dirty.
    ensureLayerCaches();
    const QRegion region = event->region().intersected(rect());
    if (!m_staticDirty.isEmpty()) {
        // Renders everything marked, even outside the area being painted now, because the marks
        // are cleared straight after.
        renderStaticLayers(m_staticDirty.intersected(rect()));
        m_staticDirty = QRegion();
    }
    QPainter p(this);
    p.setClipRegion(region);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF dirtyView = widgetToView(region.boundingRect());
    drawSpotlightOverlay(p);
    drawSelectionUnderlays(p, dirtyView);
    blitLayer(p, m_staticBelowLayer, region);
    // Drawn between the two cached layers, so dragged items keep their place in the stacking
    // order.
    drawDraggedItems(p, dirtyView);
    blitLayer(p, m_staticAboveLayer, region);
    drawGesturePreview(p);
    drawSelectionChrome(p, dirtyView);
}
