/*
 * Puts a live text editor over the text annotation being edited and keeps it matched to the state.
 * State signals and new scale, bounds, origin or zoom values all end in refresh(), which rereads
 * the annotation and works out geometry, mask, font and callbacks again. Typing runs the other
 * way: the view's textChanged writes into AnnotateState, and a flag stops text set by refresh()
 * from being written back. With no text annotation in editing, refresh() takes the view down and
 * hides the overlay.
 */
#include "Features/Annotate/Components/AnnotateTextEditOverlay.h"

#include "Features/Annotate/Components/CanvasDisplayMapping.h"
#include "Features/Annotate/Components/CanvasInteractionBridge.h"
#include "Features/Annotate/Components/UndoIsolatedTextView.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Features/Annotate/State/AnnotateTextLayout.h"
#include "Services/Annotation/TextBubbleGeometry.h"

#include <QPainter>
#include <QTextDocument>

// Starts hidden and does not call refresh() itself, so the first signal or geometry setter is what
// brings the overlay up.
AnnotateTextEditOverlay::AnnotateTextEditOverlay(AnnotateState& state, CanvasInteractionBridge* bridge,
                                                 QWidget* parent)
    : QWidget(parent), m_state(&state), m_bridge(bridge) {
    setAttribute(Qt::WA_NoSystemBackground);
    connect(&state, &AnnotateState::editingTextAnnotationIdChanged, this, &AnnotateTextEditOverlay::refresh);
    connect(&state, &AnnotateState::annotationsChanged, this, &AnnotateTextEditOverlay::refresh);
    connect(&state, &AnnotateState::zoomLevelChanged, this, &AnnotateTextEditOverlay::refresh);
    hide();
}

AnnotateTextEditOverlay::~AnnotateTextEditOverlay() {
    tearDownTextView();
}

void AnnotateTextEditOverlay::setGeometryInputs(double scale, const QRectF& canvasBounds) {
    m_scale = scale;
    m_canvasBounds = canvasBounds;
    refresh();
}

void AnnotateTextEditOverlay::setPlacement(QPointF origin, double zoom) {
    m_origin = origin;
    m_zoom = zoom;
    refresh();
}

QRectF AnnotateTextEditOverlay::calculateDisplayBounds(const QRectF& r) const {
    return CanvasDisplayMapping::displayRect(r, m_canvasBounds, m_scale);
}

QPointF AnnotateTextEditOverlay::calculateDisplayPoint(QPointF p) const {
    return CanvasDisplayMapping::displayPoint(p, m_canvasBounds, m_scale);
}

// A positive corner radius is capped at 0.46 of the shorter side: 30 on a 100 by 40 box becomes
// 18.4. Zero or less picks a radius from the font size instead: size 20 gives max(3.2, 4) = 4,
// under the cap of 0.12 * 40 = 4.8.
QPainterPath AnnotateTextEditOverlay::bubblePath(const QRectF& rect, const std::optional<QPointF>& tailTarget,
                                                 double fontSize, double cornerRadius) {
    const double shorter = std::min(rect.width(), rect.height());
    const double radius = cornerRadius > 0 ? std::min(cornerRadius, 0.46 * shorter)
                                           : std::min(std::max(0.16 * fontSize, 4.0), 0.12 * shorter);
    return TextBubbleGeometry::bubblePath(rect, radius, tailTarget, fontSize);
}

void AnnotateTextEditOverlay::tearDownTextView() {
    if (!m_textView)
        return;
    // The bridge is cleared only if it still points at this view, so an editor registered by
    // someone else stays.
    if (m_bridge && m_bridge->textEditor == m_textView)
        m_bridge->textEditor = nullptr;
    // Deletion is deferred, so the view outlives this call. Dropping its callbacks and connections
    // first keeps it from reaching the overlay in the meantime.
    m_textView->interactionBridge = nullptr;
    m_textView->onCommit = nullptr;
    m_textView->onCancel = nullptr;
    m_textView->onUndo = nullptr;
    m_textView->onRedo = nullptr;
    m_textView->disconnect(this);
    m_textView->hide();
    // It may be inside one of its own event handlers right now.
    m_textView->deleteLater();
    m_textView = nullptr;
    // Forgetting the id lets a later edit of the same annotation ask for focus again.
    m_focusedEditingId.reset();
}

void AnnotateTextEditOverlay::refresh() {
    if (!m_state)
        return;
    const auto id = m_state->editingTextAnnotationId();
    const auto item = id ? m_state->annotation(*id) : std::nullopt;
    const auto* text = item ? item->type.as<AnnotationType::Text>() : nullptr;
    // Covers three cases alike: nothing is being edited, the id no longer has an annotation, or
    // the annotation is not a text.
    if (!text) {
        tearDownTextView();
        hide();
        return;
    }
    const AnnotationProperties& props = item->properties;
    // Display space is zoom-free; the widget shows it zoomed.
    const double zoom = std::max(m_zoom, 0.0001);
    const QRectF display = calculateDisplayBounds(item->bounds);
    // Gives the box in the parent's coordinates: with origin (10, 20), a display corner of (5, 5)
    // and zoom 2, it starts at (20, 30).
    const QRectF zoomed(m_origin + display.topLeft() * zoom, display.size() * zoom);
    // The minimum width scales with the zoom, 60 pixels at zoom 2. The top-left corner stays put,
    // so a narrow box is widened to the right only.
    const QSizeF frameSize(std::max(zoomed.width(), minTextFieldWidth * zoom),
                           std::max(zoomed.height(), 1.0));
    const double effectiveScale = m_scale * zoom;
    // Pixels become points for the widget: a size of 16 at 96 dots per inch is set as 12. The
    // floor of 0.5 matters because Qt accepts only point sizes above zero.
    QFont font = AnnotateTextLayout::displayFont(props.fontSize, props.fontName, effectiveScale);
    // Text is laid out at one pixel per point; the widget's fonts are in its own dots per inch.
    font.setPointSizeF(std::max(font.pointSizeF() * 72.0 / logicalDpiY(), 0.5));
    const QSizeF inset =
        AnnotateTextLayout::textEditorInset(effectiveScale, props.textPresentation, props.fontSize);

    std::optional<QPointF> tail;
    if (props.calloutTailTarget && props.textPresentation != TextPresentation::label) {
        const QPointF target =
            TextBubbleGeometry::resolvedTailTarget(item->bounds, *props.calloutTailTarget, props.fontSize);
        // Measured from the box's corner in zoomed pixels, the same space as the local rectangle
        // below.
        tail = (calculateDisplayPoint(target) - display.topLeft()) * zoom;
    }
    const QRectF local(QPointF(0, 0), frameSize);
    QPainterPath bubble;
    // The bubble needs the font size in pixels again, so the conversion is undone: 12 * 96 / 72 =
    // 16.
    if (usesBubble(props.textPresentation))
        bubble = bubblePath(local, tail, font.pointSizeF() * logicalDpiY() / 72.0,
                            props.cornerRadius * effectiveScale);
    // The overlay covers the box and the tail; its mask hands every other point to the canvas.
    const QRectF covered = local.united(bubble.boundingRect()).toAlignedRect();
    // A tail reaching 40 pixels left of the box makes covered start at -40. The overlay then moves
    // 40 to the left and its contents move 40 to the right, so the box stays where it was on the
    // canvas.
    const QPointF overlayOrigin = zoomed.topLeft() + covered.topLeft();
    setGeometry(QRectF(overlayOrigin, covered.size()).toAlignedRect());
    const QPointF shift = -covered.topLeft();
    m_editorFrame = QRectF(zoomed.topLeft(), frameSize);
    m_bubble = bubble.translated(shift);
    m_bubbleColor = props.fillColor;
    QRegion mask(local.translated(shift).toAlignedRect());
    if (!m_bubble.isEmpty())
        mask += QRegion(m_bubble.toFillPolygon().toPolygon());
    setMask(mask);

    // The view is kept across refreshes. Its first text is set before textChanged is connected, so
    // opening an editor does not count as a change to the annotation.
    if (!m_textView) {
        m_textView = new UndoIsolatedTextView(this);
        m_editingText = text->text;
        m_textView->setPlainText(m_editingText);
        m_textView->moveCursor(QTextCursor::End);
        connect(m_textView, &QPlainTextEdit::textChanged, this, [this] {
            // Text put in by refresh() must not travel back to the state as if the user had typed
            // it.
            if (m_isApplyingExternalText || !m_textView)
                return;
            m_editingText = m_textView->toPlainText();
            if (m_state && m_state->editingTextAnnotationId())
                m_state->updateAnnotationText(*m_state->editingTextAnnotationId(), m_editingText);
        });
    }
    UndoIsolatedTextView* view = m_textView;
    const QUuid editingId = *id;
    view->onCommit = [this, editingId] { commitEdit(editingId); };
    view->onCancel = [this] { cancelEdit(); };
    view->onUndo = [this] {
        if (m_state)
            m_state->undo();
    };
    view->onRedo = [this] {
        if (m_state)
            m_state->redo();
    };
    view->interactionBridge = m_bridge;
    if (m_bridge)
        m_bridge->textEditor = view;
    if (view->toPlainText() != text->text && m_editingText != view->toPlainText()) {
        m_isApplyingExternalText = true;
        view->setPlainText(text->text);
        m_editingText = text->text;
        m_isApplyingExternalText = false;
    }
    if (view->font() != font)
        view->setFont(font);
    const QMargins margins(qRound(inset.width()), qRound(inset.height()), qRound(inset.width()), 0);
    if (view->textInsets() != margins)
        view->setTextInsets(margins);
    QPalette palette = view->palette();
    if (palette.color(QPalette::Text) != props.strokeColor) {
        palette.setColor(QPalette::Text, props.strokeColor);
        palette.setColor(QPalette::Base, Qt::transparent);
        view->setPalette(palette);
    }
    view->setGeometry(local.translated(shift).toAlignedRect());
    view->show();
    show();
    raise();
    update();
    // Focus is requested once per edited annotation; later refreshes, such as those after a zoom
    // change, leave it alone.
    if (m_focusedEditingId != editingId) {
        m_focusedEditingId = editingId;
        view->requestInitialFocus();
    }
    view->refreshInputMethodPlacement();
}

// The id was captured when the callback was set. If editing has ended or moved to another
// annotation since, the comparison fails and nothing is written.
void AnnotateTextEditOverlay::commitEdit(const QUuid& id) {
    if (!m_state || m_state->editingTextAnnotationId() != id)
        return;
    m_state->updateAnnotationText(id, m_editingText);
    m_state->commitTextEditing();
}

// Nothing here puts earlier text back, since typing has already reached the state. Cancelling an
// edit that holds "abc" therefore does not remove the annotation, while an empty one is dropped.
void AnnotateTextEditOverlay::cancelEdit() {
    if (!m_state)
        return;
    if (const auto id = m_state->editingTextAnnotationId()) {
        const auto item = m_state->annotation(*id);
        const auto* text = item ? item->type.as<AnnotationType::Text>() : nullptr;
        // Only a text with no characters at all goes; spaces are text.
        if (text && text->text.isEmpty()) {
            QList<AnnotationItem> kept;
            for (const auto& a : m_state->annotations())
                if (a.id != *id)
                    kept.append(a);
            m_state->setAnnotations(std::move(kept));
            // The removed annotation must not stay selected.
            m_state->setSelectedAnnotationId(std::nullopt);
        }
    }
    m_state->finishTextEditing();
}

// Draws only the bubble; the text view is a child widget and so appears on top of it. The path is
// already in overlay coordinates.
void AnnotateTextEditOverlay::paintEvent(QPaintEvent*) {
    if (m_bubble.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(m_bubble, m_bubbleColor);
}
