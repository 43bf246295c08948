// In-place text editing and the refit of text boxes to their text.
#include "Features/Annotate/Models/TagLabelGeometry.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Features/Annotate/State/AnnotateTextLayout.h"

namespace {

// Default callout tail: 79.5% of the width in from the left, and 35% of the height beyond the
// minimum y. A box at (100, 200) sized 200 by 40 gives (259, 186). As y grows upward here, that
// point lies below the box.
QPointF defaultTail(const QRectF& b) {
    return {b.left() + 0.795 * b.width(), b.top() - 0.35 * b.height()};
}

// Compares exactly, whereas QRectF's own == is fuzzy, so even a tiny refit counts as a change.
bool sameRect(const QRectF& a, const QRectF& b) {
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

} // namespace

// Ids in this set get their width from the text in resizedTextBounds, while other boxes keep their
// own width as far as there is room. Only text annotations are added.
void AnnotateState::useAutomaticTextWidth(const QUuid& id) {
    const auto item = annotation(id);
    if (item && item->type.as<AnnotationType::Text>())
        m_autoSizingTextAnnotationIDs.insert(id);
}

void AnnotateState::beginTextEditing(const QUuid& id, bool recordsUndo) {
    if (m_editingTextAnnotationId && *m_editingTextAnnotationId != id)
        commitTextEditing();
    // Read after the commit above, which can rewrite or remove annotations, so that item and the
    // undo snapshot both show the committed state.
    const auto item = annotation(id);
    const auto* text = item ? item->type.as<AnnotationType::Text>() : nullptr;
    if (recordsUndo && text)
        m_textEditingUndoTransaction = TextEditingUndoTransaction{id, currentSnapshot(), text->text, false};
    else
        m_textEditingUndoTransaction.reset();
    m_editingTextAnnotationId = id;
    Q_EMIT editingTextAnnotationIdChanged();
}

// Also serves as a refit: with the same text it still recomputes the box, for example after a font
// size change, and returns early only when text and box are both unchanged.
void AnnotateState::updateAnnotationText(const QUuid& id, const QString& text) {
    const auto index = indexOf(id);
    if (index < 0)
        return;
    // A copy, so that current and the tail reference below stay valid while the list is replaced.
    const AnnotationItem old = m_annotations[index];
    const auto* current = old.type.as<AnnotationType::Text>();
    if (!current)
        return;
    const QRectF bounds = resizedTextBounds(id, text, old.properties, old.bounds);
    if (current->text == text && sameRect(bounds, old.bounds))
        return;
    auto list = m_annotations;
    // A refit alone takes no part in the text undo; only a changed text does.
    if (current->text != text) {
        recordTextEditingUndoIfNeeded(id, text);
        list[index].type = AnnotationType::Text{text};
    }
    list[index].bounds = bounds;
    // An untouched callout tail follows the growing box; one the user placed stays.
    const auto& tail = old.properties.calloutTailTarget;
    if (old.properties.textPresentation == TextPresentation::callout && tail &&
        QLineF(*tail, defaultTail(old.bounds)).length() < 1)
        list[index].properties.calloutTailTarget = defaultTail(bounds);
    writeAnnotations(std::move(list));
    setHasUnsavedChanges(true);
}

// Leaves the text trimmed, or removes the annotation if nothing but whitespace remains. If the
// item is gone or is not text, only the editing state is ended.
void AnnotateState::commitTextEditing() {
    if (!m_editingTextAnnotationId)
        return;
    const QUuid id = *m_editingTextAnnotationId;
    const auto item = annotation(id);
    if (item)
        if (const auto* text = item->type.as<AnnotationType::Text>()) {
            const QString trimmed = text->text.trimmed();
            if (!trimmed.isEmpty()) {
                updateAnnotationText(id, trimmed);
            } else {
                recordTextEditingUndoIfNeeded(id, QString());
                auto list = m_annotations;
                list.removeAt(indexOf(id));
                writeAnnotations(std::move(list));
                m_autoSizingTextAnnotationIDs.remove(id);
                setSelectedAnnotationId(std::nullopt);
                setHasUnsavedChanges(true);
            }
        }
    setEditingTextAnnotationId(std::nullopt);
}

// The box grows downward from a fixed top edge, which is the maximum y. If c spans y 100 to 140
// and the text now needs a height of 60, the result spans 80 to 140.
QRectF AnnotateState::resizedTextBounds(const QUuid& id, const QString& text,
                                        const AnnotationProperties& properties, const QRectF& c) const {
    const QFont font = AnnotateTextLayout::font(properties.fontSize, properties.fontName);
    // The crop rectangle limits the text when there is one; otherwise the limit is the source
    // image's size, starting at the origin.
    const QRectF area =
        (m_cropRect ? m_cropRect->normalized() : QRectF(QPointF(0, 0), sourceImageBounds().size()));
    const double top = c.bottom(); // the maximum y: the box's top edge in the upward axis
    // A box that starts near or past the right edge still gets the minimum width, so the room
    // never becomes zero or negative.
    const double widthRoom = std::max(area.right() - c.left(), AnnotateTextLayout::minWidth);
    const double line = AnnotateTextLayout::minimumHeight(font, properties.textPresentation);
    const double heightRoom = std::max(top - area.top(), line);
    const double width =
        m_autoSizingTextAnnotationIDs.contains(id)
            ? AnnotateTextLayout::preferredAutoWidth(text, font, AnnotateTextLayout::minWidth, widthRoom,
                                                     properties.textPresentation)
            : AnnotateTextLayout::clampedWidth(c.width(), widthRoom);
    const QRectF box =
        AnnotateTextLayout::bounds(text, font, c.topLeft(), width, heightRoom, properties.textPresentation);
    const QRectF placed(box.x(), top - box.height(), box.width(), box.height());
    // A tag with an anchor is placed from that anchor, and only the size of the fitted box is
    // kept. The comparison with the old center tells which side the anchor is on; a tie counts as
    // left.
    if (properties.textPresentation == TextPresentation::tag && properties.calloutTailTarget) {
        const QPointF anchor = *properties.calloutTailTarget;
        return TagLabelGeometry::labelBounds(placed.normalized().size(), anchor, anchor.x() <= c.center().x(),
                                             properties.fontSize);
    }
    return placed;
}
