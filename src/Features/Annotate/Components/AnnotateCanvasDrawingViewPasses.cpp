/*
 * Paints the annotation canvas in separate passes and works out which items and which area belong
 * to a running gesture. The passes start from currentDisplayItems, where gesture-local copies
 * replace the document's items, so a drag or resize shows before the document holds it. Each pass
 * saves the painter, installs the image-to-widget transform and draws in image units, then
 * restores. Passes that use the renderer must call prepareRenderInputs before makeRenderer, which
 * reads the source image stored there. Selection passes share one loop and differ only in the
 * callback they hand to it.
 */
#include "Features/Annotate/Components/AnnotateCanvasDrawingView.h"

#include "Features/Annotate/Services/AnnotationRenderer.h"
#include "Features/Annotate/Services/BlurCacheManager.h"
#include "Features/Annotate/Services/CanvasPainting.h"
#include "Features/Annotate/Services/SpotlightCompositor.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Features/Annotate/State/AnnotateStateCreation.h"
#include "Shared/Models/SystemColors.h"

#include <QPainter>
#include <QPainterPath>

namespace {
bool isBlurEffect(const AnnotationItem& item) {
    const auto kind = item.type.kind();
    return kind == AnnotationType::Kind::blur || kind == AnnotationType::Kind::blurStroke;
}
// Rectangles of lines may have no height; they still intersect what they touch.
bool touches(const QRectF& a, const QRectF& b) {
    const QRectF x = a.normalized(), y = b.normalized();
    return x.left() <= y.right() && y.left() <= x.right() && x.top() <= y.bottom() && y.top() <= x.bottom();
}
QRectF spanning(QPointF a, QPointF b) {
    return QRectF(a, b).normalized();
}
} // namespace

// ---- Display list ----

QList<AnnotationItem> AnnotateCanvasDrawingView::currentDisplayItems() const {
    QList<AnnotationItem> items = m_state->document().annotations();
    if (m_gestureLocalItems.isEmpty())
        return items;
    for (auto& item : items)
        if (const auto it = m_gestureLocalItems.constFind(item.id); it != m_gestureLocalItems.cend())
            item = *it;
    return items;
}

// Names the item that is drawn on its own during a gesture. Resizing takes precedence over
// dragging. A drag of two or more items gives an empty set, which turns the layer split off.
QSet<QUuid> AnnotateCanvasDrawingView::gestureExcludedIds() const {
    if (m_isResizingAnnotation)
        return m_resizingAnnotationId ? QSet<QUuid>{*m_resizingAnnotationId} : QSet<QUuid>{};
    if (m_isDraggingAnnotation) {
        if (m_draggingAnnotationIds.size() == 1)
            return m_draggingAnnotationIds;
        if (m_draggingAnnotationIds.isEmpty() && m_draggingAnnotationId)
            return {*m_draggingAnnotationId};
    }
    return {};
}

bool AnnotateCanvasDrawingView::usesDragLayerSplit() const {
    return (m_isResizingAnnotation || m_isDraggingAnnotation) && !gestureExcludedIds().isEmpty();
}

// Splits the render order around the excluded item so that it can be redrawn alone with stacking
// intact. With A, B, C, D and C dragged, below is A, B, dragged is C and above is D. Drawing the
// three parts in that order gives the same picture as the full list.
AnnotateCanvasDrawingView::DisplayPartition AnnotateCanvasDrawingView::partitionedDisplayItems() const {
    const QList<AnnotationItem> ordered = renderOrdered(currentDisplayItems());
    // Without a split the whole ordered list goes into the first part and the other two stay
    // empty.
    if (!usesDragLayerSplit())
        return {ordered, {}, {}};
    const QSet<QUuid> excluded = gestureExcludedIds();
    DisplayPartition parts;
    qsizetype k = 0;
    // When the excluded id is not in the list, k runs to the end and everything lands in below.
    while (k < ordered.size() && !excluded.contains(ordered[k].id))
        ++k;
    parts.below = ordered.mid(0, k);
    for (qsizetype i = k; i < ordered.size(); ++i)
        (excluded.contains(ordered[i].id) ? parts.dragged : parts.above).append(ordered[i]);
    return parts;
}

// ---- What the live layers cover ----

QRectF AnnotateCanvasDrawingView::liveContentImageRect(bool& coversCanvas) const {
    coversCanvas = false;
    const AnnotateState& s = *m_state;
    QRectF r;
    // A null rectangle is replaced by the first real one, so the origin is not drawn into the
    // union.
    auto unite = [&r](const QRectF& x) { r = r.isNull() ? x : r.united(x); };
    const QList<AnnotationItem> items = currentDisplayItems();
    for (const auto& item : items) {
        if (item.type.as<AnnotationType::Spotlight>()) {
            // The dimming covers the whole canvas.
            coversCanvas = true;
            return {};
        }
        const bool selected = s.document().isAnnotationSelected(item.id);
        const bool underGesture = m_gestureLocalItems.contains(item.id);
        if (selected || underGesture) {
            unite(item.selectionBounds());
            // The place where the item was when the gesture began is included along with its
            // present one, so both the vacated and the new area are covered.
            if (underGesture)
                if (const auto original = m_gestureOriginalItems.constFind(item.id);
                    original != m_gestureOriginalItems.cend())
                    unite(original->selectionBounds());
        }
    }
    if (m_isDrawing && m_dragStart) {
        const AnnotationToolType tool = s.toolStyle().selectedTool();
        if (tool == AnnotationToolType::spotlight || tool == AnnotationToolType::watermark) {
            // Spotlights dim everything; watermarks may tile the canvas.
            coversCanvas = true;
            return {};
        }
        QRectF stroke(*m_dragStart, QSizeF(0, 0));
        for (const QPointF& q : m_currentPath)
            stroke = stroke.united(QRectF(q, QSizeF(0, 0)));
        const auto props = s.toolStyle().annotationCreationProperties(tool);
        // Room for stroke widths, arrow heads and the bend of a curved arrow.
        double margin = std::max(24.0, 4 * props.strokeWidth + 12);
        if (tool == AnnotationToolType::arrow)
            margin = std::max(margin, 0.5 * std::hypot(stroke.width(), stroke.height()) + margin);
        unite(stroke.adjusted(-margin, -margin, margin, margin));
        for (const auto& segment : m_snappedHighlightSegments)
            unite(segment.rect.adjusted(-margin, -margin, margin, margin));
    }
    // The marquee's pen is 1 unit wide and centred on the edge, so it reaches half a unit outside;
    // 2 units cover that.
    if (m_isSelectingArea && m_selectionAreaStart && m_selectionAreaCurrent)
        unite(spanning(*m_selectionAreaStart, *m_selectionAreaCurrent).adjusted(-2, -2, 2, 2));
    return r;
}

// ---- Passes ----

void AnnotateCanvasDrawingView::setUpPass(QPainter& p) const {
    p.setTransform(imageToWidgetTransform());
}

// Stores the image that makeRenderer hands on, so it has to run first in any pass that draws blur
// or image content. Clearing the cache at the moment the image changes keeps blur results of the
// former image from being drawn over the new one.
void AnnotateCanvasDrawingView::prepareRenderInputs() {
    const SharedImage image = m_state->effectiveSourceImage();
    // Identity, not pixels: a cut-out or another image empties the blur cache.
    if (image != m_lastSourceImageIdentifier) {
        m_blurCacheManager->clearAll();
        m_lastSourceImageIdentifier = image;
    }
}

// The renderer holds bare pointers to the painter, the blur cache and the state. Use it only
// within the pass that made it.
AnnotationRenderer AnnotateCanvasDrawingView::makeRenderer(QPainter& p) const {
    AnnotationRenderer renderer;
    renderer.context = &p;
    renderer.editingTextId = m_state->textEditing().editingTextAnnotationId();
    renderer.sourceImage = m_lastSourceImageIdentifier;
    renderer.blurCacheManager = m_blurCacheManager.get();
    renderer.interactiveBlurAnnotationIds = activeInteractiveBlurAnnotationIds();
    renderer.interactiveEmbeddedImageAnnotationId = activeInteractiveEmbeddedImageAnnotationId();
    AnnotateState* state = m_state;
    // The provider captures the state pointer, not this, and looks an asset up only when the
    // renderer asks for an id.
    renderer.embeddedImageProvider = [state](const QUuid& id) {
        return state->document().embeddedImageAssets().value(id);
    };
    renderer.embeddedCGImageProvider = [state](const QUuid& id) { return state->embeddedCGImage(id); };
    return renderer;
}

// Unlike gestureExcludedIds, this keeps every id of a multi-item drag. The ids are then filtered
// against the document, so only existing blur items are reported.
QSet<QUuid> AnnotateCanvasDrawingView::activeInteractiveBlurAnnotationIds() const {
    QSet<QUuid> ids;
    if (m_isResizingAnnotation && m_resizingAnnotationId)
        ids.insert(*m_resizingAnnotationId);
    else if (m_isDraggingAnnotation)
        ids = m_draggingAnnotationIds.isEmpty() && m_draggingAnnotationId
                  ? QSet<QUuid>{*m_draggingAnnotationId}
                  : m_draggingAnnotationIds;
    QSet<QUuid> result;
    for (const auto& item : m_state->document().annotations())
        if (ids.contains(item.id) && isBlurEffect(item))
            result.insert(item.id);
    return result;
}

// Follows one item at most: in a multi-item drag only m_draggingAnnotationId is considered. An id
// that has left the document, or belongs to another kind of item, gives nullopt.
std::optional<QUuid> AnnotateCanvasDrawingView::activeInteractiveEmbeddedImageAnnotationId() const {
    std::optional<QUuid> id;
    if (m_isResizingAnnotation)
        id = m_resizingAnnotationId;
    else if (m_isDraggingAnnotation)
        id = m_draggingAnnotationId;
    if (!id)
        return std::nullopt;
    const auto item = m_state->document().annotation(*id);
    return item && item->type.as<AnnotationType::EmbeddedImage>() ? id : std::nullopt;
}

// Expects dirtyRect in display space, while items are compared in image space. Items outside the
// widened rectangle are skipped before the renderer sees them.
void AnnotateCanvasDrawingView::drawAnnotationItems(QPainter& p, const QList<AnnotationItem>& items,
                                                    const QRectF& dirtyRect) {
    if (items.isEmpty())
        return;
    prepareRenderInputs();
    p.save();
    setUpPass(p);
    const AnnotationRenderer renderer = makeRenderer(p);
    // The margin is at least 24 image units and grows as the scale shrinks, so it stays at least 8
    // display units: scale 1 gives 24, scale 0.1 gives 80. The fixed 80000 equals 8 / 0.0001 and
    // avoids dividing by a zero scale.
    const double m = m_displayScale <= 0.0001 ? 80000 : std::max(8 / m_displayScale, 24.0);
    const QRectF cull = displayToImage(dirtyRect).adjusted(-m, -m, m, m);
    for (const auto& item : items)
        if (touches(item.selectionBounds(), cull))
            renderer.draw(item);
    p.restore();
}

// Outside a layer split the dragged part is empty, and drawAnnotationItems returns without
// touching the painter.
void AnnotateCanvasDrawingView::drawDraggedItems(QPainter& p, const QRectF& dirtyRect) {
    drawAnnotationItems(p, partitionedDisplayItems().dragged, dirtyRect);
}

// Gathers all spotlights and hands them to the compositor in one call, together with the one being
// drawn. Calling it per item would lay one dimming over another and darken the openings of the
// rest. There is no culling by dirty rectangle, since the dimming spans the canvas.
void AnnotateCanvasDrawingView::drawSpotlightOverlay(QPainter& p) {
    const AnnotateState& s = *m_state;
    QList<SpotlightRegion> regions;
    for (const auto& item : currentDisplayItems()) {
        if (!item.type.as<AnnotationType::Spotlight>())
            continue;
        regions.append({item.bounds, item.properties.cornerRadius, item.properties.spotlightOpacity,
                        item.properties.strokeColor, item.properties.strokeWidth, item.properties.lineStyle});
    }
    std::optional<SpotlightRegion> preview;
    // The preview needs a second point to span a rectangle, so it starts only once the path has an
    // entry.
    if (m_isDrawing && s.toolStyle().selectedTool() == AnnotationToolType::spotlight && m_dragStart &&
        !m_currentPath.isEmpty()) {
        const auto props = s.toolStyle().annotationCreationProperties(AnnotationToolType::spotlight);
        preview = SpotlightRegion{spanning(*m_dragStart, m_currentPath.last()),
                                  props.cornerRadius,
                                  props.spotlightOpacity,
                                  props.strokeColor,
                                  props.strokeWidth,
                                  props.lineStyle};
    }
    if (regions.isEmpty() && !preview)
        return;
    p.save();
    setUpPass(p);
    SpotlightCompositor::drawOverlay(regions, preview, effectiveCanvasBounds(), p);
    p.restore();
}

// Runs the callback for each selected item near dirtyRect with the painter already in image space.
// The surrounding save and restore also lets callbacks such as drawSelectionBounds and
// drawResizeHandles leave their pen and brush set.
void AnnotateCanvasDrawingView::drawSelectionItems(
    QPainter& p, const QRectF& dirtyRect, const std::function<void(const AnnotationItem&)>& draw) const {
    const auto& selected = m_state->document().selectedAnnotationIds();
    if (selected.isEmpty())
        return;
    p.save();
    setUpPass(p);
    // Handles are centred on corners and stick out by half their size, so culling by the bare
    // bounds would drop an item whose handle alone needs repainting.
    const double m = selectionChromeMetrics().imageLength(AnnotateSelectionChromeMetrics::handleSize);
    const QRectF cull = displayToImage(dirtyRect).adjusted(-m, -m, m, m);
    for (const auto& item : currentDisplayItems())
        if (selected.contains(item.id) && touches(item.selectionBounds(), cull))
            draw(item);
    p.restore();
}

void AnnotateCanvasDrawingView::drawSelectionUnderlays(QPainter& p, const QRectF& dirtyRect) const {
    drawSelectionItems(p, dirtyRect, [&](const AnnotationItem& item) {
        if (const auto* path = item.type.as<AnnotationType::Path>())
            drawSelectionGlow(p, path->points, item.properties.strokeWidth);
        else if (const auto* highlight = item.type.as<AnnotationType::Highlight>())
            drawSelectionGlow(p, highlight->points, 3 * item.properties.strokeWidth);
    });
}

void AnnotateCanvasDrawingView::drawSelectionGlow(QPainter& p, const QList<QPointF>& points,
                                                  double bodyWidth) const {
    if (points.size() < 2)
        return;
    QColor color = SystemColors::blue();
    color.setAlphaF(0.85);
    // The halo is added on both sides, so a body of 12 with a halo of 2 image units gives a 16
    // unit pen. Once the stroke is painted over it, just the rim remains visible.
    const double width = bodyWidth + 2 * selectionChromeMetrics().imageLength(
                                             AnnotateSelectionChromeMetrics::selectionHaloWidth);
    p.save();
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(points.constData(), int(points.size()));
    p.restore();
}

// Handles appear only for a single selected item that supports resizing; in a larger selection
// each item gets just its marking.
void AnnotateCanvasDrawingView::drawSelectionChrome(QPainter& p, const QRectF& dirtyRect) const {
    const bool single = m_state->document().selectedAnnotationIds().size() == 1;
    drawSelectionItems(p, dirtyRect, [&](const AnnotationItem& item) {
        drawSelectionAffordance(p, item, single && item.supportsResize());
    });
}

void AnnotateCanvasDrawingView::drawSelectionAffordance(QPainter& p, const AnnotationItem& item,
                                                        bool showsHandles) const {
    const auto kind = item.type.kind();
    const bool lineLike = kind == AnnotationType::Kind::arrow || kind == AnnotationType::Kind::line;
    const bool freehand = kind == AnnotationType::Kind::path || kind == AnnotationType::Kind::highlight;
    // Freehand strokes are marked by their glow; lines and arrows by their end handles.
    if (!freehand && !(lineLike && showsHandles))
        drawSelectionBounds(p, item.selectionDecorationBounds());
    if (!showsHandles)
        return;
    if (const auto* arrow = item.type.as<AnnotationType::Arrow>();
        arrow && arrow->geometry.style() != ArrowStyle::straight)
        drawArrowControlGuides(p, item);
    drawResizeHandles(p, item);
}

void AnnotateCanvasDrawingView::drawSelectionBounds(QPainter& p, const QRectF& rect) const {
    const auto metrics = selectionChromeMetrics();
    // Lengths come from imageLength because the painter works in image units here; raw constants
    // would grow and shrink with the canvas.
    const double dash = metrics.imageLength(AnnotateSelectionChromeMetrics::selectionDashLength);
    p.setPen(CanvasPainting::pen(SystemColors::blue(),
                                 metrics.imageLength(AnnotateSelectionChromeMetrics::selectionLineWidth),
                                 {dash, dash}, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect);
}

// The item must be an arrow, because the type lookup is dereferenced unchecked;
// drawSelectionAffordance tests this before calling.
void AnnotateCanvasDrawingView::drawArrowControlGuides(QPainter& p, const AnnotationItem& item) const {
    const auto& g = item.type.as<AnnotationType::Arrow>()->geometry;
    const auto control = g.resolvedControlPoint();
    if (!control)
        return;
    const auto metrics = selectionChromeMetrics();
    QColor color = SystemColors::blue();
    color.setAlphaF(0.4);
    const double dash = metrics.imageLength(4);
    p.save();
    p.setPen(CanvasPainting::pen(color, metrics.imageLength(1), {dash, dash}, Qt::FlatCap, Qt::MiterJoin));
    QPainterPath guides;
    guides.moveTo(g.start());
    guides.lineTo(*control);
    guides.moveTo(g.end());
    guides.lineTo(*control);
    p.drawPath(guides);
    p.restore();
}

void AnnotateCanvasDrawingView::drawResizeHandles(QPainter& p, const AnnotationItem& item) const {
    p.setPen(QPen(SystemColors::blue(),
                  selectionChromeMetrics().imageLength(AnnotateSelectionChromeMetrics::selectionLineWidth)));
    p.setBrush(Qt::white);
    // Image space is requested because the painter's transform already converts to the widget;
    // display rectangles would be scaled twice. Round handles mark line ends and the arrow
    // control, square ones the corners and the callout tail.
    for (const auto& [handle, r] : resizeHandleRects(item, ResizeHandleCoordinateSpace::image)) {
        if (handle == ResizeHandle::lineStart || handle == ResizeHandle::lineEnd ||
            handle == ResizeHandle::arrowControl)
            p.drawEllipse(r);
        else
            p.drawRect(r);
    }
}

// Not const, because prepareRenderInputs may clear the blur cache. Both helpers check their own
// conditions, so either can draw nothing.
void AnnotateCanvasDrawingView::drawGesturePreview(QPainter& p) {
    if (!(m_isDrawing && m_dragStart) && !m_isSelectingArea)
        return;
    prepareRenderInputs();
    p.save();
    setUpPass(p);
    drawCurrentStrokePreview(p);
    drawAreaSelectionPreview(p);
    p.restore();
}

// Branches run from the special previews to the general one, and their order matters: the mosaic
// brush is tested before the plain blur rectangle, and highlight shapes before snapped segments. A
// tool that matches none of them, or a blur with no path yet, reaches drawCurrentStroke.
void AnnotateCanvasDrawingView::drawCurrentStrokePreview(QPainter& p) const {
    if (!m_isDrawing || !m_dragStart)
        return;
    const AnnotateState& s = *m_state;
    const AnnotationRenderer renderer = makeRenderer(p);
    const AnnotationToolType tool = s.toolStyle().selectedTool();
    const QPointF start = *m_dragStart;
    if (tool == AnnotationToolType::blur && s.toolStyle().usesMosaicBrush()) {
        if (m_currentPath.size() < 2)
            return;
        const auto bounds = AnnotationProperties::mosaicStrokeBounds(m_currentPath);
        if (!bounds)
            return;
        // The clip to the brush stroke must end with this preview, or it would also cut off the
        // area selection drawn next with the same painter.
        p.save();
        renderer.clipToMosaicStroke(m_currentPath);
        renderer.drawBlurPreview(
            bounds->topLeft(), bounds->bottomRight(), s.toolStyle().strokeColor(), s.toolStyle().blurType(),
            s.toolStyle().annotationCreationProperties(AnnotationToolType::blur).strokeWidth);
        p.restore();
        return;
    }
    if (tool == AnnotationToolType::blur && !m_currentPath.isEmpty()) {
        renderer.drawBlurPreview(
            start, m_currentPath.last(), s.toolStyle().strokeColor(), s.toolStyle().blurType(),
            s.toolStyle().annotationCreationProperties(AnnotationToolType::blur).strokeWidth);
        return;
    }
    // The spotlight preview is part of drawSpotlightOverlay, which composes it with the existing
    // spotlights.
    if (tool == AnnotationToolType::spotlight)
        return;
    if (tool == AnnotationToolType::highlighter && s.toolStyle().drawsHighlightShapes()) {
        if (m_currentPath.isEmpty())
            return;
        const auto props = s.toolStyle().annotationCreationProperties(AnnotationToolType::highlighter);
        renderer.drawHighlightShape(s.toolStyle().quorDrawSettings().highlightShape,
                                    spanning(start, m_currentPath.last()), props.strokeColor, props.opacity);
        return;
    }
    if (tool == AnnotationToolType::highlighter && !m_snappedHighlightSegments.isEmpty()) {
        renderer.drawSnappedHighlightPreview(
            m_snappedHighlightSegments,
            s.toolStyle().annotationCreationProperties(AnnotationToolType::highlighter).strokeColor);
        return;
    }
    renderer.drawCurrentStroke(tool, start, m_currentPath, AnnotationFactory::creationContext(tool, s));
}

void AnnotateCanvasDrawingView::drawAreaSelectionPreview(QPainter& p) const {
    if (!m_isSelectingArea || !m_selectionAreaStart || !m_selectionAreaCurrent)
        return;
    const QRectF r = spanning(*m_selectionAreaStart, *m_selectionAreaCurrent);
    // Only a marquee without any extent is skipped. A purely horizontal or vertical drag has one
    // zero side and still gets its outline.
    if (r.width() == 0 && r.height() == 0)
        return;
    QColor fill = SystemColors::blue();
    fill.setAlphaF(0.12);
    p.fillRect(r, fill);
    // Image units: the marquee scales with the canvas, unlike the chrome.
    p.setPen(CanvasPainting::pen(SystemColors::blue(), 1, {5, 3}, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}
