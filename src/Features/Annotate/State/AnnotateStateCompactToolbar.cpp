// The compact toolbar of the in-place overlay: its settings, the property group it shows, the
// setters that edit the selection and the settings together, and tag placement.
#include "Features/Annotate/State/AnnotateItemKinds.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Features/Annotate/State/AnnotateTextLayout.h"
#include "Services/Annotation/TagLabelGeometry.h"
#include "Shared/Models/RGBAColor.h"

#include <algorithm>
#include <cmath>

namespace {

using Kind = AnnotationType::Kind;
using QuorKind = AnnotateQuorPropertiesKind;

// The same colour for choosing one: sRGB components within 0.001, else plain equality.
bool colorsMatch(const QColor& a, const QColor& b) {
    const auto ra = RGBAColor::from(a);
    const auto rb = RGBAColor::from(b);
    // A colour that RGBAColor cannot represent falls back to exact comparison.
    if (!ra || !rb)
        return a == b;
    // One step of an 8-bit channel is about 0.0039, so neighbouring 8-bit colours still differ
    // while rounding noise is ignored.
    const auto close = [](double x, double y) { return std::abs(x - y) < 0.001; };
    return close(ra->red, rb->red) && close(ra->green, rb->green) && close(ra->blue, rb->blue) &&
           close(ra->alpha, rb->alpha);
}

using AnnotateItemKinds::blurTypeOf;

} // namespace

// Several tools share one group, so the toolbar shows the same controls for them. Tools not
// listed, the selection tool among them, have no group.
std::optional<AnnotateQuorPropertiesKind> quorPropertiesKind(AnnotationToolType tool) {
    using T = AnnotationToolType;
    switch (tool) {
    case T::rectangle:
    case T::filledRectangle:
    case T::oval:
    case T::arrow:
    case T::line:
    case T::pencil:
        return QuorKind::shape;
    case T::text:
        return QuorKind::text;
    case T::tag:
        return QuorKind::tag;
    case T::blur:
        return QuorKind::mosaic;
    case T::highlighter:
        return QuorKind::highlight;
    case T::watermark:
        return QuorKind::watermark;
    default:
        return std::nullopt;
    }
}

// The counterpart for items already drawn. It has to agree with the tool version above, because
// quorPropertiesKind on the state uses whichever applies. Kinds not listed, such as embedded
// images, have no group.
std::optional<AnnotateQuorPropertiesKind> quorPropertiesKind(const AnnotationItem& item) {
    switch (item.type.kind()) {
    case Kind::path:
    case Kind::arrow:
    case Kind::line:
    case Kind::rectangle:
    case Kind::filledRectangle:
    case Kind::oval:
        return QuorKind::shape;
    case Kind::text:
        // Tags are stored as text items, and only the anchor tells them apart. This split keeps
        // the text setters away from tags.
        return item.tagAnchor() ? QuorKind::tag : QuorKind::text;
    case Kind::highlight:
    case Kind::highlightShape:
        return QuorKind::highlight;
    case Kind::blur:
    case Kind::blurStroke:
        return QuorKind::mosaic;
    case Kind::watermark:
        return QuorKind::watermark;
    default:
        return std::nullopt;
    }
}

// ---- Settings ----

// ---- Property group and getters ----

std::optional<AnnotateQuorPropertiesKind> AnnotateState::quorPropertiesKind() const {
    if (m_viewport.editorMode() != EditorMode::annotate)
        return std::nullopt;
    // A selection takes precedence over the active tool. Targets of different groups give no group
    // at all: a rectangle selected with a text yields nullopt, while a rectangle with an arrow
    // yields shape.
    const auto targets = quickPropertiesSelectionTargets();
    if (targets.isEmpty())
        return ::quorPropertiesKind(m_toolStyle.selectedTool());
    const auto first = ::quorPropertiesKind(targets.first());
    for (const auto& t : targets)
        if (::quorPropertiesKind(t) != first)
            return std::nullopt;
    return first;
}

// The common filter behind the getters and several setters. It tests each item by itself, so it
// finds matching items even in a mixed selection where quorPropertiesKind gives nothing.
QList<AnnotationItem> AnnotateState::quorTargets(AnnotateQuorPropertiesKind kind) const {
    QList<AnnotationItem> out;
    for (const auto& t : quickPropertiesSelectionTargets())
        if (::quorPropertiesKind(t) == kind)
            out.append(t);
    return out;
}

namespace {

// Returns a copy rather than a pointer because callers pass a temporary list that is gone once the
// statement ends.
template <typename F> std::optional<AnnotationItem> firstWhere(const QList<AnnotationItem>& items, F test) {
    for (const auto& i : items)
        if (test(i))
            return i;
    return std::nullopt;
}

} // namespace

// The first matching item stands for the selection, and the stored settings answer when there is
// none. An item's stroke width need not be one of the presets, so the nearest one is reported.
AnnotateQuorThickness AnnotateState::quorThickness() const {
    const auto t = quorTargets(QuorKind::shape);
    return t.isEmpty() ? m_toolStyle.quorDrawSettings().thickness
                       : nearestThickness(t.first().properties.strokeWidth);
}

double AnnotateState::quorFontSize() const {
    const auto t = quorTargets(QuorKind::text);
    return t.isEmpty() ? m_toolStyle.quorDrawSettings().fontSize : t.first().properties.fontSize;
}

// A tag's size is held as its font size, so it is turned back into a preset here; setQuorTagSize
// goes the other way.
AnnotateQuorThickness AnnotateState::quorTagSize() const {
    const auto t = quorTargets(QuorKind::tag);
    return t.isEmpty() ? m_toolStyle.quorDrawSettings().tagSize
                       : nearestTagSize(t.first().properties.fontSize);
}

AnnotateQuorTextStyle AnnotateState::quorTextStyle() const {
    const auto t = quorTargets(QuorKind::text);
    return t.isEmpty() ? m_toolStyle.quorDrawSettings().textStyle
                       : ::quorTextStyle(t.first().properties.textPresentation);
}

BlurType AnnotateState::quorMosaicEffect() const {
    // blurTypeOf can come back empty for an item, so this looks for the first target that has an
    // effect instead of taking the first target.
    const auto t = firstWhere(quorTargets(QuorKind::mosaic),
                              [](const AnnotationItem& i) { return blurTypeOf(i.type).has_value(); });
    return t ? *blurTypeOf(t->type) : m_toolStyle.quorDrawSettings().mosaicEffect;
}

double AnnotateState::quorMosaicIntensity() const {
    const auto t = quorTargets(QuorKind::mosaic);
    // Mosaic items keep their intensity in strokeWidth, the same field setQuorMosaicIntensity
    // writes.
    return t.isEmpty() ? m_toolStyle.quorDrawSettings().mosaicIntensity : t.first().properties.strokeWidth;
}

HighlightShape AnnotateState::quorHighlightShape() const {
    // The highlight group also holds items of kind highlight, which have no shape. Testing for
    // highlightShape is what allows the as<> result below to be dereferenced without a check.
    const auto t = firstWhere(quorTargets(QuorKind::highlight),
                              [](const AnnotationItem& i) { return i.type.kind() == Kind::highlightShape; });
    return t ? t->type.as<AnnotationType::HighlightShapeFill>()->shape
             : m_toolStyle.quorDrawSettings().highlightShape;
}

double AnnotateState::quorHighlightOpacity() const {
    // Same kind test as in setQuorHighlightOpacity, so the value shown belongs to an item the
    // slider would change.
    const auto t = firstWhere(quorTargets(QuorKind::highlight),
                              [](const AnnotationItem& i) { return i.type.kind() == Kind::highlightShape; });
    return t ? t->properties.opacity : m_toolStyle.quorDrawSettings().highlightOpacity;
}

QString AnnotateState::quorWatermarkText() const {
    const auto t = quorTargets(QuorKind::watermark);
    return t.isEmpty() ? m_toolStyle.quorDrawSettings().watermarkText
                       : t.first().type.as<AnnotationType::Watermark>()->text;
}

double AnnotateState::quorWatermarkOpacity() const {
    const auto t = quorTargets(QuorKind::watermark);
    return t.isEmpty() ? m_toolStyle.quorDrawSettings().watermarkOpacity : t.first().properties.opacity;
}

// Empty when the first item's colour matches none of the palette, so the toolbar need not claim a
// wrong one. Without a group or targets the stored colour is returned.
std::optional<AnnotateQuorColor> AnnotateState::quorColor() const {
    const auto kind = quorPropertiesKind();
    if (!kind)
        return m_toolStyle.quorDrawSettings().color;
    const auto t = quorTargets(*kind);
    if (t.isEmpty())
        return m_toolStyle.quorDrawSettings().color;
    const auto& p = t.first().properties;
    // Text and tags can carry their colour in the stroke or the fill, so it is read through
    // accentColor; the other groups use the stroke directly.
    return matchingQuorColor(*kind == QuorKind::text || *kind == QuorKind::tag
                                 ? AnnotateQuorDrawSettings::accentColor(p)
                                 : p.strokeColor);
}

// ---- Setters ----

void AnnotateState::editInBatch(const QList<AnnotationItem>& changing,
                                const std::function<void(const AnnotationItem&)>& edit) {
    // Leaving before saveState means that choosing a value the selection already has records no
    // undo state.
    if (changing.isEmpty())
        return;
    // Saved once for the whole batch, before the first edit, so that changing ten items does not
    // record ten states here.
    saveState();
    for (const auto& item : changing)
        if (m_document.indexOf(item.id) >= 0)
            edit(item);
}

// Follows the pattern of the setters here: the selected items are changed first, then the
// settings, which are updated even with nothing selected.
void AnnotateState::setQuorThickness(AnnotateQuorThickness thickness) {
    updateQuickSelectionProperties(
        {.strokeWidth = ::strokeWidth(thickness)}, true,
        [](const AnnotationType& t) { return ::quorPropertiesKind(t.toolType()) == QuorKind::shape; });
    m_toolStyle.updateQuorDrawSettings(true, [&](AnnotateQuorDrawSettings& s) { s.thickness = thickness; });
}

void AnnotateState::setQuorFontSize(double size) {
    QList<AnnotationItem> changing;
    // Collects only the texts whose size really differs, which lets editInBatch skip the undo
    // state when there are none.
    for (const auto& t : quorTargets(QuorKind::text))
        if (t.properties.fontSize != size)
            changing.append(t);
    editInBatch(changing, [&](const AnnotationItem& i) {
        updateAnnotationProperties(i.id, {.fontSize = size}, false);
    });
    m_toolStyle.updateQuorDrawSettings(true, [&](AnnotateQuorDrawSettings& s) { s.fontSize = size; });
}

void AnnotateState::setQuorTagSize(AnnotateQuorThickness size) {
    // The preset becomes a font size once, and both the comparison and the edit use that number.
    const double fontSize = tagFontSize(size);
    QList<AnnotationItem> changing;
    for (const auto& t : quorTargets(QuorKind::tag))
        if (t.properties.fontSize != fontSize)
            changing.append(t);
    editInBatch(changing, [&](const AnnotationItem& i) {
        updateAnnotationProperties(i.id, {.fontSize = fontSize}, false);
    });
    m_toolStyle.updateQuorDrawSettings(true, [&](AnnotateQuorDrawSettings& s) { s.tagSize = size; });
}

void AnnotateState::setQuorColor(AnnotateQuorColor colour) {
    const auto kind = quorPropertiesKind();
    // Text and tags need their own branch because one palette colour may change both stroke and
    // fill. The other coloured groups change only the stroke; mosaic and mixed selections change
    // no item.
    if (kind == QuorKind::text || kind == QuorKind::tag) {
        QList<AnnotationItem> changing;
        // Holds the computed properties by item id, so the edit below applies exactly the colours
        // that were compared.
        QHash<QUuid, AnnotationProperties> next;
        for (const auto& t : quorTargets(QuorKind::text) + quorTargets(QuorKind::tag)) {
            AnnotationProperties p = t.properties;
            AnnotateQuorDrawSettings::applyTextColor(colour, p);
            // Compared with the tolerance of colorsMatch, so a rounding difference does not count
            // as a change and leave an undo state behind.
            if (colorsMatch(p.strokeColor, t.properties.strokeColor) &&
                colorsMatch(p.fillColor, t.properties.fillColor))
                continue;
            changing.append(t);
            next.insert(t.id, p);
        }
        editInBatch(changing, [&](const AnnotationItem& i) {
            const auto& p = next[i.id];
            updateAnnotationProperties(i.id, {.strokeColor = p.strokeColor, .fillColor = p.fillColor}, false);
        });
    } else if (kind == QuorKind::shape || kind == QuorKind::highlight || kind == QuorKind::watermark) {
        updateQuickSelectionProperties({.strokeColor = color(colour)}, true, [](const AnnotationType& t) {
            return t.kind() != Kind::embeddedImage && supportsQuickPropertiesBar(t.toolType()) &&
                   supportsQuickStrokeColor(t.toolType());
        });
    }
    // Runs for any group, so the colour is remembered even when no selected item took it.
    m_toolStyle.updateQuorDrawSettings(true, [&](AnnotateQuorDrawSettings& s) { s.color = colour; });
}

// Changes the presentation of plain texts, keeping their colour and content and refitting their
// boxes. Tags are not among the targets, so their anchors survive the reset of the tail target
// below.
void AnnotateState::setQuorTextStyle(AnnotateQuorTextStyle style) {
    const TextPresentation target = presentation(style);
    QList<AnnotationItem> changing;
    for (const auto& t : quorTargets(QuorKind::text))
        if (t.properties.textPresentation != target)
            changing.append(t);
    editInBatch(changing, [&](const AnnotationItem& i) {
        // No check for -1 is needed, since editInBatch has just found the item.
        const auto index = m_document.indexOf(i.id);
        const auto* text = m_document.annotations()[index].type.as<AnnotationType::Text>();
        if (!text)
            return;
        // Read from the document rather than from the copy passed in, so the edit builds on the
        // item's present properties.
        AnnotationProperties p = m_document.annotations()[index].properties;
        // Taken while p still has its old presentation, because accentColor works from the whole
        // property set. A colour outside the palette gives way to the one in the settings.
        const auto colour = matchingQuorColor(AnnotateQuorDrawSettings::accentColor(p))
                                .value_or(m_toolStyle.quorDrawSettings().color);
        p.textPresentation = target;
        p.calloutTailTarget.reset();
        // Applied again after the presentation has changed, so that stroke and fill are worked out
        // for the new style.
        AnnotateQuorDrawSettings::applyTextColor(colour, p);
        // Copied out because text points into the annotation list, which setAnnotations replaces
        // below; the pointer must not be used after that.
        const QString content = text->text;
        auto list = m_document.annotations();
        list[index].properties = p;
        m_document.setAnnotations(std::move(list));
        // Refits the box for the new presentation.
        m_textEditing.updateAnnotationText(i.id, content);
    });
    if (!changing.isEmpty())
        m_document.setHasUnsavedChanges(true);
    m_toolStyle.updateQuorDrawSettings(true, [&](AnnotateQuorDrawSettings& s) { s.textStyle = style; });
}

void AnnotateState::setQuorMosaicEffect(BlurType effect) {
    QList<AnnotationItem> changing;
    // Mosaic items without a blur type are passed over, as are those that already have the chosen
    // effect.
    for (const auto& t : quorTargets(QuorKind::mosaic))
        if (const auto type = blurTypeOf(t.type); type && *type != effect)
            changing.append(t);
    editInBatch(changing, [&](const AnnotationItem& i) { updateBlurType(i.id, effect, false); });
    if (!changing.isEmpty())
        m_document.setHasUnsavedChanges(true);
    m_toolStyle.updateQuorDrawSettings(true, [&](AnnotateQuorDrawSettings& s) { s.mosaicEffect = effect; });
}

// Changes only the settings; mosaics already drawn stay as they are.
void AnnotateState::setQuorMosaicMode(AnnotateQuorMosaicMode mode) {
    m_toolStyle.updateQuorDrawSettings(true, [&](AnnotateQuorDrawSettings& s) { s.mosaicMode = mode; });
}

// persist affects only the settings call. The selected items follow the slider either way, and
// endQuorSliderEdit can ask for the saving afterwards.
void AnnotateState::setQuorMosaicIntensity(double intensity, bool persist) {
    updateQuickSelectionProperties({.strokeWidth = intensity}, true, [](const AnnotationType& t) {
        return t.toolType() == AnnotationToolType::blur;
    });
    m_toolStyle.updateQuorDrawSettings(persist,
                                       [&](AnnotateQuorDrawSettings& s) { s.mosaicIntensity = intensity; });
}

void AnnotateState::setQuorHighlightShape(HighlightShape shape) {
    QList<AnnotationItem> changing;
    // Highlights without a shape fill yield a null pointer here and are left unchanged.
    for (const auto& t : quorTargets(QuorKind::highlight))
        if (const auto* fill = t.type.as<AnnotationType::HighlightShapeFill>(); fill && fill->shape != shape)
            changing.append(t);
    editInBatch(changing, [&](const AnnotationItem& i) {
        auto list = m_document.annotations();
        // Replaces the type alone; bounds, colour and opacity stay with the item. The index is
        // valid because editInBatch checked it immediately before.
        list[m_document.indexOf(i.id)].type = AnnotationType::HighlightShapeFill{shape};
        m_document.setAnnotations(std::move(list));
    });
    if (!changing.isEmpty())
        m_document.setHasUnsavedChanges(true);
    m_toolStyle.updateQuorDrawSettings(true, [&](AnnotateQuorDrawSettings& s) { s.highlightShape = shape; });
}

void AnnotateState::setQuorHighlightOpacity(double opacity, bool persist) {
    updateQuickSelectionProperties({.opacity = opacity}, true,
                                   [](const AnnotationType& t) { return t.kind() == Kind::highlightShape; });
    m_toolStyle.updateQuorDrawSettings(persist,
                                       [&](AnnotateQuorDrawSettings& s) { s.highlightOpacity = opacity; });
}

void AnnotateState::setQuorWatermarkText(const QString& text) {
    // Limited once up front, so the items and the settings receive the same text.
    const QString limited = AnnotateQuorDrawSettings::limitedWatermarkText(text);
    updateWatermarkTexts(quorTargets(QuorKind::watermark), limited);
    m_toolStyle.updateQuorDrawSettings(true, [&](AnnotateQuorDrawSettings& s) { s.watermarkText = limited; });
}

void AnnotateState::setQuorWatermarkOpacity(double opacity, bool persist) {
    updateQuickSelectionProperties({.opacity = opacity}, true,
                                   [](const AnnotationType& t) { return t.kind() == Kind::watermark; });
    m_toolStyle.updateQuorDrawSettings(persist,
                                       [&](AnnotateQuorDrawSettings& s) { s.watermarkOpacity = opacity; });
}

// Choosing the tool that is already active switches back to the selection tool.
void AnnotateState::toggleQuorTool(AnnotationToolType tool) {
    activateTool(m_toolStyle.selectedTool() == tool ? AnnotationToolType::selection : tool);
}

// Opens a slider drag and is to be paired with endQuorSliderEdit, which clears the flag again.
void AnnotateState::beginQuorSliderEdit() {
    setQuickPropertiesControlEditing(true);
}

void AnnotateState::endQuorSliderEdit() {
    setQuickPropertiesControlEditing(false);
    // Passes no change and only asks for persistence, which covers values set with persist off
    // during the drag.
    m_toolStyle.updateQuorDrawSettings(true, {});
}

// ---- Tags ----

QUuid AnnotateState::placeTagAnnotation(const QPointF& anchor) {
    AnnotationProperties p = m_toolStyle.annotationCreationProperties(AnnotationToolType::tag);
    // The editor's own tag style is a plain text; without the tag presentation the anchor
    // would have no dot and the label could never be flipped.
    p.textPresentation = TextPresentation::tag;
    const double f = p.fontSize;
    const QFont font = AnnotateTextLayout::font(f, p.fontName);
    // The tag starts without text, so the box is measured for an empty string, with minWidth as
    // its lower limit.
    const QSizeF size = AnnotateTextLayout::bounds(QString(), font, {0, 0}, AnnotateTextLayout::minWidth,
                                                   AnnotateTextLayout::maxHeight, TextPresentation::tag)
                            .size();
    QRectF label = TagLabelGeometry::labelBounds(size, anchor, true, f);
    // The crop, when there is one, is the limit for the label; otherwise the whole source image
    // is.
    const QRectF active = m_crop.cropRect() ? m_crop.cropRect()->normalized() : sourceImageBounds();
    // With the active area ending at 800, a label from 760 to 840 is moved to the other side of
    // the anchor, while one ending at exactly 800 stays.
    if (label.right() > active.right())
        label = TagLabelGeometry::flippedBounds(label, anchor, f);
    // Storing the anchor as the tail target goes together with the tag presentation set above.
    p.calloutTailTarget = anchor;
    const AnnotationItem item{QUuid::createUuid(), AnnotationType::Text{QString()}, label, p};
    // The item has to be in the document before the calls below refer to it by id; text editing
    // comes last, once it is selected.
    m_document.addAnnotation(item);
    m_textEditing.useAutomaticTextWidth(item.id);
    m_document.setSelectedAnnotationId(item.id);
    m_textEditing.beginTextEditing(item.id, false);
    return item.id;
}

// An unknown id or an item without an anchor returns before saveState, so neither leaves an undo
// state. Only the label's bounds change; the anchor stays where it is.
void AnnotateState::flipTagLabel(const QUuid& id) {
    const auto index = m_document.indexOf(id);
    if (index < 0)
        return;
    const auto anchor = m_document.annotations()[index].tagAnchor();
    if (!anchor)
        return;
    saveState();
    auto list = m_document.annotations();
    list[index].bounds =
        TagLabelGeometry::flippedBounds(list[index].bounds, *anchor, list[index].properties.fontSize);
    m_document.setAnnotations(std::move(list));
    m_document.setHasUnsavedChanges(true);
}
