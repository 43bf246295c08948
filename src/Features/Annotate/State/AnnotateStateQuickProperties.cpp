// The quick-properties bar's model: what it addresses, which groups it offers, its title and the
// bindings its controls write through. Nothing is cached; every read recomputes from the document.
#include "Features/Annotate/State/AnnotateItemKinds.h"
#include "Features/Annotate/State/AnnotateQuickBinding.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Services/Annotation/TextBubbleGeometry.h"
#include "Shared/Localization/Texts/AnnotateContext.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Models/SystemColors.h"

#include <algorithm>
#include <cmath>

namespace {

using Kind = AnnotationType::Kind;

// True if the item's kind is one of those listed; an empty list matches nothing.
bool isKind(const AnnotationType& t, std::initializer_list<Kind> kinds) {
    return std::find(kinds.begin(), kinds.end(), t.kind()) != kinds.end();
}

// Both tests must pass: the item has to support the bar at all, and its tool has to support a
// corner radius.
bool supportsCornerRadius(const AnnotationType& t) {
    return t.supportsQuickPropertiesBar() && supportsQuickCornerRadius(t.toolType());
}

using AnnotateItemKinds::arrowGeometryOf;

} // namespace

// ---- Addressed items and tool ----

QList<AnnotationItem>
AnnotateState::quickSelectionTargets(const std::function<bool(const AnnotationType&)>& matching) const {
    // Filters the bar's targets without changing their order. That order matters because the
    // readouts and bindings show the value of the first match when several items differ.
    QList<AnnotationItem> out;
    for (const auto& t : quickPropertiesSelectionTargets())
        if (matching(t.type))
            out.append(t);
    return out;
}

// Yields an item only when there is exactly one target; none and several both give nothing.
std::optional<AnnotationItem> AnnotateState::quickPropertiesAnnotation() const {
    const auto targets = quickPropertiesSelectionTargets();
    if (targets.size() != 1)
        return std::nullopt;
    return targets.first();
}

QList<AnnotationItem> AnnotateState::quickPropertiesSelectionAnnotations() const {
    if (m_viewport.editorMode() != EditorMode::annotate ||
        m_toolStyle.selectedTool() == AnnotationToolType::crop)
        return {};
    return m_document.selectedAnnotationsInOrder();
}

// An empty selection and a mixed one both give nothing, so callers that need to tell them apart
// must look at the selection count as well.
std::optional<AnnotationToolType> AnnotateState::quickPropertiesCommonSelectedTool() const {
    const auto selected = quickPropertiesSelectionAnnotations();
    if (selected.isEmpty())
        return std::nullopt;
    const auto tool = selected.first().type.toolType();
    for (const auto& item : selected)
        if (item.type.toolType() != tool)
            return std::nullopt;
    return tool;
}

std::optional<AnnotationToolType> AnnotateState::quickPropertiesTool() const {
    if (m_viewport.editorMode() != EditorMode::annotate ||
        m_toolStyle.selectedTool() == AnnotationToolType::crop)
        return std::nullopt;
    // A single target decides first, before the selection is counted. If several items are
    // selected but just one of them is a target, that item's tool is the answer.
    if (const auto single = quickPropertiesAnnotation())
        return single->type.toolType();
    const auto selectedCount = m_document.selectedAnnotationsInOrder().size();
    // Two arrows give the arrow tool, while an arrow and a rectangle have no common tool and give
    // the selection tool.
    if (selectedCount >= 2)
        return quickPropertiesCommonSelectedTool().value_or(AnnotationToolType::selection);
    // Reached when one item is selected but there is not exactly one target. The selected drawing
    // tool is not used here, so the bar does not offer its defaults while something is selected.
    if (selectedCount == 1)
        return AnnotationToolType::selection;
    // With nothing selected, the bar addresses the current tool's defaults, provided that tool
    // supports the bar.
    if (supportsQuickPropertiesBar(m_toolStyle.selectedTool()))
        return m_toolStyle.selectedTool();
    return std::nullopt;
}

// ---- Capability tests ----
// With a selection only the selected items count; without one only the tool does.

namespace {

// Snapshot that the capability tests share. `selected` holds what is selected in the document,
// `edited` holds the targets that the bar's writes address, and the two may differ. Each test
// chooses the list it needs through anyEdited or anySelected.
struct QuickContext {
    QList<AnnotationItem> edited;
    QList<AnnotationItem> selected;
    std::optional<AnnotationToolType> tool;
    bool addressable = false;
    bool hasSelection() const { return !selected.isEmpty(); }
    bool anyEdited(const std::function<bool(const AnnotationType&)>& p) const {
        return std::any_of(edited.begin(), edited.end(), [&](const AnnotationItem& i) { return p(i.type); });
    }
    bool anySelected(const std::function<bool(const AnnotationType&)>& p) const {
        return std::any_of(selected.begin(), selected.end(),
                           [&](const AnnotationItem& i) { return p(i.type); });
    }
};

// What a capability test looks at: nothing outside annotate mode or while cropping.
QuickContext contextOf(const AnnotateState& s) {
    QuickContext q;
    q.addressable = s.viewport().editorMode() == AnnotateState::EditorMode::annotate &&
                    s.toolStyle().selectedTool() != AnnotationToolType::crop;
    // `selected` stays empty when the bar is not addressable, so hasSelection() is then false and
    // the tests turn to `tool`, which is empty under the same conditions.
    if (q.addressable)
        for (const auto& item : s.document().annotations())
            if (s.document().selectedAnnotationIds().contains(item.id))
                q.selected.append(item);
    q.edited = s.quickPropertiesSelectionTargets();
    q.tool = s.quickPropertiesTool();
    return q;
}

} // namespace

bool AnnotateState::quickPropertiesSupportsStrokeColor() const {
    const auto q = contextOf(*this);
    // Once something is selected the tool is ignored, even if no target accepts a stroke colour.
    // One supporting target is enough to offer the control. The tests below follow the same
    // pattern unless noted.
    if (q.hasSelection())
        return q.anyEdited([](const AnnotationType& t) { return t.supportsQuickStrokeColor(); });
    return q.tool && supportsQuickStrokeColor(*q.tool);
}

bool AnnotateState::quickPropertiesSupportsStrokeWidth() const {
    const auto q = contextOf(*this);
    if (q.hasSelection())
        return q.anyEdited([](const AnnotationType& t) { return t.supportsQuickStrokeWidth(); });
    return q.tool && supportsQuickStrokeWidth(*q.tool);
}

bool AnnotateState::quickPropertiesSupportsLineStyle() const {
    const auto q = contextOf(*this);
    if (q.hasSelection())
        return q.anyEdited([](const AnnotationType& t) { return t.supportsQuickLineStyle(); });
    // Without a selection the arrow tool needs one more condition: its active type must be
    // classic. Other tools that support line styles pass straight through the last test.
    if (!q.tool || !supportsQuickLineStyle(*q.tool))
        return false;
    return q.tool != AnnotationToolType::arrow || activeArrowType() == ArrowType::classic;
}

bool AnnotateState::quickPropertiesSupportsCornerRadius() const {
    const auto q = contextOf(*this);
    if (q.hasSelection())
        return q.anyEdited(supportsCornerRadius);
    return q.tool && supportsQuickCornerRadius(*q.tool);
}

bool AnnotateState::quickPropertiesSupportsTextFontSize() const {
    const auto q = contextOf(*this);
    // This test looks at the selected items, not the edited ones, and one text or watermark among
    // them is enough.
    if (q.hasSelection())
        return q.anySelected([](const AnnotationType& t) {
            return isKind(t, {Kind::text, Kind::watermark});
        });
    return q.tool == AnnotationToolType::text || q.tool == AnnotationToolType::watermark;
}

bool AnnotateState::quickPropertiesSupportsTextBackground() const {
    const auto q = contextOf(*this);
    if (q.hasSelection())
        return q.anySelected([](const AnnotationType& t) { return t.kind() == Kind::text; });
    return q.tool == AnnotationToolType::text;
}

bool AnnotateState::quickPropertiesSupportsArrowStyle() const {
    const auto q = contextOf(*this);
    if (q.hasSelection())
        return q.anySelected([](const AnnotationType& t) { return t.kind() == Kind::arrow; });
    return q.tool == AnnotationToolType::arrow;
}

// Builds on the arrow style test, then asks whether bending means anything: a straight arrow has
// no bend. One selected arrow of another style is enough; with no arrows selected the active style
// decides.
bool AnnotateState::quickPropertiesSupportsArrowBendDirection() const {
    if (!quickPropertiesSupportsArrowStyle())
        return false;
    const auto arrows = selectedArrowAnnotations();
    if (arrows.isEmpty())
        return activeArrowStyle() != ArrowStyle::straight;
    // The geometry is dereferenced directly, so selectedArrowAnnotations() must return arrows
    // alone.
    return std::any_of(arrows.begin(), arrows.end(), [](const AnnotationItem& a) {
        return arrowGeometryOf(a.type)->style() != ArrowStyle::straight;
    });
}

// Endpoints apply to classic arrows. The structure mirrors the bend test: selected arrows decide
// if there are any, otherwise the active arrow type does.
bool AnnotateState::quickPropertiesSupportsArrowEndpoints() const {
    if (!quickPropertiesSupportsArrowStyle())
        return false;
    const auto arrows = selectedArrowAnnotations();
    if (arrows.isEmpty())
        return activeArrowType() == ArrowType::classic;
    return std::any_of(arrows.begin(), arrows.end(), [](const AnnotationItem& a) {
        return arrowGeometryOf(a.type)->arrowType() == ArrowType::classic;
    });
}

bool AnnotateState::quickPropertiesSupportsBlurType() const {
    const auto q = contextOf(*this);
    // Compares the tool type, not the kind as the neighbouring tests do.
    if (q.hasSelection())
        return q.anySelected(
            [](const AnnotationType& t) { return t.toolType() == AnnotationToolType::blur; });
    return q.tool == AnnotationToolType::blur;
}

bool AnnotateState::quickPropertiesSupportsWatermark() const {
    const auto q = contextOf(*this);
    if (q.hasSelection())
        return q.anySelected([](const AnnotationType& t) { return t.kind() == Kind::watermark; });
    return q.tool == AnnotationToolType::watermark;
}

bool AnnotateState::quickPropertiesSupportsSpotlightOpacity() const {
    const auto q = contextOf(*this);
    if (q.hasSelection())
        return q.anyEdited([](const AnnotationType& t) { return t.kind() == Kind::spotlight; });
    return q.tool == AnnotationToolType::spotlight;
}

// Offered only as a setting for strokes still to be drawn: any selection hides it, even one made
// up of highlighter items.
bool AnnotateState::quickPropertiesSupportsHighlighterTextSnapping() const {
    const auto q = contextOf(*this);
    return !q.hasSelection() && q.tool == AnnotationToolType::highlighter;
}

bool AnnotateState::quickPropertiesShowsSelectionStyle() const {
    const auto q = contextOf(*this);
    // Every selected item must map to the selection tool, so one item with a tool of its own turns
    // this off. The list is known to be non-empty here; all_of would otherwise be true.
    if (q.hasSelection())
        return std::all_of(q.selected.begin(), q.selected.end(), [](const AnnotationItem& i) {
            return i.type.toolType() == AnnotationToolType::selection;
        });
    return q.addressable && m_toolStyle.selectedTool() == AnnotationToolType::selection;
}

// ---- Title and readouts ----

QString AnnotateState::quickPropertiesContextTitle() const {
    const bool addressable = m_viewport.editorMode() == EditorMode::annotate &&
                             m_toolStyle.selectedTool() != AnnotationToolType::crop;
    // The count is zero when the bar is not addressable. The title then falls to the last step,
    // where quickPropertiesTool() is empty as well, giving an empty string.
    const auto count = addressable ? m_document.selectedAnnotationsInOrder().size() : 0;
    if (count >= 2)
        return L10n::AnnotateContext::selected(QString::number(count));
    if (count == 1) {
        const auto tool =
            quickPropertiesCommonSelectedTool() ? quickPropertiesCommonSelectedTool() : quickPropertiesTool();
        // An item without a specific tool gets the generic word for an annotation, since the
        // selection tool's name would not describe it.
        const QString name = !tool || *tool == AnnotationToolType::selection ? L10n::AnnotateUI::annotation()
                                                                             : displayName(*tool);
        return L10n::AnnotateContext::selected(name);
    }
    // Nothing is selected here, so the title names the tool whose defaults the controls change.
    const auto tool = quickPropertiesTool();
    return tool ? L10n::AnnotateContext::defaults(displayName(*tool)) : QString();
}

// With several matching targets the first one's width is shown, even if the others differ. Without
// any, the value comes from the defaults of the tool being addressed.
double AnnotateState::quickStrokeWidthValue() const {
    const auto targets =
        quickSelectionTargets([](const AnnotationType& t) { return t.supportsQuickStrokeWidth(); });
    return targets.isEmpty() ? m_toolStyle.defaultAnnotationProperties(quickPropertiesTool()).strokeWidth
                             : targets.first().properties.strokeWidth;
}

// The tool whose meaning of width applies to all matching targets. Targets of different tools give
// nothing, and the readout, label and icon then treat the value as a plain stroke width.
std::optional<AnnotationToolType> AnnotateState::quickStrokeWidthSemanticTool() const {
    const auto targets =
        quickSelectionTargets([](const AnnotationType& t) { return t.supportsQuickStrokeWidth(); });
    if (targets.isEmpty())
        return quickPropertiesTool();
    const auto tool = targets.first().type.toolType();
    for (const auto& t : targets)
        if (t.type.toolType() != tool)
            return std::nullopt;
    return tool;
}

QString AnnotateState::quickStrokeWidthDisplayText() const {
    const double value = quickStrokeWidthValue();
    // Infinity and NaN give an empty text, because converting them to an integer further down
    // would be undefined.
    if (!std::isfinite(value))
        return {};
    const auto tool = quickStrokeWidthSemanticTool();
    // For blur and counter the width is a control value; show the size the renderer uses.
    double shown = value;
    if (tool == AnnotationToolType::blur)
        shown = AnnotationProperties::effectStrength(activeBlurType(), value);
    else if (tool == AnnotationToolType::counter)
        shown = AnnotationProperties::counterDiameter(value);
    // Rounded to the nearest whole number, so 2.6 is shown as 3. The stored value keeps its
    // fraction.
    return QString::number(static_cast<qint64>(std::round(shown)));
}

namespace {
// Shared by the label and the icon so that the two agree. An empty tool compares unequal to both
// values and therefore counts as a stroke.
bool widthIsControlValue(std::optional<AnnotationToolType> tool) {
    return tool == AnnotationToolType::blur || tool == AnnotationToolType::counter;
}
} // namespace

QString AnnotateState::quickStrokeWidthLabel() const {
    return widthIsControlValue(quickStrokeWidthSemanticTool()) ? L10n::Common::size()
                                                               : L10n::Common::stroke();
}

QString AnnotateState::quickStrokeWidthIcon() const {
    return widthIsControlValue(quickStrokeWidthSemanticTool())
               ? QStringLiteral("arrow.up.left.and.arrow.down.right")
               : QStringLiteral("line.diagonal");
}

// Follows the same rule as the width readout: first matching text, otherwise the defaults.
TextPresentation AnnotateState::quickTextPresentation() const {
    const auto texts = quickSelectionTargets([](const AnnotationType& t) { return t.kind() == Kind::text; });
    return texts.isEmpty() ? m_toolStyle.defaultAnnotationProperties(quickPropertiesTool()).textPresentation
                           : texts.first().properties.textPresentation;
}

void AnnotateState::setTextPresentation(TextPresentation presentation) {
    // A bubble with a transparent fill would have no visible body, so it becomes black. Any other
    // fill is kept, and presentations without a bubble leave the fill alone.
    const auto bubbled = [&](AnnotationProperties& p) {
        if (usesBubble(presentation) && p.fillColor == QColor(Qt::transparent))
            p.fillColor = QColor(Qt::black);
    };
    const auto texts = quickSelectionTargets([](const AnnotationType& t) { return t.kind() == Kind::text; });
    // With no text targeted, the change goes to the text tool's defaults, and only if that is the
    // tool addressed. No annotation changes, so this path takes no undo snapshot and does not mark
    // the document as changed.
    if (texts.isEmpty()) {
        if (quickPropertiesTool() != AnnotationToolType::text)
            return;
        AnnotationProperties p = m_toolStyle.defaultAnnotationProperties(AnnotationToolType::text);
        p.textPresentation = presentation;
        // A tail target is a position that belongs to one particular item, so the defaults must
        // not carry one over to new texts.
        p.calloutTailTarget.reset();
        bubbled(p);
        m_toolStyle.setToolProperties(AnnotationToolType::text, p);
        return;
    }
    // Taken once and before the first edit, so that undo restores all the texts in a single step.
    m_history.pushUndoSnapshot(currentSnapshot(), m_document.annotations().size());
    for (const auto& target : texts) {
        // The position is looked up by id on each pass, and an id no longer in the document is
        // skipped.
        const auto index = m_document.indexOf(target.id);
        if (index < 0)
            continue;
        // The list is read afresh on each pass and written back at its end, so every pass starts
        // from the edits of the one before.
        auto list = m_document.annotations();
        auto& item = list[index];
        item.properties.textPresentation = presentation;
        // Leaving the callout form drops the tail. Entering it keeps a tail the item already has
        // and otherwise derives one from its bounds and font size, so a callout always ends up
        // with a target.
        if (presentation != TextPresentation::callout)
            item.properties.calloutTailTarget.reset();
        else if (!item.properties.calloutTailTarget)
            item.properties.calloutTailTarget =
                TextBubbleGeometry::defaultTailTarget(item.bounds, item.properties.fontSize);
        bubbled(item.properties);
        m_document.setAnnotations(std::move(list));
    }
    m_document.setHasUnsavedChanges(true);
}

// ---- Bindings ----

template <typename T>
AnnotateQuickBinding<T> AnnotateState::quickPropertyBinding(
    T fallback, const std::function<bool(const AnnotationType&)>& matching, T AnnotationProperties::*field,
    std::function<PropertyEdit(const T&)> edit, std::function<void(AnnotateState&, const T&)> whenUnmatched) {
    // Common shape of most bindings below. Reading takes the field from the first matching target
    // or from the tool defaults. The callables are captured by value, because the binding can be
    // used long after this call has returned.
    return AnnotateQuickBinding<T>(
        this, std::move(fallback),
        [matching, field](const AnnotateState& s) {
            const auto targets = s.quickSelectionTargets(matching);
            return targets.isEmpty()
                       ? s.toolStyle().defaultAnnotationProperties(s.quickPropertiesTool()).*field
                       : targets.first().properties.*field;
        },
        [matching, edit, whenUnmatched](AnnotateState& s, const T& value) {
            // The selection is tried first, and whenUnmatched runs only if that update reports
            // false. One write therefore goes either to the items or to the defaults this callback
            // handles.
            if (!s.updateQuickSelectionProperties(edit(value), true, matching))
                whenUnmatched(s, value);
        });
}

AnnotateQuickBinding<QColor> AnnotateState::quickStrokeColorBinding() {
    const auto matching = [](const AnnotationType& t) { return t.supportsQuickStrokeColor(); };
    // Written out instead of using quickPropertyBinding, because a successful edit of the
    // selection also has to update the remembered colours.
    return AnnotateQuickBinding<QColor>(
        this, SystemColors::red(),
        [matching](const AnnotateState& s) {
            const auto targets = s.quickSelectionTargets(matching);
            return targets.isEmpty()
                       ? s.toolStyle().defaultAnnotationProperties(s.quickPropertiesTool()).strokeColor
                       : targets.first().properties.strokeColor;
        },
        [matching](AnnotateState& s, const QColor& colour) {
            // Targets and tool are read before the update, so the decisions below rest on the
            // state the user acted on.
            const auto targets = s.quickSelectionTargets(matching);
            const bool hadSpotlight =
                std::any_of(targets.begin(), targets.end(),
                            [](const AnnotationItem& i) { return i.type.kind() == Kind::spotlight; });
            const auto tool = s.quickPropertiesTool();
            if (s.updateQuickSelectionProperties({.strokeColor = colour}, true, matching)) {
                // The spotlight default is stored separately, because the shared colour may be
                // skipped below. With sync on, red reaches both; a transparent colour on a
                // spotlight reaches the spotlight default alone.
                if (hadSpotlight)
                    s.toolStyle().updateDefaultAnnotationProperties(AnnotationToolType::spotlight,
                                                                    {.strokeColor = colour});
                // A clear spotlight border must not become every tool's colour.
                if (s.toolStyle().isQuickPropertiesSyncEnabled() &&
                    !(hadSpotlight && AnnotateToolStyleState::isTransparentColor(colour)))
                    s.toolStyle().rememberSharedAnnotationColor(colour);
                return;
            }
            // No item took the colour, so it is remembered for the addressed tool. If there is no
            // such tool, the general stroke colour is set as well.
            s.toolStyle().rememberAnnotationPrimaryColor(colour, tool);
            if (!tool)
                s.toolStyle().setStrokeColor(colour);
        });
}

AnnotateQuickBinding<QColor> AnnotateState::quickFillColorBinding() {
    // The predicate rejects every item, so the value shown always comes from the defaults,
    // whatever is selected. Text backgrounds have their own binding for the same field.
    return quickPropertyBinding<QColor>(
        QColor(Qt::transparent), [](const AnnotationType&) { return false; },
        &AnnotationProperties::fillColor, [](const QColor& c) { return PropertyEdit{.fillColor = c}; },
        [](AnnotateState& s, const QColor& c) {
            // Writes to the addressed tool's defaults, or to the general fill colour when no tool
            // is addressed.
            if (const auto tool = s.quickPropertiesTool()) {
                s.toolStyle().updateDefaultAnnotationProperties(*tool, {.fillColor = c});
            } else {
                s.toolStyle().setFillColor(c);
            }
        });
}

AnnotateQuickBinding<QColor> AnnotateState::quickTextBackgroundBinding() {
    // Uses the same fillColor field as the fill binding, but matches text items and so can edit
    // the selection. With no text matched and no tool addressed, a write does nothing.
    return quickPropertyBinding<QColor>(
        QColor(Qt::transparent), [](const AnnotationType& t) { return t.kind() == Kind::text; },
        &AnnotationProperties::fillColor, [](const QColor& c) { return PropertyEdit{.fillColor = c}; },
        [](AnnotateState& s, const QColor& c) {
            if (const auto tool = s.quickPropertiesTool())
                s.toolStyle().updateDefaultAnnotationProperties(*tool, {.fillColor = c});
        });
}

AnnotateQuickBinding<double> AnnotateState::quickStrokeWidthBinding() {
    return quickPropertyBinding<double>(
        3, [](const AnnotationType& t) { return t.supportsQuickStrokeWidth(); },
        &AnnotationProperties::strokeWidth, [](const double& v) { return PropertyEdit{.strokeWidth = v}; },
        [](AnnotateState& s, const double& v) {
            // Passes the tool along, so the width is remembered for what the bar addresses, which
            // need not be the tool selected in the toolbar.
            s.toolStyle().rememberAnnotationStrokeWidth(v, s.quickPropertiesTool());
        });
}

AnnotateQuickBinding<double> AnnotateState::quickCornerRadiusBinding() {
    return quickPropertyBinding<double>(
        0,
        [](const AnnotationType& t) {
            // These kinds are listed here on their own, apart from the supportsCornerRadius test
            // that decides whether the control is offered. A change to one calls for a look at the
            // other.
            return isKind(t, {Kind::rectangle, Kind::filledRectangle, Kind::text, Kind::spotlight});
        },
        &AnnotationProperties::cornerRadius,
        [](const double& v) { return PropertyEdit{.cornerRadius = std::max(v, 0.0)}; },
        [](AnnotateState& s, const double& v) {
            s.toolStyle().rememberAnnotationCornerRadius(std::max(v, 0.0), s.quickPropertiesTool());
        });
}

AnnotateQuickBinding<double> AnnotateState::quickTextFontSizeBinding() {
    return quickPropertyBinding<double>(
        16,
        [](const AnnotationType& t) {
            return isKind(t, {Kind::text, Kind::watermark});
        },
        &AnnotationProperties::fontSize,
        [](const double& v) { return PropertyEdit{.fontSize = std::clamp(v, 12.0, 72.0)}; },
        [](AnnotateState& s, const double& v) {
            s.toolStyle().rememberAnnotationFontSize(std::clamp(v, 12.0, 72.0), s.quickPropertiesTool());
        });
}

AnnotateQuickBinding<double> AnnotateState::quickWatermarkOpacityBinding() {
    return quickPropertyBinding<double>(
        0.22, [](const AnnotationType& t) { return t.kind() == Kind::watermark; },
        &AnnotationProperties::opacity,
        [](const double& v) { return PropertyEdit{.opacity = AnnotationProperties::clampedOpacity(v)}; },
        [](AnnotateState& s, const double& v) {
            s.toolStyle().rememberWatermarkOpacity(AnnotationProperties::clampedOpacity(v));
        });
}

AnnotateQuickBinding<double> AnnotateState::quickWatermarkRotationBinding() {
    // Built like the opacity binding, with the rotation limit applied on both write paths. No tool
    // is passed to the fallback, since the value belongs to watermarks alone.
    return quickPropertyBinding<double>(
        -24, [](const AnnotationType& t) { return t.kind() == Kind::watermark; },
        &AnnotationProperties::rotationDegrees,
        [](const double& v) {
            return PropertyEdit{.rotationDegrees = AnnotationProperties::clampedRotationDegrees(v)};
        },
        [](AnnotateState& s, const double& v) {
            s.toolStyle().rememberWatermarkRotation(AnnotationProperties::clampedRotationDegrees(v));
        });
}

AnnotateQuickBinding<double> AnnotateState::quickSpotlightOpacityBinding() {
    return quickPropertyBinding<double>(
        0.5, [](const AnnotationType& t) { return t.kind() == Kind::spotlight; },
        &AnnotationProperties::spotlightOpacity,
        [](const double& v) { return PropertyEdit{.spotlightOpacity = v}; },
        [](AnnotateState& s, const double& v) {
            // The value is handed on as received, along with the addressed tool.
            s.toolStyle().rememberAnnotationSpotlightOpacity(v, s.quickPropertiesTool());
        });
}

AnnotateQuickBinding<LineDashStyle> AnnotateState::quickLineStyleBinding() {
    return quickPropertyBinding<LineDashStyle>(
        LineDashStyle::solid, [](const AnnotationType& t) { return t.supportsQuickLineStyle(); },
        &AnnotationProperties::lineStyle, [](const LineDashStyle& v) { return PropertyEdit{.lineStyle = v}; },
        [](AnnotateState& s, const LineDashStyle& v) {
            const auto tool = s.quickPropertiesTool();
            // With sync on, the style becomes the shared one whatever the tool. With sync off, it
            // is stored only for a tool that supports line styles, and otherwise the write has no
            // effect.
            if (s.toolStyle().isQuickPropertiesSyncEnabled())
                s.toolStyle().rememberSharedAnnotationLineStyle(v);
            else if (tool && supportsQuickLineStyle(*tool))
                s.toolStyle().updateDefaultAnnotationProperties(*tool, {.lineStyle = v});
        });
}

AnnotateQuickBinding<QString> AnnotateState::quickWatermarkTextBinding() {
    const auto matching = [](const AnnotationType& t) { return t.kind() == Kind::watermark; };
    // The text lives in the watermark's type payload and not in AnnotationProperties, so the
    // field-based helper cannot reach it. The payload is dereferenced directly, which holds
    // because the predicate admits watermarks alone.
    return AnnotateQuickBinding<QString>(
        this, QStringLiteral("Zelk Rovozizoro"),
        [matching](const AnnotateState& s) {
            const auto marks = s.quickSelectionTargets(matching);
            return marks.isEmpty() ? s.toolStyle().watermarkText()
                                   : marks.first().type.as<AnnotationType::Watermark>()->text;
        },
        [matching](AnnotateState& s, const QString& text) {
            const auto marks = s.quickSelectionTargets(matching);
            // Without a matching watermark the text becomes the default for the next one.
            // Otherwise all matching watermarks receive it in one call.
            if (marks.isEmpty()) {
                s.toolStyle().setWatermarkText(text);
                return;
            }
            s.updateWatermarkTexts(marks, text);
        });
}

namespace {

// `Owner`: the component state the getter comes from.
template <typename T, typename Owner>
AnnotateQuickBinding<T> passThrough(AnnotateState* state, T fallback, T (Owner::*get)() const,
                                    void (AnnotateState::*set)(T)) {
    // Wraps an existing getter and setter, which handle selection and defaults themselves. Owner
    // is deduced separately because a pointer to an inherited member has the base class's type; it
    // must be AnnotateState or one of its bases for the call on `s` to compile.
    return AnnotateQuickBinding<T>(
        state, fallback, [get](const AnnotateState& s) { return (s.*get)(); },
        [set](AnnotateState& s, const T& v) { (s.*set)(v); });
}

} // namespace

AnnotateQuickBinding<WatermarkStyle> AnnotateState::quickWatermarkStyleBinding() {
    return passThrough(this, WatermarkStyle::diagonal, &AnnotateState::activeWatermarkStyle,
                       &AnnotateState::setActiveWatermarkStyle);
}

AnnotateQuickBinding<ArrowStyle> AnnotateState::quickArrowStyleBinding() {
    // With no arrow selected, this value also decides whether the bend control is offered:
    // straight hides it.
    return passThrough(this, ArrowStyle::straight, &AnnotateState::activeArrowStyle,
                       &AnnotateState::setActiveArrowStyle);
}

AnnotateQuickBinding<ArrowType> AnnotateState::quickArrowTypeBinding() {
    // With no arrow selected, choosing classic is what brings up the endpoint controls, and the
    // line style control for the arrow tool.
    return passThrough(this, ArrowType::tapered, &AnnotateState::activeArrowType,
                       &AnnotateState::setActiveArrowType);
}

AnnotateQuickBinding<ArrowBendDirection> AnnotateState::quickArrowBendDirectionBinding() {
    return passThrough(this, ArrowBendDirection::primary, &AnnotateState::activeArrowBendDirection,
                       &AnnotateState::setActiveArrowBendDirection);
}

AnnotateQuickBinding<ArrowEndpointStyle> AnnotateState::quickArrowStartHeadBinding() {
    return passThrough(this, ArrowEndpointStyle::none, &AnnotateState::activeArrowStartHead,
                       &AnnotateState::setActiveArrowStartHead);
}

AnnotateQuickBinding<ArrowEndpointStyle> AnnotateState::quickArrowEndHeadBinding() {
    return passThrough(this, ArrowEndpointStyle::arrow, &AnnotateState::activeArrowEndHead,
                       &AnnotateState::setActiveArrowEndHead);
}

AnnotateQuickBinding<BlurType> AnnotateState::quickBlurTypeBinding() {
    // The active blur type also feeds the size readout, where the same stored width can give a
    // different number for another type.
    return passThrough(this, BlurType::pixelated, &AnnotateState::activeBlurType,
                       &AnnotateState::setActiveBlurType);
}

AnnotateQuickBinding<bool> AnnotateState::quickHighlighterTextSnappingBinding() {
    // The getter belongs to the crop state object, not to AnnotateState, so passThrough does not
    // fit. Writes still go through AnnotateState's own setter and not directly to the crop state.
    return AnnotateQuickBinding<bool>(
        this, true, [](const AnnotateState& s) { return s.crop().isHighlighterTextSnappingEnabled(); },
        [](AnnotateState& s, const bool& on) { s.setHighlighterTextSnappingEnabled(on); });
}
