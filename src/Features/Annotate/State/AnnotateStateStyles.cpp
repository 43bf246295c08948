// Selection-wide arrow, blur and watermark styles: what the bar shows and what its changes do to
// every selected annotation of the matching kind.
#include "Features/Annotate/State/AnnotateItemKinds.h"
#include "Features/Annotate/State/AnnotateState.h"

#include <algorithm>

namespace {

using AnnotateItemKinds::blurTypeOf;

// Null stands for an item that is not an arrow. The code that dereferences the result without a
// check does so on items from selectedArrowAnnotations, which has already filtered out the nulls.
const ArrowGeometry* arrowOf(const AnnotationItem& item) {
    return AnnotateItemKinds::arrowGeometryOf(item.type);
}

} // namespace

// Keeps the document's selection order, which matters because the active getters below read the
// first match. The result is a list of item copies, so it stays as it was while the document is
// rewritten.
QList<AnnotationItem>
AnnotateState::selectedAnnotationsWhere(const std::function<bool(const AnnotationItem&)>& test) const {
    QList<AnnotationItem> out;
    for (const auto& item : m_document.selectedAnnotationsInOrder())
        if (test(item))
            out.append(item);
    return out;
}

// The filter is the same arrowOf test that the callers repeat later, so arrowOf cannot be null for
// an item in this list.
QList<AnnotationItem> AnnotateState::selectedArrowAnnotations() const {
    return selectedAnnotationsWhere([](const AnnotationItem& i) { return arrowOf(i) != nullptr; });
}

QList<AnnotationItem> AnnotateState::selectedBlurAnnotations() const {
    return selectedAnnotationsWhere(
        [](const AnnotationItem& i) { return i.type.toolType() == AnnotationToolType::blur; });
}

QList<AnnotationItem> AnnotateState::selectedWatermarkAnnotations() const {
    return selectedAnnotationsWhere(
        [](const AnnotationItem& i) { return i.type.kind() == AnnotationType::Kind::watermark; });
}

// With several arrows selected the first one speaks for all, even if the others differ. With none
// selected the tool style's own value is shown.
ArrowStyle AnnotateState::activeArrowStyle() const {
    const auto arrows = selectedArrowAnnotations();
    return arrows.isEmpty() ? m_toolStyle.arrowStyle() : arrowOf(arrows.first())->style();
}

ArrowType AnnotateState::activeArrowType() const {
    const auto arrows = selectedArrowAnnotations();
    return arrows.isEmpty() ? m_toolStyle.arrowType() : arrowOf(arrows.first())->arrowType();
}

ArrowBendDirection AnnotateState::activeArrowBendDirection() const {
    const auto arrows = selectedArrowAnnotations();
    return arrows.isEmpty() ? m_toolStyle.arrowBendDirection() : arrowOf(arrows.first())->bendDirection();
}

ArrowEndpointStyle AnnotateState::activeArrowStartHead() const {
    const auto arrows = selectedArrowAnnotations();
    return arrows.isEmpty() ? m_toolStyle.arrowStartHead() : arrowOf(arrows.first())->startHead();
}

ArrowEndpointStyle AnnotateState::activeArrowEndHead() const {
    const auto arrows = selectedArrowAnnotations();
    return arrows.isEmpty() ? m_toolStyle.arrowEndHead() : arrowOf(arrows.first())->endHead();
}

// The dereference relies on the filter in selectedBlurAnnotations: a blur type is read only from
// an item whose tool type is blur.
BlurType AnnotateState::activeBlurType() const {
    const auto blurs = selectedBlurAnnotations();
    return blurs.isEmpty() ? m_toolStyle.blurType() : *blurTypeOf(blurs.first().type);
}

// The fallback here comes from the watermark tool's default properties, the same place where
// setActiveWatermarkStyle writes when nothing is selected.
WatermarkStyle AnnotateState::activeWatermarkStyle() const {
    const auto marks = selectedWatermarkAnnotations();
    return marks.isEmpty()
               ? m_toolStyle.defaultAnnotationProperties(AnnotationToolType::watermark).watermarkStyle
               : marks.first().properties.watermarkStyle;
}

// Shared path of the four plain arrow setters, which differ only in the member pointers they pass:
// publish writes the tool style, current reads the old value from an arrow, and update changes one
// arrow by id. For example, with two selected arrows of which one already has the value, any_of
// finds the other, a single undo step is saved, and then update runs for both.
template <typename V>
void AnnotateState::setActiveArrowValue(void (AnnotateToolStyleState::*publish)(V), V value,
                                        V (ArrowGeometry::*current)() const,
                                        void (AnnotateState::*update)(const QUuid&, V)) {
    (m_toolStyle.*publish)(value);
    // The tool style has been written by now, so returning on an empty selection still leaves the
    // new value as the one the getters fall back to.
    const auto arrows = selectedArrowAnnotations();
    if (arrows.isEmpty())
        return;
    // One undo step for the whole selection, and none when nothing would change.
    if (std::any_of(arrows.begin(), arrows.end(),
                    [&](const AnnotationItem& a) { return (arrowOf(a)->*current)() != value; }))
        saveState();
    // The loop walks its own copy of the selection, so the update calls may replace the document's
    // list on each pass. They save no undo step themselves, which is why saveState has to come
    // first.
    for (const auto& a : arrows)
        (this->*update)(a.id, value);
}

// The value goes to the tool style as well as to the selected arrows, so it stays in effect after
// the selection is cleared.
void AnnotateState::setActiveArrowStyle(ArrowStyle style) {
    setActiveArrowValue(&AnnotateToolStyleState::setArrowStyle, style, &ArrowGeometry::style,
                        &AnnotateState::updateArrowStyle);
}

void AnnotateState::setActiveArrowType(ArrowType type) {
    setActiveArrowValue(&AnnotateToolStyleState::setArrowType, type, &ArrowGeometry::arrowType,
                        &AnnotateState::updateArrowType);
}

void AnnotateState::setActiveArrowStartHead(ArrowEndpointStyle head) {
    setActiveArrowValue(&AnnotateToolStyleState::setArrowStartHead, head, &ArrowGeometry::startHead,
                        &AnnotateState::updateArrowStartHead);
}

void AnnotateState::setActiveArrowEndHead(ArrowEndpointStyle head) {
    setActiveArrowValue(&AnnotateToolStyleState::setArrowEndHead, head, &ArrowGeometry::endHead,
                        &AnnotateState::updateArrowEndHead);
}

// Takes the same steps as setActiveArrowValue but with its own test for a change, because
// comparing the bend alone would also count straight arrows.
void AnnotateState::setActiveArrowBendDirection(ArrowBendDirection direction) {
    m_toolStyle.setArrowBendDirection(direction);
    const auto arrows = selectedArrowAnnotations();
    if (arrows.isEmpty())
        return;
    // Only an arrow that is not straight can call for an undo step. For example, a straight arrow
    // with another bend direction next to a curved one that already has the requested direction
    // saves none.
    if (std::any_of(arrows.begin(), arrows.end(), [&](const AnnotationItem& a) {
            const auto* g = arrowOf(a);
            return g->style() != ArrowStyle::straight && g->bendDirection() != direction;
        }))
        saveState();
    for (const auto& a : arrows)
        updateArrowBendDirection(a.id, direction);
}

// Unlike the arrow setters, this leaves the tool style alone while blurs are selected. The default
// changes only when the selection holds no blur.
void AnnotateState::setActiveBlurType(BlurType type) {
    const auto blurs = selectedBlurAnnotations();
    if (blurs.isEmpty()) {
        m_toolStyle.setBlurType(type);
        return;
    }
    // One undo step for the whole selection: an effect change must never be silent, or sharing
    // would reuse a file rendered with the old one.
    if (std::any_of(blurs.begin(), blurs.end(),
                    [&](const AnnotationItem& b) { return blurTypeOf(b.type) != type; }))
        saveState();
    // The undo step is taken before this loop, so it holds the old type of every selected blur.
    for (const auto& b : blurs)
        updateBlurType(b.id, type, false);
}

// A watermark style carries its own default rotation, and both are written together. Choosing a
// style therefore replaces a rotation that was set by hand.
void AnnotateState::setActiveWatermarkStyle(WatermarkStyle style) {
    const double rotation = defaultRotationDegrees(style);
    const auto marks = selectedWatermarkAnnotations();
    // The same two values go either to the tool's defaults or to the selected watermarks, never to
    // both.
    if (marks.isEmpty()) {
        m_toolStyle.updateDefaultAnnotationProperties(AnnotationToolType::watermark,
                                                      {.rotationDegrees = rotation, .watermarkStyle = style});
        return;
    }
    for (const auto& m : marks)
        updateAnnotationProperties(m.id, {.rotationDegrees = rotation, .watermarkStyle = style}, false);
}

// Common route for changes to one arrow: change receives the old geometry and returns a new one,
// which is written back if it differs. An unknown id or an item that is not an arrow is ignored.
// No undo step is saved here, so a caller that wants one must save it first.
void AnnotateState::updateArrowGeometry(const QUuid& id,
                                        const std::function<ArrowGeometry(const ArrowGeometry&)>& change) {
    const auto index = m_document.indexOf(id);
    if (index < 0)
        return;
    const auto* old = arrowOf(m_document.annotations()[index]);
    if (!old)
        return;
    const ArrowGeometry geometry = change(*old);
    // Stopping here keeps a change without effect from marking the document as unsaved.
    if (geometry == *old)
        return;
    // The edit is made on a copy of the list and handed over whole through setAnnotations.
    auto list = m_document.annotations();
    list[index].type = AnnotationType::Arrow{geometry};
    // The item's bounds are derived from the geometry, so the two must be replaced together or the
    // box would still describe the old shape.
    list[index].bounds = geometry.bounds();
    m_document.setAnnotations(std::move(list));
    m_document.setHasUnsavedChanges(true);
}

// Capturing style by reference is sound because updateArrowGeometry calls the function before it
// returns and does not keep it. The same holds for the sibling updates below.
void AnnotateState::updateArrowStyle(const QUuid& id, ArrowStyle style) {
    updateArrowGeometry(id, [&](const ArrowGeometry& g) { return g.withStyle(style); });
}

void AnnotateState::updateArrowType(const QUuid& id, ArrowType type) {
    updateArrowGeometry(id, [&](const ArrowGeometry& g) { return g.withArrowType(type); });
}

void AnnotateState::updateArrowStartHead(const QUuid& id, ArrowEndpointStyle head) {
    updateArrowGeometry(id, [&](const ArrowGeometry& g) { return g.withStartHead(head); });
}

void AnnotateState::updateArrowEndHead(const QUuid& id, ArrowEndpointStyle head) {
    updateArrowGeometry(id, [&](const ArrowGeometry& g) { return g.withEndHead(head); });
}

void AnnotateState::updateArrowBendDirection(const QUuid& id, ArrowBendDirection direction) {
    // Flips the side whatever the direction says; a straight arrow has no bend to flip.
    updateArrowGeometry(id, [&](const ArrowGeometry& g) { return g.withBendDirection(direction); });
}
