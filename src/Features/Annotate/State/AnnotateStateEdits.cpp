// Edits of annotations as objects: styles, geometry, nudging, deleting and rubber-band selection.
#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Annotation/CanvasGeometry.h"
#include "Services/Annotation/TextBubbleGeometry.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <algorithm>

namespace {

// An empty optional means the edit leaves this property alone, so it never counts as a difference.
bool colourDiffers(const std::optional<QColor>& v, const QColor& current) {
    return v && *v != current;
}
bool numberDiffers(const std::optional<double>& v, double current) {
    return v && *v != current;
}

} // namespace

// A filled rectangle shows one colour, so stroke and fill are kept equal. The stroke wins when
// both are given: a red stroke with a blue fill becomes red for both. Edits of other kinds pass
// through unchanged.
AnnotateState::PropertyEdit AnnotateState::normalizedColorUpdate(const AnnotationItem& item,
                                                                 PropertyEdit edit) const {
    if (item.type.kind() != AnnotationType::Kind::filledRectangle)
        return edit;
    if (edit.strokeColor)
        edit.fillColor = edit.strokeColor;
    else if (edit.fillColor)
        edit.strokeColor = edit.fillColor;
    return edit;
}

// Compares the values as updateAnnotationProperties would store them, after the same limits. A
// corner radius of -5 on an item whose radius is 0 is limited to 0 and so is no change. Any limit
// changed there must be changed here too, or undo steps appear for edits without effect, or real
// edits are skipped.
bool AnnotateState::annotationPropertiesWillChange(const AnnotationItem& item,
                                                   const PropertyEdit& raw) const {
    const PropertyEdit e = normalizedColorUpdate(item, raw);
    const auto& p = item.properties;
    const auto clamp = [](const std::optional<double>& v, auto fn) {
        return v ? std::optional<double>(fn(*v)) : std::nullopt;
    };
    return numberDiffers(clamp(e.strokeWidth, AnnotationProperties::clampedControlValue), p.strokeWidth) ||
           numberDiffers(e.fontSize, p.fontSize) || colourDiffers(e.strokeColor, p.strokeColor) ||
           colourDiffers(e.fillColor, p.fillColor) ||
           numberDiffers(clamp(e.cornerRadius, [](double v) { return std::max(v, 0.0); }), p.cornerRadius) ||
           numberDiffers(clamp(e.opacity, AnnotationProperties::clampedOpacity), p.opacity) ||
           numberDiffers(clamp(e.rotationDegrees, AnnotationProperties::clampedRotationDegrees),
                         p.rotationDegrees) ||
           (e.watermarkStyle && *e.watermarkStyle != p.watermarkStyle) ||
           numberDiffers(clamp(e.spotlightOpacity, AnnotationProperties::clampedSpotlightOpacity),
                         p.spotlightOpacity) ||
           (e.lineStyle && *e.lineStyle != p.lineStyle);
}

// An unknown id or an edit that changes nothing returns before any snapshot or write, so it leaves
// no undo step and no unsaved mark.
void AnnotateState::updateAnnotationProperties(const QUuid& id, const PropertyEdit& raw, bool recordsUndo) {
    const auto index = m_document.indexOf(id);
    if (index < 0)
        return;
    const PropertyEdit e = normalizedColorUpdate(m_document.annotations()[index], raw);
    if (!annotationPropertiesWillChange(m_document.annotations()[index], e))
        return;
    // Has to come before the first write, so that the snapshot holds the old properties.
    if (recordsUndo)
        saveState();
    // Kept from before the writes, because a new stroke width or font size can change the item's
    // extent. The dirty rectangle must cover the old place as well as the new one, or remains of
    // the old drawing stay on the canvas.
    const QRectF before = m_document.annotations()[index].selectionBounds();
    // All early returns lie above this line, so the edit begun here is always closed by
    // endPropertyEdit below.
    m_document.beginPropertyEdit();
    const auto write = [&](const std::function<void(AnnotationItem&)>& change) {
        m_document.updateAnnotation(index, change);
    };
    if (e.strokeWidth)
        write([&](AnnotationItem& item) {
            item.properties.strokeWidth = AnnotationProperties::clampedControlValue(*e.strokeWidth);
            // A counter's size follows from its stroke width, so its box is rebuilt around the
            // same centre. With centre (100, 50) and a diameter of 40 the box becomes (80, 30, 40,
            // 40).
            if (item.type.kind() == AnnotationType::Kind::counter) {
                const double side = AnnotationProperties::counterDiameter(item.properties.strokeWidth);
                const QPointF c = item.bounds.center();
                item.bounds = QRectF(c.x() - side / 2, c.y() - side / 2, side, side);
            }
        });
    if (e.fontSize)
        write([&](AnnotationItem& item) {
            // Stored before the box is measured, since resizedTextBounds is given these properties
            // and has to see the new size.
            item.properties.fontSize = *e.fontSize;
            if (const auto* text = item.type.as<AnnotationType::Text>())
                item.bounds =
                    m_textEditing.resizedTextBounds(item.id, text->text, item.properties, item.bounds);
        });
    if (e.strokeColor)
        write([&](AnnotationItem& item) { item.properties.strokeColor = *e.strokeColor; });
    // For a filled rectangle both colours are set by now, so this write and the one above store
    // the same colour.
    if (e.fillColor)
        write([&](AnnotationItem& item) { item.properties.fillColor = *e.fillColor; });
    if (e.cornerRadius)
        write([&](AnnotationItem& item) { item.properties.cornerRadius = std::max(*e.cornerRadius, 0.0); });
    if (e.opacity)
        write([&](AnnotationItem& item) {
            item.properties.opacity = AnnotationProperties::clampedOpacity(*e.opacity);
        });
    if (e.rotationDegrees)
        write([&](AnnotationItem& item) {
            item.properties.rotationDegrees =
                AnnotationProperties::clampedRotationDegrees(*e.rotationDegrees);
        });
    if (e.watermarkStyle)
        write([&](AnnotationItem& item) { item.properties.watermarkStyle = *e.watermarkStyle; });
    if (e.spotlightOpacity)
        write([&](AnnotationItem& item) {
            item.properties.spotlightOpacity =
                AnnotationProperties::clampedSpotlightOpacity(*e.spotlightOpacity);
        });
    if (e.lineStyle)
        write([&](AnnotationItem& item) { item.properties.lineStyle = *e.lineStyle; });
    // A spotlight darkens everything outside it, so its opacity redraws the whole canvas.
    m_document.notePropertyEditDirtyRect(
        e.spotlightOpacity ? std::nullopt
                           : std::optional(CanvasGeometry::unionOf(
                                 before, m_document.annotations()[index].selectionBounds())));
    m_document.setHasUnsavedChanges(true);
    m_document.endPropertyEdit();
}

// The filter applies only to a single selected item: an embedded image, or a tool the bar doesn't
// support, gives an empty list. An empty or multiple selection is returned as it is, so callers
// must expect mixed types.
QList<AnnotationItem> AnnotateState::quickPropertiesSelectionTargets() const {
    auto selected = quickPropertiesSelectionAnnotations();
    if (selected.size() != 1)
        return selected;
    const auto& only = selected.first();
    if (only.type.kind() == AnnotationType::Kind::embeddedImage ||
        !supportsQuickPropertiesBar(only.type.toolType()))
        return {};
    return selected;
}

// The result tells whether any target was found, not whether a value changed: true also comes back
// when the targets already had the requested values. An empty matching function accepts every
// type.
bool AnnotateState::updateQuickSelectionProperties(
    const PropertyEdit& edit, bool recordsUndo, const std::function<bool(const AnnotationType&)>& matching) {
    QList<AnnotationItem> targets;
    for (const auto& t : quickPropertiesSelectionTargets())
        if (!matching || matching(t.type))
            targets.append(t);
    if (targets.isEmpty())
        return false;
    // One undo step covers the whole group, and only if at least one target will really change.
    if (recordsUndo && std::any_of(targets.begin(), targets.end(), [&](const AnnotationItem& t) {
            return annotationPropertiesWillChange(t, edit);
        }))
        recordQuickPropertiesUndo();
    // Undo is switched off here because the group's step was taken above; otherwise each item
    // would add its own. The targets are copies, so the document can be rewritten during the loop.
    for (const auto& t : targets)
        updateAnnotationProperties(t.id, edit, false);
    return true;
}

void AnnotateState::updateBlurType(const QUuid& id, BlurType blurType, bool recordsUndo) {
    const auto index = m_document.indexOf(id);
    if (index < 0)
        return;
    // Works on a copy, so the early returns for an equal effect or another kind of annotation
    // leave the document untouched.
    AnnotationItem item = m_document.annotations()[index];
    if (auto* blur = item.type.as<AnnotationType::Blur>()) {
        if (blur->type == blurType)
            return;
        blur->type = blurType;
    } else if (auto* stroke = item.type.as<AnnotationType::BlurStroke>()) {
        if (stroke->type == blurType)
            return;
        stroke->type = blurType;
    } else {
        return;
    }
    // Recorded, so that sharing never reuses a file rendered with the old effect.
    if (recordsUndo)
        saveState();
    else
        m_document.setHasUnsavedChanges(true);
    // The list is copied only after the snapshot, and the edited item then replaces the old one at
    // the same index, which keeps the drawing order.
    auto list = m_document.annotations();
    list[index] = item;
    m_document.setAnnotations(std::move(list));
}

void AnnotateState::updateWatermarkText(const QUuid& id, const QString& text, bool recordsUndo) {
    const auto index = m_document.indexOf(id);
    if (index < 0)
        return;
    // This pointer leads into the document's own list and serves only for the check. The write
    // below fetches the text again from the copied list, where the type is already known to match.
    auto* watermark = m_document.annotations()[index].type.as<AnnotationType::Watermark>();
    if (!watermark || watermark->text == text)
        return;
    if (recordsUndo)
        saveState();
    else
        m_document.setHasUnsavedChanges(true);
    auto list = m_document.annotations();
    list[index].type.as<AnnotationType::Watermark>()->text = text;
    m_document.setAnnotations(std::move(list));
}

void AnnotateState::updateWatermarkTexts(const QList<AnnotationItem>& marks, const QString& text) {
    // One undo step for the whole write, so that a text change is never silent.
    if (std::any_of(marks.begin(), marks.end(), [&](const AnnotationItem& m) {
            const auto* w = m.type.as<AnnotationType::Watermark>();
            return w && w->text != text;
        }))
        saveState();
    // Passes no undo, since the shared step was taken above. Entries that aren't watermarks,
    // already have the text or are no longer in the document are skipped by updateWatermarkText.
    for (const auto& m : marks)
        updateWatermarkText(m.id, text, false);
}

// An end that isn't given keeps its present position, so dragging one handle needs only that
// point. No undo snapshot is taken here; a caller that wants one must save before the first
// change.
void AnnotateState::updateArrowEndpoint(const QUuid& id, std::optional<QPointF> start,
                                        std::optional<QPointF> end) {
    const auto index = m_document.indexOf(id);
    if (index < 0)
        return;
    const auto* arrow = m_document.annotations()[index].type.as<AnnotationType::Arrow>();
    if (!arrow)
        return;
    const auto geometry = arrow->geometry.withEndpoints(start.value_or(arrow->geometry.start()),
                                                        end.value_or(arrow->geometry.end()));
    auto list = m_document.annotations();
    // Type and bounds are replaced together, because the stored box is derived from the geometry
    // and would otherwise lag behind the drawn arrow.
    list[index].type = AnnotationType::Arrow{geometry};
    list[index].bounds = geometry.bounds();
    m_document.setAnnotations(std::move(list));
}

void AnnotateState::updateLineEndpoint(const QUuid& id, std::optional<QPointF> start,
                                       std::optional<QPointF> end) {
    const auto index = m_document.indexOf(id);
    if (index < 0)
        return;
    const auto* line = m_document.annotations()[index].type.as<AnnotationType::Line>();
    if (!line)
        return;
    const QPointF s = start.value_or(line->start), e = end.value_or(line->end);
    auto list = m_document.annotations();
    list[index].type = AnnotationType::Line{s, e};
    // The ends can lie in any order, so the box is built from the smaller coordinates and absolute
    // distances. Ends (90, 20) and (30, 60) give (30, 20, 60, 40). A level line gets a box of
    // height 0.
    list[index].bounds = QRectF(std::min(s.x(), e.x()), std::min(s.y(), e.y()), std::abs(s.x() - e.x()),
                                std::abs(s.y() - e.y()));
    m_document.setAnnotations(std::move(list));
}

void AnnotateState::updateArrowControlPoint(const QUuid& id, const QPointF& controlPoint) {
    const auto index = m_document.indexOf(id);
    if (index < 0)
        return;
    const auto* arrow = m_document.annotations()[index].type.as<AnnotationType::Arrow>();
    // A straight arrow has no bend to steer, so the point is ignored.
    if (!arrow || arrow->geometry.style() == ArrowStyle::straight)
        return;
    const auto geometry = arrow->geometry.withControlPoint(controlPoint);
    // The geometry may come out the same after taking the point; then the list isn't written and
    // no change is signalled for it.
    if (geometry == arrow->geometry)
        return;
    auto list = m_document.annotations();
    list[index].type = AnnotationType::Arrow{geometry};
    list[index].bounds = geometry.bounds();
    m_document.setAnnotations(std::move(list));
}

// Applies only to text shown as a callout. The requested point isn't stored raw but first resolved
// against the bubble's box and font size, so the stored target can differ from the one passed in.
void AnnotateState::updateTextCalloutTail(const QUuid& id, const QPointF& target) {
    const auto index = m_document.indexOf(id);
    if (index < 0)
        return;
    const auto& item = m_document.annotations()[index];
    if (!item.type.as<AnnotationType::Text>() ||
        item.properties.textPresentation != TextPresentation::callout)
        return;
    auto list = m_document.annotations();
    list[index].properties.calloutTailTarget =
        TextBubbleGeometry::resolvedTailTarget(item.bounds, target, item.properties.fontSize);
    m_document.setAnnotations(std::move(list));
}

namespace {
// The point lies 79.5 percent along the width and 35 percent of the height beyond the top edge.
// For a box of (100, 200, 200, 100) that is (259, 165).
QPointF defaultCalloutTail(const QRectF& b) {
    return {b.left() + 0.795 * b.width(), b.top() - 0.35 * b.height()};
}
} // namespace

// Gives a callout a tail only if it has none, so a tail the user has placed is kept and repeated
// calls change nothing.
void AnnotateState::prepareTextCalloutTail(const QUuid& id) {
    const auto index = m_document.indexOf(id);
    if (index < 0)
        return;
    const auto& item = m_document.annotations()[index];
    if (!item.type.as<AnnotationType::Text>() ||
        item.properties.textPresentation != TextPresentation::callout || item.properties.calloutTailTarget)
        return;
    auto list = m_document.annotations();
    list[index].properties.calloutTailTarget = defaultCalloutTail(item.bounds);
    m_document.setAnnotations(std::move(list));
}

void AnnotateState::updateAnnotationBounds(const QUuid& id, const QRectF& bounds) {
    const auto index = m_document.indexOf(id);
    if (index < 0)
        return;
    // A copy, because setAnnotations below replaces the list that a reference would point into.
    const AnnotationItem old = m_document.annotations()[index];
    const QRectF before = old.resizeBounds();
    auto list = m_document.annotations();
    // Normalized because dragging a handle past the opposite edge gives a negative width or
    // height. The item itself decides how the new box affects its contents.
    list[index] = old.applyingResizeBounds(bounds.normalized());
    // Taken from the list before it is moved away on the next line.
    const AnnotationItem updated = list[index];
    m_document.setAnnotations(std::move(list));
    // A box the user widened or narrowed by hand stops following its text.
    if (updated.type.as<AnnotationType::Text>() &&
        std::abs(updated.resizeBounds().width() - before.width()) > 0.5)
        m_textEditing.useFixedTextWidth(id);
    // In the free canvas layout an image's box is also a layer position kept by the combine state.
    // It has to be remembered before the refresh, so that the layout is worked out from the new
    // box and not the old one.
    if (m_combine.isCombineMode() && m_combine.combineMode() == CombineImagesMode::freeCanvas &&
        updated.type.kind() == AnnotationType::Kind::embeddedImage) {
        m_combine.rememberFreeLayerBounds(id, updated.bounds);
        m_combine.refreshCombineLayout();
    }
}

// The index isn't checked, so the caller must pass one that is valid in the current list.
void AnnotateState::translateAnnotation(qsizetype index, double dx, double dy) {
    auto list = m_document.annotations();
    list[index] = list[index].translatedBy(dx, dy);
    m_document.setAnnotations(std::move(list));
}

void AnnotateState::nudgeSelectedAnnotation(double dx, double dy) {
    if (m_document.selectedAnnotationIds().isEmpty())
        return;
    // A single snapshot before the loop makes one nudge of many items one undo step.
    saveState();
    // Each translation replaces the list but keeps its length and order, so the running index
    // stays valid.
    for (qsizetype i = 0; i < m_document.annotations().size(); ++i)
        if (m_document.selectedAnnotationIds().contains(m_document.annotations()[i].id))
            translateAnnotation(i, dx, dy);
}

void AnnotateState::deleteSelectedAnnotation() {
    if (m_document.selectedAnnotationIds().isEmpty())
        return;
    logDebug(
        DiagnosticLogCategory::annotate, QStringLiteral("Delete annotation"),
        LogContext{{QStringLiteral("count"), QString::number(m_document.selectedAnnotationIds().size())}});
    saveState();
    // The survivors are collected in their old order, so the stacking of the remaining items
    // doesn't change.
    QList<AnnotationItem> kept;
    for (const auto& item : m_document.annotations())
        if (!m_document.selectedAnnotationIds().contains(item.id))
            kept.append(item);
    // Data kept per id outside the list is released here. This must happen while the selection
    // still exists, as it supplies the ids.
    for (const auto& id : m_document.selectedAnnotationIds()) {
        m_textEditing.useFixedTextWidth(id);
        m_combine.forgetFreeLayerBounds(id);
    }
    m_document.setAnnotations(std::move(kept));
    // Runs after the shortened list is in place, because the assets in use are counted from that
    // list. Pruned earlier, the deleted images would still count as used.
    pruneUnusedEmbeddedAssets();
    m_combine.refreshCombineLayout();
    m_document.setSelectedAnnotationIds({});
    m_textEditing.setEditingTextAnnotationId(std::nullopt);
}

QList<AnnotationItem> AnnotateState::selectAnnotations(const QRectF& rect) {
    const QRectF r = rect.normalized();
    // A click without a drag gives an empty rectangle and so clears the selection. The negated
    // comparison also catches a size that isn't a number.
    if (!(r.width() > 0) || !(r.height() > 0)) {
        m_document.setSelectedAnnotationIds({});
        m_textEditing.setEditingTextAnnotationId(std::nullopt);
        return {};
    }
    QList<AnnotationItem> hit;
    QSet<QUuid> ids;
    for (const auto& item : m_document.annotations()) {
        const QRectF b = item.selectionBounds();
        // Overlap is enough; the item needn't lie fully inside. A drag over x 0 to 50 takes an
        // item spanning x 40 to 90 if they also overlap in y.
        if (b.intersects(r) || r.contains(b)) {
            hit.append(item);
            ids.insert(item.id);
        }
    }
    // Replaces the earlier selection instead of adding to it, even when nothing was hit.
    m_document.setSelectedAnnotationIds(ids);
    return hit;
}

QSet<QUuid> AnnotateState::usedEmbeddedImageAssetIDs() const {
    QSet<QUuid> used;
    for (const auto& item : m_document.annotations())
        if (const auto* e = item.type.as<AnnotationType::EmbeddedImage>())
            used.insert(e->assetId);
    return used;
}

void AnnotateState::pruneUnusedEmbeddedAssets() {
    const auto used = usedEmbeddedImageAssetIDs();
    // The signal is sent only if something was removed, while the import warning is refreshed in
    // either case.
    if (m_document.pruneEmbeddedImages(used))
        Q_EMIT embeddedImageAssetsChanged();
    updateImportWarningIfNeeded();
}

// Two identifiers are made: one for the stored image, one for the annotation that refers to it.
// The second is returned, and it is the one the other edit methods take.
QUuid AnnotateState::addEmbeddedImage(SharedImage image, QByteArray sourceData, const QRectF& bounds) {
    saveState();
    const QUuid assetId = QUuid::createUuid();
    // The asset is stored before the annotation that names it, so the list never refers to an
    // image the document doesn't have yet. Empty source data is left out instead of being stored
    // as an empty entry.
    m_document.addEmbeddedImages({{assetId, std::move(image)}},
                                 sourceData.isEmpty() ? QHash<QUuid, QByteArray>{}
                                                      : QHash<QUuid, QByteArray>{{assetId, sourceData}});
    Q_EMIT embeddedImageAssetsChanged();
    AnnotationItem item{QUuid::createUuid(), AnnotationType::EmbeddedImage{assetId}, bounds,
                        m_toolStyle.defaultAnnotationProperties(std::nullopt)};
    auto list = m_document.annotations();
    list.append(item);
    m_document.setAnnotations(std::move(list));
    return item.id;
}
