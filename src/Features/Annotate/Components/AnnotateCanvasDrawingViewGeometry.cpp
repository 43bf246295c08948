/*
 * Converts points and rectangles between image, display and widget space, finds what lies under a
 * point, and turns key presses into state changes. Display space is image space moved to the
 * corner of the effective canvas bounds and multiplied by m_displayScale; the widget transform
 * then adds zoom, origin and a vertical flip. Handle rectangles and hit tests build on these
 * conversions and on the selection chrome metrics. Key actions are chosen at once from the current
 * state but queued through defer, so they run later against m_state.
 */
#include "Features/Annotate/Components/AnnotateCanvasDrawingView.h"
#include "Features/Annotate/Components/CanvasToolKeys.h"

#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "Platform/Keyboard/ModifierDomain.h"
#include "Platform/Keyboard/VirtualKey.h"
#include "Services/Annotation/AnnotateShortcutManager.h"

#include <QKeyEvent>

AnnotateSelectionChromeMetrics AnnotateCanvasDrawingView::selectionChromeMetrics() const {
    return {m_displayScale, m_state->zoomLevel()};
}

// m_canvasBounds counts only when both sides are non-zero; otherwise the source image's bounds
// stand in. Negative sides are accepted and normalized, so left() and top() are then the smallest
// coordinates.
QRectF AnnotateCanvasDrawingView::effectiveCanvasBounds() const {
    const QRectF b = m_canvasBounds.normalized();
    if (m_canvasBounds.width() != 0 && m_canvasBounds.height() != 0 && b.width() > 0 && b.height() > 0)
        return b;
    return m_state->sourceImageBounds();
}

// With canvas left 100 and scale 0.5, image x 300 becomes (300 - 100) * 0.5 = 100, and
// displayToImage returns 100 / 0.5 + 100 = 300. The two must stay exact inverses, so change them
// together.
QPointF AnnotateCanvasDrawingView::imageToDisplay(QPointF point) const {
    const QRectF e = effectiveCanvasBounds();
    return {(point.x() - e.left()) * m_displayScale, (point.y() - e.top()) * m_displayScale};
}

QRectF AnnotateCanvasDrawingView::imageToDisplay(const QRectF& rect) const {
    return {imageToDisplay(rect.topLeft()), rect.size() * m_displayScale};
}

QPointF AnnotateCanvasDrawingView::displayToImage(QPointF point) const {
    // Avoids dividing by zero. The point comes back unconverted, so callers get display
    // coordinates in this case.
    if (m_displayScale <= 0)
        return point;
    const QRectF e = effectiveCanvasBounds();
    return {point.x() / m_displayScale + e.left(), point.y() / m_displayScale + e.top()};
}

QRectF AnnotateCanvasDrawingView::displayToImage(const QRectF& rect) const {
    if (m_displayScale <= 0)
        return rect;
    return {displayToImage(rect.topLeft()), rect.size() / m_displayScale};
}

// The negative y scale turns upward-growing view coordinates into Qt's downward-growing ones. With
// view height 200, zoom 2 and origin y 10, view y 0 lands at 10 + 400 = 410 and view y 200 lands
// at 10, so m_viewOrigin is the widget position of the upper left corner. The floor on zoom keeps
// the matrix invertible for viewPoint.
QTransform AnnotateCanvasDrawingView::viewToWidgetTransform() const {
    const double zoom = std::max(m_state->zoomLevel(), 0.0001);
    const double viewHeight = effectiveCanvasBounds().height() * m_displayScale;
    return QTransform(zoom, 0, 0, -zoom, m_viewOrigin.x(), m_viewOrigin.y() + zoom * viewHeight);
}

QTransform AnnotateCanvasDrawingView::imageToWidgetTransform() const {
    const QRectF e = effectiveCanvasBounds();
    const double s = std::max(m_displayScale, 0.0001);
    // QTransform products apply the left factor first: shift to the canvas corner, scale to
    // display size, then zoom and flip. Another order would scale the shift wrongly.
    return QTransform::fromTranslate(-e.left(), -e.top()) * QTransform::fromScale(s, s) *
           viewToWidgetTransform();
}

QPointF AnnotateCanvasDrawingView::viewPoint(QPointF widgetPosition) const {
    return viewToWidgetTransform().inverted().map(widgetPosition);
}

// In combine mode the content bounds limit drawing; otherwise the crop rectangle does, or the
// whole source image when there is no crop.
QRectF AnnotateCanvasDrawingView::activeDrawingBounds() const {
    if (m_state->isCombineMode())
        return m_state->effectiveContentBounds().normalized();
    return m_state->cropRect().value_or(m_state->sourceImageBounds()).normalized();
}

QPointF AnnotateCanvasDrawingView::clampToCanvasBounds(QPointF point) const {
    const QRectF b = activeDrawingBounds();
    // Raising to the lower limit comes first and relies on normalized bounds, where left and top
    // are the minimum values.
    return {std::min(std::max(point.x(), b.left()), b.right()),
            std::min(std::max(point.y(), b.top()), b.bottom())};
}

QPointF AnnotateCanvasDrawingView::interactionPoint(QPointF viewPoint) const {
    const QPointF image = displayToImage(viewPoint);
    // Crop points stay unclamped, so a crop drag can reach beyond the present drawing bounds;
    // other tools are held inside them.
    return m_state->selectedTool() == AnnotationToolType::crop ? image : clampToCanvasBounds(image);
}

double AnnotateCanvasDrawingView::annotationHitToleranceInImagePoints() const {
    return selectionChromeMetrics().imageLength(6);
}

// The square is centred on the point, and its side is measured in the units of the requested
// space. The point must already be in that same space.
QRectF AnnotateCanvasDrawingView::handleRect(QPointF point, ResizeHandleCoordinateSpace space) const {
    const auto metrics = selectionChromeMetrics();
    const double side = space == ResizeHandleCoordinateSpace::display
                            ? metrics.canvasLength(AnnotateSelectionChromeMetrics::handleSize)
                            : metrics.imageLength(AnnotateSelectionChromeMetrics::handleSize);
    return {point.x() - side / 2, point.y() - side / 2, side, side};
}

// List order is also hit priority, since hitTestHandle takes the first rectangle that contains the
// point. Handle positions start in image space and are converted only for the display variant.
QList<QPair<ResizeHandle, QRectF>>
AnnotateCanvasDrawingView::resizeHandleRects(const AnnotationItem& item,
                                             ResizeHandleCoordinateSpace space) const {
    QList<QPair<ResizeHandle, QRectF>> result;
    auto add = [&](ResizeHandle handle, QPointF imagePoint) {
        const QPointF p =
            space == ResizeHandleCoordinateSpace::display ? imageToDisplay(imagePoint) : imagePoint;
        result.append({handle, handleRect(p, space)});
    };
    auto corners = [&] {
        const QRectF r = item.resizeBounds();
        // Image space grows upward: the top edge is the maximum y.
        add(ResizeHandle::topLeft, {r.left(), r.bottom()});
        add(ResizeHandle::topRight, {r.right(), r.bottom()});
        add(ResizeHandle::bottomLeft, {r.left(), r.top()});
        add(ResizeHandle::bottomRight, {r.right(), r.top()});
    };
    if (const auto* arrow = item.type.as<AnnotationType::Arrow>()) {
        const auto& g = arrow->geometry;
        // The control handle goes in before the end handles, so it wins where they overlap on a
        // short arrow.
        if (g.style() != ArrowStyle::straight)
            if (const auto control = g.resolvedControlPoint())
                add(ResizeHandle::arrowControl, *control);
        add(ResizeHandle::lineStart, g.start());
        add(ResizeHandle::lineEnd, g.end());
    } else if (const auto* line = item.type.as<AnnotationType::Line>()) {
        add(ResizeHandle::lineStart, line->start);
        add(ResizeHandle::lineEnd, line->end);
    } else {
        corners();
        // The tail handle comes after the corners, so a corner wins when the tail target lies
        // under it.
        if (item.type.as<AnnotationType::Text>() &&
            item.properties.textPresentation == TextPresentation::callout &&
            item.properties.calloutTailTarget)
            add(ResizeHandle::textCalloutTail, *item.properties.calloutTailTarget);
    }
    return result;
}

// The point must be in the space named by the last argument, because the rectangles are built in
// that space and no conversion happens here.
std::optional<ResizeHandle>
AnnotateCanvasDrawingView::hitTestHandle(QPointF point, const AnnotationItem& item,
                                         ResizeHandleCoordinateSpace space) const {
    for (const auto& [handle, r] : resizeHandleRects(item, space))
        if (r.contains(point))
            return handle;
    return std::nullopt;
}

// Walks the render order backwards, so the item painted last, which is the one seen on top, is
// found first. The widened bounding box is a cheap filter ahead of the exact containsPoint test,
// and both use the same tolerance.
std::optional<AnnotationItem> AnnotateCanvasDrawingView::hitTestAnnotation(QPointF imagePoint) const {
    const double t = annotationHitToleranceInImagePoints();
    const QList<AnnotationItem> ordered = renderOrdered(m_state->annotations());
    for (auto it = ordered.crbegin(); it != ordered.crend(); ++it) {
        if (it->selectionBounds().adjusted(-t, -t, t, t).contains(imagePoint) &&
            it->containsPoint(imagePoint, t))
            return *it;
    }
    return std::nullopt;
}

// ---- Keys ----

void AnnotateCanvasDrawingView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Shift && handleShiftChange(true))
        return;
    const auto key = KeyEvent::fromQt(*event, ModifierDomain::application);
    if (!key) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool command = key->modifierFlags & EventFlags::command;
    const bool shift = key->modifierFlags & EventFlags::shift;
    const double step = shift ? 10 : 1;
    AnnotateState& s = *m_state;
    // False while a text annotation is being edited, so arrows and delete do not move or remove
    // the annotation behind the text.
    const bool hasSelection = !s.selectedAnnotationIds().isEmpty() && !s.editingTextAnnotationId();
    // Every action runs after the handler has returned, in the order the keys came.
    auto act = [&](std::function<void(AnnotateState&)> action) {
        // An empty action still consumes the key: undo without the command modifier or delete
        // without a selection does nothing and does not reach the parent widget.
        if (action)
            defer([this, action = std::move(action)] { action(*m_state); });
        markAllLayers();
        event->accept();
    };
    auto nudge = [&](double dx, double dy) {
        // The explicit std::function type is needed because a lambda and nullptr have no common
        // type for the conditional operator.
        act(hasSelection ? std::function<void(AnnotateState&)>(
                               [dx, dy](AnnotateState& st) { st.nudgeSelectedAnnotation(dx, dy); })
                         : nullptr);
    };
    switch (key->keyCode) {
    case VirtualKey::z:
        act(command ? std::function<void(AnnotateState&)>(
                          [shift](AnnotateState& st) { shift ? st.redo() : st.undo(); })
                    : nullptr);
        return;
    case VirtualKey::returnKey:
        act(s.isCropInteractionActive()
                ? std::function<void(AnnotateState&)>([](AnnotateState& st) { st.confirmCropInteraction(); })
                : nullptr);
        return;
    case VirtualKey::deleteKey:
    case VirtualKey::forwardDelete:
        act(hasSelection ? std::function<void(AnnotateState&)>(
                               [](AnnotateState& st) { st.deleteSelectedAnnotation(); })
                         : nullptr);
        return;
    case VirtualKey::escape:
        // The crop check is made at key time, so the branch is fixed before the queued action
        // runs.
        if (s.isCropInteractionActive())
            act([](AnnotateState& st) { st.cancelCrop(); });
        else
            act([](AnnotateState& st) {
                st.deselectAnnotation();
                st.finishTextEditing();
            });
        return;
    case VirtualKey::leftArrow:
        nudge(-step, 0);
        return;
    case VirtualKey::rightArrow:
        nudge(step, 0);
        return;
    case VirtualKey::downArrow:
        // Down is a negative step because image y grows upward; with shift held it is -10.
        nudge(0, -step);
        return;
    case VirtualKey::upArrow:
        nudge(0, step);
        return;
    default:
        break;
    }
    // Letters follow the character the current layout types.
    const QString characters = key->charactersIgnoringModifiers;
    // Command combinations skip the tool letters and go on to QWidget, which leaves them open to
    // other handlers.
    if (!command && !characters.isEmpty())
        if (auto action = canvasToolKeyAction(s, *m_shortcutManager, characters.at(0))) {
            act(std::move(action));
            return;
        }
    QWidget::keyPressEvent(event);
}

void AnnotateCanvasDrawingView::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Shift && handleShiftChange(false))
        return;
    QWidget::keyReleaseEvent(event);
}
