/*
 * Turns mouse events on the canvas into selecting, moving, resizing, cropping and drawing of
 * annotations. A press settles on one gesture and sets its flag, a drag follows that flag, and the
 * release commits the result and clears it. Moving and resizing work on local copies of the items,
 * so the document gets the new bounds or points at release, while the undo step is recorded at the
 * first real change. Widget positions become view points and then image points, and bounds are
 * computed in image points with y growing upward.
 */
#include "Features/Annotate/Components/AnnotateCanvasDrawingView.h"

#include "Features/Annotate/Services/BlurCacheManager.h"
#include "Features/Annotate/Services/CombineSnapping.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Annotation/TextBubbleGeometry.h"

#include <QApplication>
#include <QMouseEvent>

namespace {
// The release handler asks this to find the items whose blur cache entry has to be dropped after a
// move or a resize.
bool isBlurItem(const AnnotationItem& item) {
    const auto kind = item.type.kind();
    return kind == AnnotationType::Kind::blur || kind == AnnotationType::Kind::blurStroke;
}
// Leaves the id out on purpose of comparing what is drawn: a working copy that lands exactly where
// it started counts as unchanged and costs no undo step.
bool sameContent(const AnnotationItem& a, const AnnotationItem& b) {
    return a.type == b.type && a.bounds == b.bounds && a.properties == b.properties;
}
// Clicks this close in time and widget pixels count up, as the desktop's click counting would.
constexpr double clickCountSlop = 12;
} // namespace

// Has to run before the document is changed, because the state saved here is the one an undo
// returns to.
void AnnotateCanvasDrawingView::recordUndoStep() {
    m_state->saveState();
}

void AnnotateCanvasDrawingView::appendAnnotation(const AnnotationItem& item) {
    // The state marks the canvas for a full redraw unless a property edit is running.
    m_state->document().addAnnotation(item);
}

void AnnotateCanvasDrawingView::mousePressEvent(QMouseEvent* event) {
    // A key's tool is put in hand after its event: a press that came in the same batch of input
    // (a busy machine) draws with it, as the order of the input says.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // Other buttons go to the base class before the press is marked, so they start no gesture and
    // leave undo available.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWidget* w = window();
    if (!m_acceptsInactiveWindowMouse && w && w->isVisible() && !w->isActiveWindow()) {
        // The first click into an inactive editor only brings it forward.
        w->activateWindow();
        return;
    }
    // Set before the press is handled, so undo is refused from the first change of the gesture on.
    // The mark is taken back after the release, or by a move that arrives without the left button
    // held.
    m_state->history().setCanvasPressActive(true);
    handlePress(event);
}

void AnnotateCanvasDrawingView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the second press of a double click as its own event; the canvas counts clicks itself.
    mousePressEvent(event);
}

void AnnotateCanvasDrawingView::mouseMoveEvent(QMouseEvent* event) {
    // A move event reports no button of its own in button(), so the held buttons decide between
    // dragging and hovering.
    if (event->buttons() & Qt::LeftButton) {
        handleDrag(event);
    } else {
        // A release that never reached us must not keep undo refused.
        m_state->history().setCanvasPressActive(false);
        handleHover(event);
    }
}

void AnnotateCanvasDrawingView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The commit runs while the press is still marked, so undo cannot step in between the end of
    // the gesture and its writes to the document.
    handleRelease(event);
    m_state->history().setCanvasPressActive(false);
}

void AnnotateCanvasDrawingView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    const QPointF vp = viewPoint(event->position());
    m_state->document().setCanvasMouseLocation(displayToImage(vp));
    updateCursor(event->position());
}

void AnnotateCanvasDrawingView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // An empty location tells the document that the pointer is off the canvas. The next enter,
    // hover, press or drag fills it again.
    m_state->document().setCanvasMouseLocation(std::nullopt);
    setCursor(Qt::ArrowCursor);
}

void AnnotateCanvasDrawingView::handleHover(QMouseEvent* event) {
    m_state->document().setCanvasMouseLocation(displayToImage(viewPoint(event->position())));
    updateCursor(event->position());
}

// Answers for moving as well as resizing: beginAnnotationDrag asks it too. It refuses embedded
// images while combine mode lays them out as an automatic stitch, and allows every other item,
// including images in the other combine modes.
bool AnnotateCanvasDrawingView::canResizeAnnotation(const AnnotationItem& item) const {
    return !(item.type.as<AnnotationType::EmbeddedImage>() && m_state->combine().isCombineMode() &&
             m_state->combine().combineMode() == CombineImagesMode::autoStitch);
}

// Tries the possible meanings of a press in a fixed order, and the first that fits returns: double
// click on text, double click on empty canvas, ending a text edit, a resize handle, a tag's dot,
// the crop tool, a drawing tool, area selection and finally dragging the hit item. Moving a step
// changes which one wins where they overlap.
void AnnotateCanvasDrawingView::handlePress(QMouseEvent* event) {
    AnnotateState& s = *m_state;
    setFocus(Qt::MouseFocusReason);
    // Pins the combined content bounds to their value at the press. handleRelease sets them back
    // to none, so a new way to end a gesture has to do that as well.
    if (s.combine().isCombineMode())
        s.combine().setFrozenCombineContentBounds(s.combine().combineContentBounds());
    const QPointF vp = viewPoint(event->position());
    const QPointF imagePoint = displayToImage(vp);
    s.document().setCanvasMouseLocation(imagePoint);
    const QPointF p = interactionPoint(vp);
    m_dragStart = p;

    // Double clicks: counted here, confirmed by distance in view points and the system interval.
    const double time = event->timestamp() / 1000.0;
    // Both the event's timestamp and the system interval come in milliseconds and are compared in
    // seconds: an interval of 400 ms becomes 0.4.
    const double interval = QApplication::doubleClickInterval() / 1000.0;
    const auto previous = m_lastCanvasMouseDown;
    int clickCount = 1;
    // With an interval of 0.4 s, presses at 10.00 s and 10.25 s that lie 5 pixels apart give a
    // count of 2. A third quick press gives 3, which matches neither double click test below, so
    // it acts as a plain press.
    if (previous && time - previous->time <= interval &&
        QLineF(previous->widgetPosition, event->position()).length() <= clickCountSlop)
        clickCount = previous->clickCount + 1;
    // Stored after the previous press was copied out, since otherwise the new press would be
    // compared with itself.
    m_lastCanvasMouseDown = CanvasPress{vp, time, event->position(), clickCount};
    // Stricter than the count: the presses must also lie within 6 view points of each other. Text
    // editing accepts the count alone, the empty canvas action needs both.
    const bool confirmedDoubleClick = clickCount == 2 && previous &&
                                      QLineF(previous->point, vp).length() <= 6 &&
                                      std::abs(time - previous->time) <= interval;

    const auto hit = hitTestAnnotation(p);
    // Stands before the tool checks, so a double click opens the text even with a drawing tool in
    // hand. The deferred work holds the id by value and does not depend on the local hit.
    if (clickCount == 2 && hit && hit->type.as<AnnotationType::Text>()) {
        defer([this, id = hit->id] {
            m_state->document().setSelectedAnnotationId(id);
            m_state->textEditing().beginTextEditing(id, true);
        });
        invalidateDrawing();
        return;
    }
    // Runs when nothing was hit and no text is being edited. The drag start is dropped because
    // this press begins no gesture.
    if (clickCount == 2 && confirmedDoubleClick && s.onCanvasDoubleClick &&
        !s.textEditing().editingTextAnnotationId() && !hit) {
        m_dragStart.reset();
        s.onCanvasDoubleClick();
        return;
    }
    // A press during a text edit is used up by committing it: it selects nothing new and starts no
    // stroke. The double click on text above comes first, so it can lead from one text straight
    // into another.
    if (s.textEditing().editingTextAnnotationId()) {
        defer([this] {
            m_state->textEditing().commitTextEditing();
            m_state->document().setSelectedAnnotationId(std::nullopt);
        });
        invalidateDrawing();
        return;
    }
    // The handles of the selected item are tested before the tool and before the item under the
    // pointer, so they can be grabbed with a drawing tool in hand and where another annotation
    // lies beneath them.
    if (const auto selectedId = s.document().selectedAnnotationId()) {
        const auto selected = s.document().annotation(*selectedId);
        if (selected && selected->supportsResize() && canResizeAnnotation(*selected)) {
            if (const auto handle = hitTestHandle(vp, *selected, ResizeHandleCoordinateSpace::display)) {
                m_isResizingAnnotation = true;
                m_resizingAnnotationId = selected->id;
                m_activeResizeHandle = *handle;
                m_originalBounds = selected->resizeBounds();
                // The original copy stays untouched for the whole gesture, and each drag step
                // replaces the local copy with one computed from it. The flags start cleared, so a
                // press on a handle without movement writes nothing.
                m_gestureOriginalItems = {{selected->id, *selected}};
                m_gestureLocalItems = m_gestureOriginalItems;
                m_gestureLastResizeBounds.reset();
                m_gestureLastPoint.reset();
                m_gestureDidMutate = false;
                m_gestureUndoCheckpointed = false;
                invalidateDrawing();
                return;
            }
        }
    }
    // Forgets a flip left over from an earlier press, so the coming release cannot turn the wrong
    // tag.
    m_pendingTagFlipId.reset();
    const AnnotationToolType tool = s.toolStyle().selectedTool();
    if (tool != AnnotationToolType::crop && hit &&
        hit->tagDotContains(p, annotationHitToleranceInImagePoints())) {
        // With a drawing tool the dot flips its tag at once. With the selection tool the press may
        // still become a drag, so the id is only remembered and the release flips the tag if
        // nothing has moved.
        if (tool != AnnotationToolType::selection) {
            s.flipTagLabel(hit->id);
            m_dragStart.reset();
            invalidateDrawing();
            return;
        }
        m_pendingTagFlipId = hit->id;
    }
    if (tool == AnnotationToolType::crop) {
        handleCropMouseDown(p);
        return;
    }
    if (tool != AnnotationToolType::selection) {
        // Markup tools draw over whatever lies under the press.
        beginDrawing(vp, p);
        return;
    }
    if (!hit) {
        beginAreaSelection(p);
        return;
    }
    // Pressing an item that is already selected keeps the whole selection, which is what lets
    // several items be dragged together.
    if (!s.document().isAnnotationSelected(hit->id))
        s.document().setSelectedAnnotationIds({hit->id});
    beginAnnotationDrag(*hit, p);
}

// Start and current point begin equal, so a release without movement gives an empty rectangle,
// which finishAreaSelection treats as a click on empty canvas.
void AnnotateCanvasDrawingView::beginAreaSelection(QPointF point) {
    m_state->deselectAnnotation();
    m_state->textEditing().finishTextEditing();
    m_isSelectingArea = true;
    m_selectionAreaStart = point;
    m_selectionAreaCurrent = point;
    setCursor(Qt::CrossCursor);
    invalidateDrawing();
}

// Records what moves and where it was, without touching the document. applyGestureMove needs these
// copies: an item without one does not move.
void AnnotateCanvasDrawingView::beginAnnotationDrag(const AnnotationItem& anchor, QPointF point) {
    AnnotateState& s = *m_state;
    if (!canResizeAnnotation(anchor)) {
        // The images of an automatic stitch can be selected, not moved.
        s.document().setSelectedAnnotationIds({anchor.id});
        invalidateDrawing();
        return;
    }
    // An anchor inside the selection takes the whole selection along, an anchor outside it moves
    // alone.
    const QSet<QUuid> moving = s.document().selectedAnnotationIds().contains(anchor.id)
                                   ? s.document().selectedAnnotationIds()
                                   : QSet<QUuid>{anchor.id};
    m_isDraggingAnnotation = true;
    m_draggingAnnotationId = anchor.id;
    m_draggingAnnotationIds = moving;
    m_dragOffset = point - anchor.resizeBounds().topLeft();
    m_originalBounds = anchor.resizeBounds();
    m_originalBoundsByAnnotationId.clear();
    m_gestureOriginalItems.clear();
    // Going through the document skips selected ids that no longer have an item. They get no copy,
    // and the move step passes over them.
    for (const auto& item : s.document().annotations()) {
        if (!moving.contains(item.id))
            continue;
        m_originalBoundsByAnnotationId.insert(item.id, item.resizeBounds());
        m_gestureOriginalItems.insert(item.id, item);
    }
    m_gestureLocalItems = m_gestureOriginalItems;
    m_gestureLastResizeBounds.reset();
    m_gestureLastPoint.reset();
    m_gestureDidMutate = false;
    m_gestureUndoCheckpointed = false;
    setCursor(Qt::ClosedHandCursor);
    invalidateDrawing();
}

// Carries the gesture on in the order that handleRelease also tests: resize, crop, area selection,
// move, drawing. Moves and resizes change local copies here and ask for a repaint of the live
// layers, leaving the document's items alone.
void AnnotateCanvasDrawingView::handleDrag(QMouseEvent* event) {
    const QPointF vp = viewPoint(event->position());
    m_state->document().setCanvasMouseLocation(displayToImage(vp));
    const QPointF p = interactionPoint(vp);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (m_isResizingAnnotation && m_activeResizeHandle && m_resizingAnnotationId) {
        applyGestureResize(*m_activeResizeHandle, *m_resizingAnnotationId, p, shift);
        invalidateLiveLayers();
    } else if ((m_isCropResizing && m_activeCropHandle) || m_isCropDragging) {
        if (m_isCropResizing && m_activeCropHandle) {
            // Command is Control in our windows.
            handleCropResize(*m_activeCropHandle, p, shift, event->modifiers() & Qt::ControlModifier);
            defer([this, shift] {
                m_state->crop().setCropResizing(true);
                m_state->crop().setCropShiftLocked(shift);
            });
        } else {
            handleCropDrag(p - m_dragOffset);
        }
        invalidateLiveLayers();
    } else if (m_isSelectingArea) {
        m_selectionAreaCurrent = p;
        invalidateLiveLayers();
    } else if (m_isDraggingAnnotation) {
        applyGestureMove(p);
    } else if (m_isDrawing) {
        continueDrawing(vp, p, event->modifiers());
    }
}

// Shifts each moving item by the full distance from the press, not by the last step. A press at
// (100, 100) and a pointer at (130, 90) give (30, -10), so bounds starting at (50, 50) go to (80,
// 40) however many events lay between.
void AnnotateCanvasDrawingView::applyGestureMove(QPointF point) {
    QSet<QUuid> moving = m_draggingAnnotationIds;
    if (moving.isEmpty() && m_draggingAnnotationId)
        moving.insert(*m_draggingAnnotationId);
    if (!m_dragStart || moving.isEmpty())
        return;
    const QPointF d = point - *m_dragStart;
    for (const QUuid& id : moving) {
        const auto start = m_gestureOriginalItems.constFind(id);
        const auto bounds = m_originalBoundsByAnnotationId.constFind(id);
        if (start == m_gestureOriginalItems.cend() || bounds == m_originalBoundsByAnnotationId.cend())
            continue;
        // Always from the start copy, so the working copies never drift.
        m_gestureLocalItems.insert(id, start->applyingResizeBounds(bounds->translated(d)));
    }
    AnnotateState& s = *m_state;
    // Snapping is for a single embedded image on the free canvas. With several items moving, a
    // snap of one would shift it against the others.
    if (s.combine().isCombineMode() && s.combine().combineMode() == CombineImagesMode::freeCanvas &&
        moving.size() == 1) {
        const QUuid id = *moving.cbegin();
        const auto working = m_gestureLocalItems.constFind(id);
        if (working != m_gestureLocalItems.cend() && working->type.as<AnnotationType::EmbeddedImage>()) {
            // The image can snap to the source image and to the other embedded images. It is left
            // out itself, or it would find its own old place as a target.
            QList<QRectF> candidates{s.sourceImageBounds()};
            for (const auto& item : s.document().annotations())
                if (item.id != id && item.type.as<AnnotationType::EmbeddedImage>())
                    candidates.append(item.bounds);
            // Without a match the image stays where the pointer put it. Each step starts from the
            // unsnapped position, so pulling far enough away releases the image again.
            if (const auto snapped =
                    CombineSnapping::resolve(working->bounds, candidates, s.combine().combineGap(),
                                             AnnotateState::combineSnapTolerance))
                m_gestureLocalItems.insert(id, working->applyingResizeBounds(*snapped));
        }
    }
    // Compared after snapping, so an image that snaps back to its starting place does not count as
    // moved. With several items changed, the checkpoint flag still keeps it to one undo step.
    for (const QUuid& id : moving) {
        const auto start = m_gestureOriginalItems.constFind(id);
        const auto working = m_gestureLocalItems.constFind(id);
        if (start != m_gestureOriginalItems.cend() && working != m_gestureLocalItems.cend())
            noteGestureMutation(*start, *working);
    }
    invalidateLiveLayers();
}

// Called with each new working copy. Once a difference was seen the mutation flag stays set, even
// if the pointer returns to the start, so the release then writes the final values anyway.
void AnnotateCanvasDrawingView::noteGestureMutation(const AnnotationItem& original,
                                                    const AnnotationItem& updated) {
    if (sameContent(original, updated))
        return;
    if (!m_gestureUndoCheckpointed) {
        // Before the state changes, so one undo restores the whole gesture.
        recordUndoStep();
        m_gestureUndoCheckpointed = true;
    }
    m_gestureDidMutate = true;
}

// Builds the working copy from the start copy according to the handle: a line end, an arrow end,
// the arrow's bend, the callout tail or a corner. A combination of handle and item that fits none
// of these returns and leaves the copies as they were.
void AnnotateCanvasDrawingView::applyGestureResize(ResizeHandle handle, const QUuid& resizeId, QPointF p,
                                                   bool shiftHeld) {
    const auto startIt = m_gestureOriginalItems.constFind(resizeId);
    if (startIt == m_gestureOriginalItems.cend())
        return;
    const AnnotationItem& start = *startIt;
    // Kept for the release, which hands this point to the state for ends, bends and tails instead
    // of copying the working item.
    m_gestureLastPoint = p;
    AnnotationItem working = start;
    const bool endHandle = handle == ResizeHandle::lineStart || handle == ResizeHandle::lineEnd;
    if (const auto* line = start.type.as<AnnotationType::Line>(); line && endHandle) {
        // The dragged end takes the pointer's place and the other keeps its own. The bounds are
        // normalized because the ends can cross: a line from (10, 10) whose end is dragged to (0,
        // 40) gets x from 0 to 10 and y from 10 to 40.
        const QPointF a = handle == ResizeHandle::lineStart ? p : line->start;
        const QPointF b = handle == ResizeHandle::lineEnd ? p : line->end;
        working.type = AnnotationType::Line{a, b};
        working.bounds = QRectF(a, b).normalized();
    } else if (const auto* arrow = start.type.as<AnnotationType::Arrow>(); arrow && endHandle) {
        const auto& g = arrow->geometry;
        const ArrowGeometry moved = g.withEndpoints(handle == ResizeHandle::lineStart ? p : g.start(),
                                                    handle == ResizeHandle::lineEnd ? p : g.end());
        working.type = AnnotationType::Arrow{moved};
        working.bounds = moved.bounds();
    } else if (arrow && handle == ResizeHandle::arrowControl) {
        // A straight arrow has no bend to pull, so the drag ends before a copy changes and no undo
        // step is recorded.
        if (arrow->geometry.style() == ArrowStyle::straight)
            return;
        const ArrowGeometry bent = arrow->geometry.withControlPoint(p);
        working.type = AnnotationType::Arrow{bent};
        working.bounds = bent.bounds();
    } else if (handle == ResizeHandle::textCalloutTail && start.type.as<AnnotationType::Text>()) {
        if (start.properties.textPresentation != TextPresentation::callout)
            return;
        // The preview shows the target as resolved against the text's bounds and font size. The
        // release passes the plain pointer position to the state.
        working.properties.calloutTailTarget =
            TextBubbleGeometry::resolvedTailTarget(start.bounds, p, start.properties.fontSize);
    } else if (handle == ResizeHandle::topLeft || handle == ResizeHandle::topRight ||
               handle == ResizeHandle::bottomLeft || handle == ResizeHandle::bottomRight) {
        // Images in combine mode keep their proportions without Shift, other items only while it
        // is held.
        const bool proportional = shiftHeld || (start.type.as<AnnotationType::EmbeddedImage>() &&
                                                m_state->combine().isCombineMode());
        const QRectF r = calculateResizedBounds(handle, p, proportional);
        m_gestureLastResizeBounds = r;
        working = start.applyingResizeBounds(r);
    } else {
        return;
    }
    m_gestureLocalItems.insert(resizeId, working);
    noteGestureMutation(start, working);
}

// The corner opposite the handle stays fixed and each free side is at least 20. Bounds at (100,
// 100) of 200 by 100, dragged at the top right to (350, 260), become 250 by 160. With proportions
// kept, the ratio of 2 reduces the height to 125.
QRectF AnnotateCanvasDrawingView::calculateResizedBounds(ResizeHandle handle, QPointF p,
                                                         bool proportional) const {
    const QRectF o = m_originalBounds;
    constexpr double minSide = 20;
    // y grows upward: o.top() is the minimum y, o.bottom() the maximum.
    double x = o.left(), y = o.top(), w = o.width(), h = o.height();
    switch (handle) {
    case ResizeHandle::topLeft:
        // The visual top is the maximum y, so a top handle changes the height and leaves y alone.
        // Past the right edge the pointer is held back: with the right edge at 300 and the pointer
        // at 295, x stops at 280.
        x = std::min(p.x(), o.right() - minSide);
        w = o.right() - x;
        h = std::max(p.y(), o.top() + minSide) - o.top();
        break;
    case ResizeHandle::topRight:
        w = std::max(p.x(), o.left() + minSide) - o.left();
        h = std::max(p.y(), o.top() + minSide) - o.top();
        break;
    case ResizeHandle::bottomLeft:
        x = std::min(p.x(), o.right() - minSide);
        // The bottom handles move the minimum y, and the height follows from the fixed maximum.
        y = std::min(p.y(), o.bottom() - minSide);
        w = o.right() - x;
        h = o.bottom() - y;
        break;
    case ResizeHandle::bottomRight:
        y = std::min(p.y(), o.bottom() - minSide);
        w = std::max(p.x(), o.left() + minSide) - o.left();
        h = o.bottom() - y;
        break;
    default:
        return o;
    }
    if (proportional && o.width() > 0 && o.height() > 0) {
        const double ratio = o.width() / o.height();
        // Takes the larger rectangle of the original ratio that fits into the freely dragged one:
        // if that is too wide the width gives way, otherwise the height does.
        if (ratio < w / std::max(h, 1.0))
            w = h * ratio;
        else
            h = w / ratio;
        // The side that gave way has moved the fixed corner, so the origin is computed again from
        // the edges opposite the handle. The bottom right handle is the default case here.
        switch (handle) {
        case ResizeHandle::topLeft:
            x = o.right() - w;
            y = o.top();
            break;
        case ResizeHandle::topRight:
            x = o.left();
            y = o.top();
            break;
        case ResizeHandle::bottomLeft:
            x = o.right() - w;
            y = o.bottom() - h;
            break;
        default:
            x = o.left();
            y = o.bottom() - h;
            break;
        }
    }
    return QRectF(x, y, w, h).normalized();
}

// Commits the gesture that is running, then clears its flags and copies. The flags are tested in
// the order of handleDrag, so both work on the same gesture.
void AnnotateCanvasDrawingView::handleRelease(QMouseEvent* event) {
    AnnotateState& s = *m_state;
    if (s.combine().isCombineMode())
        s.combine().setFrozenCombineContentBounds(std::nullopt);
    const QPointF vp = viewPoint(event->position());
    const QPointF p = interactionPoint(vp);
    if (m_isResizingAnnotation) {
        // The cached blur belongs to the old bounds, so it is dropped before the new ones are
        // written, even if the drag changed nothing.
        if (m_resizingAnnotationId)
            if (const auto item = s.document().annotation(*m_resizingAnnotationId); item && isBlurItem(*item))
                m_blurCacheManager->invalidate(item->id);
        if (m_gestureDidMutate && m_resizingAnnotationId && m_activeResizeHandle) {
            const QUuid id = *m_resizingAnnotationId;
            const auto local = m_gestureLocalItems.constFind(id);
            const auto original = m_gestureOriginalItems.constFind(id);
            // The copy serves to tell an arrow from a line, as both share the end handles. The
            // original stands in when no working copy is found.
            const AnnotationItem* working = local != m_gestureLocalItems.cend()         ? &*local
                                            : original != m_gestureOriginalItems.cend() ? &*original
                                                                                        : nullptr;
            const bool isArrow = working && working->type.as<AnnotationType::Arrow>() != nullptr;
            switch (*m_activeResizeHandle) {
            case ResizeHandle::lineStart:
            case ResizeHandle::lineEnd:
                // Commits the point of the last drag step and not the position of the release, so
                // the result is what was last shown.
                if (m_gestureLastPoint) {
                    const bool atStart = *m_activeResizeHandle == ResizeHandle::lineStart;
                    // Exactly one of the two points is filled, naming the end that was dragged.
                    const auto a = atStart ? m_gestureLastPoint : std::nullopt;
                    const auto b = atStart ? std::nullopt : m_gestureLastPoint;
                    if (isArrow)
                        s.updateArrowEndpoint(id, a, b);
                    else
                        s.updateLineEndpoint(id, a, b);
                }
                break;
            case ResizeHandle::arrowControl:
                if (m_gestureLastPoint)
                    s.updateArrowControlPoint(id, *m_gestureLastPoint);
                break;
            case ResizeHandle::textCalloutTail:
                if (m_gestureLastPoint)
                    s.updateTextCalloutTail(id, *m_gestureLastPoint);
                break;
            default:
                if (m_gestureLastResizeBounds)
                    s.updateAnnotationBounds(id, *m_gestureLastResizeBounds);
                break;
            }
        }
        m_isResizingAnnotation = false;
        m_resizingAnnotationId.reset();
        m_activeResizeHandle.reset();
        clearGestureState();
        invalidateDrawing();
        return;
    }
    if (m_isCropResizing || m_isCropDragging) {
        finishCropGesture();
        return;
    }
    if (m_isSelectingArea) {
        finishAreaSelection();
        clearGestureState();
        updateCursor(event->position());
        invalidateDrawing();
        return;
    }
    if (m_isDraggingAnnotation) {
        QSet<QUuid> moving = m_draggingAnnotationIds;
        if (moving.isEmpty() && m_draggingAnnotationId)
            moving.insert(*m_draggingAnnotationId);
        for (const QUuid& id : moving)
            if (const auto item = s.document().annotation(id); item && isBlurItem(*item))
                m_blurCacheManager->invalidate(id);
        // Writes the moved bounds if something changed. Otherwise the press was a plain click, and
        // if it began on a tag's dot it now flips that tag.
        if (m_gestureDidMutate) {
            // Document order, so every state write sees the same list.
            for (const auto& item : s.document().annotations())
                if (const auto working = m_gestureLocalItems.constFind(item.id);
                    moving.contains(item.id) && working != m_gestureLocalItems.cend())
                    s.updateAnnotationBounds(item.id, working->resizeBounds());
        } else if (m_pendingTagFlipId) {
            s.flipTagLabel(*m_pendingTagFlipId);
        }
        m_pendingTagFlipId.reset();
        m_isDraggingAnnotation = false;
        m_draggingAnnotationId.reset();
        m_draggingAnnotationIds.clear();
        m_originalBoundsByAnnotationId.clear();
        clearGestureState();
        updateCursor(event->position());
        invalidateDrawing();
        return;
    }
    if (m_isDrawing)
        finishDrawing(p, event->modifiers());
}

// Turns the dragged rectangle into a selection, or treats it as a click on empty canvas that
// clears the selection and ends text editing. The points are reset at the end, after both have
// been read.
void AnnotateCanvasDrawingView::finishAreaSelection() {
    AnnotateState& s = *m_state;
    if (m_selectionAreaStart && m_selectionAreaCurrent) {
        const QRectF rect = QRectF(*m_selectionAreaStart, *m_selectionAreaCurrent).normalized();
        // One side of 3 is enough, so a flat sweep of 40 by 1 still selects, while a shaky click
        // of 2 by 2 does not.
        if (rect.width() >= 3 || rect.height() >= 3) {
            s.selectAnnotations(rect);
            // Its change handling shows the tool properties of the new selection.
            s.toolStyle().setSelectedTool(AnnotationToolType::selection);
        } else {
            s.deselectAnnotation();
            s.textEditing().finishTextEditing();
        }
    } else {
        s.deselectAnnotation();
        s.textEditing().finishTextEditing();
    }
    m_isSelectingArea = false;
    m_selectionAreaStart.reset();
    m_selectionAreaCurrent.reset();
}

// Drops the copies and marks shared by moving and resizing. The flags and ids that name the
// running gesture are left to the callers, and it must run after the commit, which reads the
// copies.
void AnnotateCanvasDrawingView::clearGestureState() {
    m_gestureOriginalItems.clear();
    m_gestureLocalItems.clear();
    m_gestureLastResizeBounds.reset();
    m_gestureLastPoint.reset();
    m_gestureDidMutate = false;
    m_gestureUndoCheckpointed = false;
}

// Goes from the most specific target to the least: a handle of the single selected item, that
// item's body, another selected item, an unselected one, and last the crop frame. The first match
// sets the cursor.
void AnnotateCanvasDrawingView::updateCursor(QPointF widgetPosition) {
    const AnnotateState& s = *m_state;
    const QPointF vp = viewPoint(widgetPosition);
    const QPointF q = displayToImage(vp);
    if (s.document().selectedAnnotationIds().size() == 1) {
        if (const auto item = s.document().annotation(*s.document().selectedAnnotationIds().cbegin())) {
            if (item->supportsResize())
                if (const auto handle = hitTestHandle(vp, *item, ResizeHandleCoordinateSpace::display)) {
                    setCursorForHandle(*handle);
                    return;
                }
            if (item->containsPoint(q, annotationHitToleranceInImagePoints())) {
                setCursor(Qt::OpenHandCursor);
                return;
            }
        }
    }
    // Keeps the reach at 6 points on screen: at a display scale of 0.5 and a zoom of 1 it is 12
    // image points, at a zoom of 2 it is 6. The lower limits prevent a division by zero.
    const double tolerance =
        6 / (std::max(m_displayScale, 0.0001) * std::max(s.viewport().zoomLevel(), 0.0001));
    for (const auto& item : s.document().annotations())
        if (s.document().isAnnotationSelected(item.id) && item.containsPoint(q, tolerance)) {
            setCursor(Qt::OpenHandCursor);
            return;
        }
    if (hitTestAnnotation(q)) {
        setCursor(Qt::PointingHandCursor);
        return;
    }
    // The crop frame shapes the cursor when the crop tool is chosen and a frame exists. Everything
    // else that found no annotation gets the plain arrow.
    if (s.toolStyle().selectedTool() != AnnotationToolType::crop || !s.crop().cropRect()) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (const auto handle = hitTestCropHandle(q, *s.crop().cropRect())) {
        setCursorForCropHandle(*handle);
        return;
    }
    setCursor(s.crop().cropRect()->contains(q) ? Qt::OpenHandCursor : Qt::ArrowCursor);
}
