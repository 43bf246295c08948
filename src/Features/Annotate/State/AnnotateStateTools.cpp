// Tools, the styles they remember and the style of a new annotation.
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Models/RGBAColor.h"
#include "Shared/Models/SystemColors.h"

#include <QJsonDocument>

#include <cmath>

// The signal goes out before onSelectedToolChanged runs, so a directly connected slot sees the new
// tool but still the stroke and fill values of the previous one.
void AnnotateState::setSelectedTool(AnnotationToolType tool) {
    const auto previous = m_selectedTool;
    m_selectedTool = tool;
    Q_EMIT selectedToolChanged();
    onSelectedToolChanged(previous);
}

void AnnotateState::onSelectedToolChanged(AnnotationToolType previous) {
    // Needs the previous tool, because the sidebar is restored only on leaving crop and not when
    // crop is selected again.
    if (previous == AnnotationToolType::crop && m_selectedTool != AnnotationToolType::crop)
        restoreSidebarAfterCropInteractionIfNeeded();
    syncActiveToolProperties();
    // In-place annotation has no text snapping.
    if (m_selectedTool == AnnotationToolType::highlighter && m_toolSurface == AnnotateToolSurface::editor)
        prepareTextLineProfileIfNeeded();
}

// An open text edit is committed before the selection and the editing id are cleared, since the
// commit works on that id. The selection tool keeps the current selection; other tools start with
// none. The optional callback runs last, when the new tool is in place.
void AnnotateState::activateTool(AnnotationToolType tool) {
    if (m_editingTextAnnotationId)
        commitTextEditing();
    if (tool != AnnotationToolType::selection) {
        setSelectedAnnotationIds({});
        setEditingTextAnnotationId(std::nullopt);
    }
    setSelectedTool(tool);
    if (onToolActivated)
        onToolActivated(tool);
}

// Stored settings are read again only on the way from the editor to inline capture; other changes
// just record the surface. The load must come first, as the signal and the sync that follow are
// about the loaded values.
void AnnotateState::setToolSurface(AnnotateToolSurface surface) {
    const auto previous = m_toolSurface;
    m_toolSurface = surface;
    if (previous == AnnotateToolSurface::editor && surface == AnnotateToolSurface::inlineCapture) {
        m_quorDrawSettings = AnnotateQuorDrawSettings::load(m_defaults);
        Q_EMIT quorDrawSettingsChanged();
        syncLegacyToolStateFromQuorSettings();
    }
}

// Overwrites only those fields for which a shared value is set, and leaves the rest of p as the
// caller prepared it. Without a tool the checks for tool support are skipped.
void AnnotateState::applySharedParameters(AnnotationProperties& p,
                                          std::optional<AnnotationToolType> tool) const {
    const auto& d = m_sharedParameterDefaults;
    using T = AnnotationToolType;
    if (d.strokeWidth && (!tool || supportsQuickStrokeWidth(*tool)))
        p.strokeWidth = *d.strokeWidth;
    // A spotlight takes its own shared radius, or 14, and never the general one. An empty tool
    // does not equal spotlight, so it falls through to the general radius.
    if (tool == T::spotlight)
        p.cornerRadius = d.spotlightCornerRadius.value_or(14);
    else if (d.cornerRadius && (!tool || supportsQuickCornerRadius(*tool)))
        p.cornerRadius = *d.cornerRadius;
    if (d.fontSize && (!tool || tool == T::text || tool == T::watermark))
        p.fontSize = *d.fontSize;
    if (!tool || tool == T::watermark) {
        if (d.watermarkOpacity)
            p.opacity = *d.watermarkOpacity;
        if (d.watermarkRotationDegrees)
            p.rotationDegrees = *d.watermarkRotationDegrees;
    }
    // The style is stored in raw form; a value that fromRaw does not know leaves p's line style
    // unchanged.
    if (d.lineStyle && (!tool || supportsQuickLineStyle(*tool)))
        if (auto style = fromRaw<LineDashStyle>(*d.lineStyle))
            p.lineStyle = *style;
}

// Built-in starting values of a tool, with the shared parameters laid on top. A watermark starts
// at font size 36, for instance, but a shared font size of 48 replaces that.
AnnotationProperties AnnotateState::baseAnnotationProperties(AnnotationToolType tool) const {
    AnnotationProperties p;
    p.fillColor = QColor(Qt::transparent);
    switch (tool) {
    case AnnotationToolType::spotlight:
        p.strokeColor = QColor(Qt::transparent);
        p.cornerRadius = 14;
        p.spotlightOpacity = m_spotlightOpacity;
        break;
    case AnnotationToolType::watermark:
        p.strokeColor = m_sharedAnnotationColor.value_or(QColor(Qt::white));
        p.fontSize = 36;
        p.opacity = 0.22;
        p.rotationDegrees = -24;
        p.watermarkStyle = WatermarkStyle::diagonal;
        break;
    default:
        p.strokeColor = m_sharedAnnotationColor.value_or(SystemColors::red());
        p.strokeWidth = tool == AnnotationToolType::blur ? 1 : 3;
        break;
    }
    // Has to follow the switch, or the built-in numbers would overwrite the shared values.
    applySharedParameters(p, tool);
    if (tool == AnnotationToolType::filledRectangle)
        p.fillColor = p.strokeColor;
    return p;
}

// Without a tool the result is plain defaults plus shared values. With one, properties remembered
// for the tool replace the base entirely, so the shared parameters are not applied to them here.
// Synchronized quick properties come last and so win over both.
AnnotationProperties
AnnotateState::defaultAnnotationProperties(std::optional<AnnotationToolType> tool) const {
    if (!tool) {
        AnnotationProperties p;
        p.strokeColor = m_sharedAnnotationColor.value_or(SystemColors::red());
        applySharedParameters(p, std::nullopt);
        return p;
    }
    const auto it = m_annotationToolProperties.constFind(*tool);
    AnnotationProperties p = it != m_annotationToolProperties.cend() ? *it : baseAnnotationProperties(*tool);
    if (isQuickPropertiesSyncEnabled())
        applySynchronizedQuickProperties(p, *tool);
    return p;
}

// Copies the properties into the single fields that hold the current drawing style. Corner radius
// and spotlight opacity are copied only for tools they belong to, so that switching to another
// tool does not overwrite them.
void AnnotateState::applyToolPropertiesToLegacyState(const AnnotationProperties& p, AnnotationToolType tool) {
    m_strokeColor = p.strokeColor;
    m_fillColor = p.fillColor;
    m_strokeWidth = p.strokeWidth;
    if (supportsQuickCornerRadius(tool))
        m_rectangleCornerRadius = p.cornerRadius;
    if (tool == AnnotationToolType::spotlight)
        m_spotlightOpacity = p.spotlightOpacity;
    Q_EMIT toolPropertiesChanged();
}

// A tool without a quick properties bar leaves the fields at the previous tool's values and sends
// no signal.
void AnnotateState::syncActiveToolProperties() {
    if (!supportsQuickPropertiesBar(m_selectedTool))
        return;
    applyToolPropertiesToLegacyState(defaultAnnotationProperties(m_selectedTool), m_selectedTool);
}

// The size follows the content only until a font size is shared or text properties are remembered;
// either one then takes precedence.
bool AnnotateState::shouldUseRecommendedTextFontSize() const {
    return !m_sharedParameterDefaults.fontSize &&
           !m_annotationToolProperties.contains(AnnotationToolType::text);
}

// About 2.6% of the shorter side, rounded to an even number and held between 16 and 36. For 1000
// by 800, 800 * 0.013 is 10.4, which rounds to 10 and gives 20. A shorter side of 2000 would give
// 52 and is cut to 36.
double AnnotateState::recommendedTextFontSize(const QSizeF& content) {
    const double s = std::max(std::min(content.width(), content.height()), 1.0);
    // std::round rounds halves away from zero.
    return std::clamp(2 * std::round(s * 0.026 * 0.5), 16.0, 36.0);
}

// Inline capture ignores the editor's remembered tool properties and lets its own draw settings
// work on a simple base. The editor starts from the tool defaults and then adjusts the text size
// and the fill.
AnnotationProperties AnnotateState::annotationCreationProperties(AnnotationToolType tool) const {
    if (m_toolSurface == AnnotateToolSurface::inlineCapture) {
        AnnotationProperties base;
        if (tool == AnnotationToolType::watermark) {
            base = baseAnnotationProperties(tool);
        } else {
            base.strokeColor = SystemColors::red();
            base.fillColor = QColor(Qt::transparent);
        }
        return m_quorDrawSettings.creationProperties(tool, base);
    }
    AnnotationProperties p = defaultAnnotationProperties(tool);
    if (tool == AnnotationToolType::text && shouldUseRecommendedTextFontSize())
        p.fontSize = recommendedTextFontSize(effectiveContentBounds().size());
    // Remembered properties bypass baseAnnotationProperties, where fill and stroke are first tied
    // together, so the tie is made again here.
    if (tool == AnnotationToolType::filledRectangle)
        p.fillColor = p.strokeColor;
    return p;
}

// Writes the whole map under one key, the same one that loadAnnotationToolProperties reads.
void AnnotateState::persistAnnotationToolProperties() {
    m_defaults.set(AnnotateToolDefaultsKeys::toolParameterDefaults,
                   AnnotateToolPropertiesCoding::encodeMap(m_annotationToolProperties));
}

// Missing or unreadable data leaves both colors as they are. A decoded color becomes the shared
// default and also the current stroke color.
void AnnotateState::loadSharedAnnotationColor() {
    const auto doc = QJsonDocument::fromJson(m_defaults.data(AnnotateToolDefaultsKeys::primaryColor));
    if (!doc.isObject())
        return;
    const auto rgba = RGBAColor::fromJson(doc.object());
    if (!rgba)
        return;
    m_sharedAnnotationColor = rgba->color();
    m_strokeColor = rgba->color();
}

void AnnotateState::loadSharedAnnotationParameterDefaults() {
    const auto doc = QJsonDocument::fromJson(m_defaults.data(AnnotateToolDefaultsKeys::parameterDefaults));
    if (!doc.isObject())
        return;
    const auto decoded = SharedAnnotationParameterDefaults::fromJson(doc.object());
    if (!decoded)
        return;
    // Sanitized before anything reads it, so the arrow fields below are filled from the cleaned
    // values.
    m_sharedParameterDefaults = decoded->sanitized();
    const auto& d = m_sharedParameterDefaults;
    // Turns a raw value into whichever enum the target field has. An absent or unknown value
    // leaves that field at its current setting.
    const auto apply = [](const std::optional<QString>& raw, auto& field) {
        using E = std::remove_reference_t<decltype(field)>;
        if (raw)
            if (auto value = fromRaw<E>(*raw))
                field = *value;
    };
    apply(d.arrowStyle, m_arrowStyle);
    apply(d.arrowType, m_arrowType);
    apply(d.arrowBendDirection, m_arrowBendDirection);
    apply(d.arrowStartHead, m_arrowStartHead);
    apply(d.arrowEndHead, m_arrowEndHead);
}

// The decoded map replaces the current one only after each entry has been sanitized for its own
// tool, which is the map's key. If decoding fails the current map stays.
void AnnotateState::loadAnnotationToolProperties() {
    if (auto map = AnnotateToolPropertiesCoding::decodeMap(
            m_defaults.data(AnnotateToolDefaultsKeys::toolParameterDefaults))) {
        for (auto it = map->begin(); it != map->end(); ++it)
            *it = sanitizedAnnotationProperties(*it, it.key());
        m_annotationToolProperties = std::move(*map);
    }
}
