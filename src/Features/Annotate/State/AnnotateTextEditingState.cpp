// In-place text editing and the refit of text boxes to their text.
#include "Features/Annotate/State/AnnotateTextEditingState.h"

#include "Features/Annotate/State/AnnotateDocumentState.h"
#include "Features/Annotate/State/AnnotateTextLayout.h"
#include "Services/Annotation/TagLabelGeometry.h"

#include <QLineF>

#include <algorithm>

namespace {

// The place a callout tail has until the user moves it, relative to the box. A box at the origin
// sized 100 by 20 puts it at (79.5, -7). updateAnnotationText compares against this point to tell
// whether the tail was moved.
QPointF defaultTail(const QRectF& b) {
    return {b.left() + 0.795 * b.width(), b.top() - 0.35 * b.height()};
}

// Each number must match exactly; the tolerance built into QRectF's == could hide a small but real
// refit.
bool sameRect(const QRectF& a, const QRectF& b) {
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

} // namespace

// Marks a text box as one whose width follows its text. The mark lasts until the box is deleted as
// empty or the set is replaced as a whole, as undo does.
void AnnotateTextEditingState::useAutomaticTextWidth(const QUuid& id) {
    const auto item = textDocument().annotation(id);
    if (item && item->type.as<AnnotationType::Text>())
        m_autoSizingTextAnnotationIDs.insert(id);
}

// Only one annotation is edited at a time, so an edit of another one is committed first. Calling
// it again for the same id commits nothing but starts a fresh undo transaction.
void AnnotateTextEditingState::beginTextEditing(const QUuid& id, bool recordsUndo) {
    if (m_editingTextAnnotationId && *m_editingTextAnnotationId != id)
        commitTextEditing();
    const auto item = textDocument().annotation(id);
    const auto* text = item ? item->type.as<AnnotationType::Text>() : nullptr;
    // Nothing enters the history yet: the snapshot waits here until the text really changes.
    // Without a text item, or when undo is not wanted, the old transaction is dropped so it cannot
    // be recorded for this edit.
    if (recordsUndo && text)
        m_textEditingUndoTransaction =
            TextEditingUndoTransaction{id, snapshotBeforeTextEdit(), text->text, false};
    else
        m_textEditingUndoTransaction.reset();
    m_editingTextAnnotationId = id;
    textEditingWritten();
}

// Sets the text and refits the box in one write. Ids that are unknown or belong to something other
// than text are ignored.
void AnnotateTextEditingState::updateAnnotationText(const QUuid& id, const QString& text) {
    auto& document = textDocument();
    const auto index = document.indexOf(id);
    if (index < 0)
        return;
    const AnnotationItem old = document.annotations()[index];
    const auto* current = old.type.as<AnnotationType::Text>();
    if (!current)
        return;
    const QRectF bounds = resizedTextBounds(id, text, old.properties, old.bounds);
    if (current->text == text && sameRect(bounds, old.bounds))
        return;
    auto list = document.annotations();
    if (current->text != text) {
        // This records the snapshot from the start of the edit, not the present list, so undo goes
        // back to the text before the first keystroke.
        recordTextEditingUndoIfNeeded(id, text);
        list[index].type = AnnotationType::Text{text};
    }
    list[index].bounds = bounds;
    // An untouched callout tail follows the growing box; one the user placed stays.
    const auto& tail = old.properties.calloutTailTarget;
    // The tail counts as untouched when it lies less than one unit from the default point of the
    // old box, which allows for rounding. It then moves to the default point of the new box.
    if (old.properties.textPresentation == TextPresentation::callout && tail &&
        QLineF(*tail, defaultTail(old.bounds)).length() < 1)
        list[index].properties.calloutTailTarget = defaultTail(bounds);
    document.setAnnotations(std::move(list));
    document.setHasUnsavedChanges(true);
}

// Trimming goes through updateAnnotationText, so the box is refitted to the trimmed text too. An
// empty result deletes the annotation and clears the selection.
void AnnotateTextEditingState::commitTextEditing() {
    if (!m_editingTextAnnotationId)
        return;
    const QUuid id = *m_editingTextAnnotationId;
    auto& document = textDocument();
    const auto item = document.annotation(id);
    if (item)
        if (const auto* text = item->type.as<AnnotationType::Text>()) {
            const QString trimmed = text->text.trimmed();
            if (!trimmed.isEmpty()) {
                updateAnnotationText(id, trimmed);
            } else {
                // A box that started empty and stays empty leaves no undo step, because the empty
                // string equals its original text. One that started as "abc" records a step here
                // unless typing has already done so.
                recordTextEditingUndoIfNeeded(id, QString());
                auto list = document.annotations();
                list.removeAt(document.indexOf(id));
                document.setAnnotations(std::move(list));
                // Keeps the set free of ids whose annotation no longer exists.
                m_autoSizingTextAnnotationIDs.remove(id);
                document.setSelectedAnnotationId(std::nullopt);
                document.setHasUnsavedChanges(true);
            }
        }
    // Has to come last: it drops the undo transaction that both branches above may still need.
    setEditingTextAnnotationId(std::nullopt);
}

// Works out width first, then height, then position. The top edge at c.bottom() stays fixed, so
// added lines extend the box toward smaller y.
QRectF AnnotateTextEditingState::resizedTextBounds(const QUuid& id, const QString& text,
                                                   const AnnotationProperties& properties,
                                                   const QRectF& c) const {
    const QFont font = AnnotateTextLayout::font(properties.fontSize, properties.fontName);
    const QRectF area = textLayoutArea();
    const double top = c.bottom(); // the maximum y: the box's top edge in the upward axis
    // With the area ending at 800 and the box starting at 700 the room is 100, unless the minimum
    // width is larger.
    const double widthRoom = std::max(area.right() - c.left(), AnnotateTextLayout::minWidth);
    const double line = AnnotateTextLayout::minimumHeight(font, properties.textPresentation);
    // At least one minimum text height is allowed, even if the box's top edge is at or beyond the
    // area's lower limit.
    const double heightRoom = std::max(top - area.top(), line);
    const double width =
        m_autoSizingTextAnnotationIDs.contains(id)
            ? AnnotateTextLayout::preferredAutoWidth(text, font, AnnotateTextLayout::minWidth, widthRoom,
                                                     properties.textPresentation)
            : AnnotateTextLayout::clampedWidth(c.width(), widthRoom);
    const QRectF box =
        AnnotateTextLayout::bounds(text, font, c.topLeft(), width, heightRoom, properties.textPresentation);
    // The layout's height is kept but its y is replaced, which pins the top edge again: a top of
    // 140 and a height of 60 give y 80.
    const QRectF placed(box.x(), top - box.height(), box.width(), box.height());
    if (properties.textPresentation == TextPresentation::tag && properties.calloutTailTarget) {
        const QPointF anchor = *properties.calloutTailTarget;
        return TagLabelGeometry::labelBounds(placed.normalized().size(), anchor, anchor.x() <= c.center().x(),
                                             properties.fontSize);
    }
    return placed;
}

// Clearing the id also ends the undo transaction, but commits nothing; commitTextEditing does that
// before it calls this. Setting an id leaves the transaction as it is.
void AnnotateTextEditingState::setEditingTextAnnotationId(std::optional<QUuid> id) {
    m_editingTextAnnotationId = id;
    if (!id)
        m_textEditingUndoTransaction.reset();
    textEditingWritten();
}

// Gives an edit session at most one undo step. Going from "a" to "ab" records the snapshot and
// sets didRecordUndo, so "abc" adds nothing, nor does going back to "a". Edits to an annotation
// other than the transaction's own are not recorded here.
void AnnotateTextEditingState::recordTextEditingUndoIfNeeded(const QUuid& id, const QString& newText) {
    auto& t = m_textEditingUndoTransaction;
    if (!t || t->annotationId != id || t->didRecordUndo || newText == t->originalText)
        return;
    recordTextEditUndo(t->snapshotBeforeEdit);
    t->didRecordUndo = true;
}
