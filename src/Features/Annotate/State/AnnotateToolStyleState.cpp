// The tools, the styles they remember per tool and across tools, and the style of a new
// annotation. With quick-properties sync on, a value set for one tool reaches every tool with
// that control.
#include "Features/Annotate/State/AnnotateToolStyleState.h"

#include "Features/Annotate/Models/AnnotateQuickPropertiesSyncPreference.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Models/RGBAColor.h"
#include "Shared/Models/SystemColors.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {

// The same 12…72 range as in SharedAnnotationParameterDefaults::sanitized; keep the two equal, or
// a size accepted here changes on the next load.
double clampedFontSize(double v) {
    return std::clamp(v, 12.0, 72.0);
}
double clampedCornerRadius(double v) {
    return std::max(v, 0.0);
}

} // namespace

// Takes its collaborators and reads no stored style; those come in with loadStoredDefaults.
AnnotateToolStyleState::AnnotateToolStyleState(UserDefaults& defaults, Callbacks callbacks, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_callbacks(std::move(callbacks)) {}

// The new tool is in place before the signal and the callback run, and the callback gets the
// previous one. Selecting the current tool again announces it as well.
void AnnotateToolStyleState::setSelectedTool(AnnotationToolType tool) {
    const auto previous = m_selectedTool;
    m_selectedTool = tool;
    logDebug(DiagnosticLogCategory::annotate, QStringLiteral("Tool selected: ") + toRaw(tool));
    Q_EMIT selectedToolChanged();
    m_callbacks.toolSelected(previous);
}

void AnnotateToolStyleState::setToolSurface(AnnotateToolSurface surface) {
    const auto previous = m_toolSurface;
    m_toolSurface = surface;
    // The draw settings are read from the store when the surface goes from the editor to inline
    // capture. Setting inline capture again leaves the settings in memory untouched, so edits not
    // yet saved are kept.
    if (previous == AnnotateToolSurface::editor && surface == AnnotateToolSurface::inlineCapture) {
        m_quorDrawSettings = AnnotateQuorDrawSettings::load(m_defaults);
        Q_EMIT quorDrawSettingsChanged();
        syncLegacyToolStateFromQuorSettings();
    }
}

// The mutation works on a copy, which replaces the settings if it differs after sanitizing.
// Changes made with persist off are remembered as unsaved, and a later call with persist on writes
// them even when its mutation is empty or changes nothing. Two edits without persist followed by
// one empty call with it thus cost a single save.
void AnnotateToolStyleState::updateQuorDrawSettings(
    bool persist, const std::function<void(AnnotateQuorDrawSettings&)>& mutation) {
    AnnotateQuorDrawSettings next = m_quorDrawSettings;
    if (mutation)
        mutation(next);
    // Sanitizing comes before the comparison, so an out-of-range edit that is forced back to the
    // current value counts as no change and sends no signal.
    next = next.sanitized();
    if (!(next == m_quorDrawSettings)) {
        m_quorDrawSettings = next;
        m_hasUnsavedQuorDrawSettings = true;
        Q_EMIT quorDrawSettingsChanged();
        syncLegacyToolStateFromQuorSettings();
    }
    if (persist && m_hasUnsavedQuorDrawSettings) {
        m_quorDrawSettings.save(m_defaults);
        m_hasUnsavedQuorDrawSettings = false;
    }
}

// Copies the mosaic effect and the watermark text into the members that hold them outside the draw
// settings. Both are compared first, so at most one notification goes out, and none when nothing
// differs.
void AnnotateToolStyleState::syncLegacyToolStateFromQuorSettings() {
    bool changed = false;
    if (m_blurType != m_quorDrawSettings.mosaicEffect) {
        m_blurType = m_quorDrawSettings.mosaicEffect;
        changed = true;
    }
    if (m_watermarkText != m_quorDrawSettings.watermarkText) {
        m_watermarkText = m_quorDrawSettings.watermarkText;
        changed = true;
    }
    if (changed)
        toolPropertiesWritten();
}

// The point mode counts on the inline capture surface alone; in the editor the setting has no
// effect here.
bool AnnotateToolStyleState::usesMosaicBrush() const {
    return m_toolSurface == AnnotateToolSurface::inlineCapture &&
           m_quorDrawSettings.mosaicMode == AnnotateQuorMosaicMode::point;
}

bool AnnotateToolStyleState::drawsHighlightShapes() const {
    return m_toolSurface == AnnotateToolSurface::inlineCapture;
}

// Lays the shared values over p, each one where the tool has that control. Without a tool every
// shared value applies except the spotlight radius. Absent shared values leave p as it is, apart
// from the spotlight radius below.
void AnnotateToolStyleState::applySharedParameters(AnnotationProperties& p,
                                                   std::optional<AnnotationToolType> tool) const {
    const auto& d = m_sharedParameterDefaults;
    using T = AnnotationToolType;
    if (d.strokeWidth && (!tool || supportsQuickStrokeWidth(*tool)))
        p.strokeWidth = *d.strokeWidth;
    // A spotlight has its own shared radius and falls back to 14, so the general corner radius
    // does not reach it. An absent tool compares unequal to spotlight and goes on to the next
    // branch.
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
    // A stored name that matches no line style is ignored and p keeps its own.
    if (d.lineStyle && (!tool || supportsQuickLineStyle(*tool)))
        if (auto style = fromRaw<LineDashStyle>(*d.lineStyle))
            p.lineStyle = *style;
}

// The style of a tool before anything remembered for it is considered: built-in values first,
// shared ones over them. A watermark starts at font size 36, for example, and gets 50 if that is
// the shared size.
AnnotationProperties AnnotateToolStyleState::baseAnnotationProperties(AnnotationToolType tool) const {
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
    applySharedParameters(p, tool);
    // Runs last because the fill has to copy the final border colour.
    if (tool == AnnotationToolType::filledRectangle)
        p.fillColor = p.strokeColor;
    return p;
}

// The effective style of a tool: the remembered one if there is one, else the base style. With
// sync on, the synchronised controls are then taken from the base style again. The result is a
// copy; the remembered style itself does not change.
AnnotationProperties
AnnotateToolStyleState::defaultAnnotationProperties(std::optional<AnnotationToolType> tool) const {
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

// Copies a style into the single current values. The corner radius and the spotlight opacity are
// written just for tools that use them, so another tool's style does not overwrite the last
// meaningful value.
void AnnotateToolStyleState::applyToolPropertiesToLegacyState(const AnnotationProperties& p,
                                                              AnnotationToolType tool) {
    m_strokeColor = p.strokeColor;
    m_fillColor = p.fillColor;
    m_strokeWidth = p.strokeWidth;
    if (supportsQuickCornerRadius(tool))
        m_rectangleCornerRadius = p.cornerRadius;
    if (tool == AnnotationToolType::spotlight)
        m_spotlightOpacity = p.spotlightOpacity;
    toolPropertiesWritten();
}

// A tool without a quick properties bar leaves the current values as the previous tool set them.
void AnnotateToolStyleState::syncActiveToolProperties() {
    if (!supportsQuickPropertiesBar(m_selectedTool))
        return;
    applyToolPropertiesToLegacyState(defaultAnnotationProperties(m_selectedTool), m_selectedTool);
}

// Holds until a shared font size or any remembered text style exists. An edit of another text
// property ends it too, because it stores a complete style including a font size.
bool AnnotateToolStyleState::shouldUseRecommendedTextFontSize() const {
    return !m_sharedParameterDefaults.fontSize &&
           !m_annotationToolProperties.contains(AnnotationToolType::text);
}

// 2.6 percent of the shorter side, rounded to an even number and held in 16…36. For 1000 x 800
// that is 800 * 0.026 * 0.5 = 10.4, rounded to 10 and doubled to 20. A shorter side of 400 gives
// 10 and is raised to 16; one of 3000 gives 78 and is lowered to 36.
double AnnotateToolStyleState::recommendedTextFontSize(const QSizeF& content) {
    const double s = std::max(std::min(content.width(), content.height()), 1.0);
    // std::round rounds halves away from zero.
    return std::clamp(2 * std::round(s * 0.026 * 0.5), 16.0, 36.0);
}

AnnotationProperties AnnotateToolStyleState::annotationCreationProperties(AnnotationToolType tool) const {
    // Inline capture takes its style from the draw settings and ignores the styles remembered per
    // tool. Only a watermark starts from the base style, which includes the shared values; other
    // tools start from red with a clear fill.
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
    // Computed for each new text from the current content size and not stored, so it follows the
    // image until a font size is remembered.
    if (tool == AnnotationToolType::text && shouldUseRecommendedTextFontSize())
        p.fontSize = recommendedTextFontSize(m_callbacks.textContentSize());
    // setToolProperties stores a style as given, so its fill may differ from its border; a new
    // filled rectangle has to have both alike.
    if (tool == AnnotationToolType::filledRectangle)
        p.fillColor = p.strokeColor;
    return p;
}

// Writes the complete map each time; a style that encodeMap leaves out is therefore missing from
// the store afterwards.
void AnnotateToolStyleState::persistAnnotationToolProperties() {
    m_defaults.set(AnnotateToolDefaultsKeys::toolParameterDefaults,
                   AnnotateToolPropertiesCoding::encodeMap(m_annotationToolProperties));
}

// Missing or unreadable data leaves both colours untouched, so the caller must have set a starting
// stroke colour before.
void AnnotateToolStyleState::loadSharedAnnotationColor() {
    const auto doc = QJsonDocument::fromJson(m_defaults.data(AnnotateToolDefaultsKeys::primaryColor));
    if (!doc.isObject())
        return;
    const auto rgba = RGBAColor::fromJson(doc.object());
    if (!rgba)
        return;
    m_sharedAnnotationColor = rgba->color();
    m_strokeColor = rgba->color();
}

// One mistyped member discards the whole stored object and leaves the current defaults in place.
// Sanitizing drops the stored line style, so it does not come back after a restart.
void AnnotateToolStyleState::loadSharedAnnotationParameterDefaults() {
    const auto doc = QJsonDocument::fromJson(m_defaults.data(AnnotateToolDefaultsKeys::parameterDefaults));
    if (!doc.isObject())
        return;
    const auto decoded = SharedAnnotationParameterDefaults::fromJson(doc.object());
    if (!decoded)
        return;
    m_sharedParameterDefaults = decoded->sanitized();
    const auto& d = m_sharedParameterDefaults;
    const auto apply = [](const std::optional<QString>& raw, auto& field) {
        using E = std::remove_reference_t<decltype(field)>;
        // An unknown name leaves the arrow field at its present value. The name itself stays in
        // the shared defaults until a setter replaces it.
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

void AnnotateToolStyleState::loadAnnotationToolProperties() {
    // Decoding checks types but not ranges, so each style is sanitized before use. If the data
    // does not decode, the styles already in memory stay.
    if (auto map = AnnotateToolPropertiesCoding::decodeMap(
            m_defaults.data(AnnotateToolDefaultsKeys::toolParameterDefaults))) {
        for (auto it = map->begin(); it != map->end(); ++it)
            *it = sanitizedAnnotationProperties(*it, it.key());
        m_annotationToolProperties = std::move(*map);
    }
}

// The preference is asked on every call and not cached here, so a switch takes effect without
// reloading the styles.
bool AnnotateToolStyleState::isQuickPropertiesSyncEnabled() const {
    return AnnotateQuickPropertiesSyncPreference::isEnabled(m_defaults);
}

// The tolerance covers rounding in the alpha value: the smallest visible 8-bit alpha, 1/255 or
// about 0.004, still counts as visible. A colour without an RGBA form is transparent only if it
// equals Qt::transparent.
bool AnnotateToolStyleState::isTransparentColor(const QColor& color) {
    if (const auto rgba = RGBAColor::from(color))
        return std::clamp(rgba->color().alphaF(), 0.0f, 1.0f) <= 0.001f;
    return color == QColor(Qt::transparent);
}

// Every numeric control is brought into its range, and a filled rectangle gets the border colour
// as fill. An edit that sets just the fill of that tool must therefore set the border too.
AnnotationProperties AnnotateToolStyleState::sanitizedAnnotationProperties(AnnotationProperties p,
                                                                           AnnotationToolType tool) {
    p.strokeWidth = AnnotationProperties::clampedControlValue(p.strokeWidth);
    p.cornerRadius = clampedCornerRadius(p.cornerRadius);
    p.fontSize = clampedFontSize(p.fontSize);
    p.opacity = AnnotationProperties::clampedOpacity(p.opacity);
    p.rotationDegrees = AnnotationProperties::clampedRotationDegrees(p.rotationDegrees);
    p.spotlightOpacity = AnnotationProperties::clampedSpotlightOpacity(p.spotlightOpacity);
    if (tool == AnnotationToolType::filledRectangle)
        p.fillColor = p.strokeColor;
    return p;
}

// Replaces the synchronised controls of p by those of the base style, even where no shared value
// exists. A remembered stroke width of 7 without a shared one then reads as the built-in 3, or 1
// for blur. The remembered 7 stays in the map and shows again with sync off, unless an edit has
// stored the synchronised style over it.
void AnnotateToolStyleState::applySynchronizedQuickProperties(AnnotationProperties& p,
                                                              AnnotationToolType tool) const {
    using T = AnnotationToolType;
    const AnnotationProperties base = baseAnnotationProperties(tool);
    // The base border of a spotlight is transparent, so copying it would wipe out a border colour
    // the user has chosen.
    if (supportsQuickStrokeColor(tool) && tool != T::spotlight) {
        p.strokeColor = base.strokeColor;
        if (tool == T::filledRectangle)
            p.fillColor = base.strokeColor;
    }
    if (supportsQuickStrokeWidth(tool))
        p.strokeWidth = base.strokeWidth;
    if (supportsQuickCornerRadius(tool))
        p.cornerRadius = base.cornerRadius;
    if (supportsQuickLineStyle(tool))
        p.lineStyle = base.lineStyle;
    if (tool == T::text || tool == T::watermark)
        p.fontSize = base.fontSize;
    if (tool == T::watermark) {
        // Opacity and rotation are replaced only if a shared value exists; otherwise the
        // remembered watermark keeps its own, unlike the font size above.
        if (m_sharedParameterDefaults.watermarkOpacity)
            p.opacity = base.opacity;
        if (m_sharedParameterDefaults.watermarkRotationDegrees)
            p.rotationDegrees = base.rotationDegrees;
    }
}

// Applies the members present in the edit to the effective style, then stores and persists the
// result as the tool's remembered style. With sync on, the synchronised values become part of what
// is stored. A later read takes those controls from the shared values again, so a synchronised
// edit must also change the shared value, or it will not show.
void AnnotateToolStyleState::updateDefaultAnnotationProperties(AnnotationToolType tool,
                                                               const PropertyEdit& e) {
    AnnotationProperties p = defaultAnnotationProperties(tool);
    if (e.strokeWidth)
        p.strokeWidth = AnnotationProperties::clampedControlValue(*e.strokeWidth);
    if (e.cornerRadius)
        p.cornerRadius = clampedCornerRadius(*e.cornerRadius);
    if (e.fontSize)
        p.fontSize = clampedFontSize(*e.fontSize);
    if (e.opacity)
        p.opacity = AnnotationProperties::clampedOpacity(*e.opacity);
    if (e.rotationDegrees)
        p.rotationDegrees = AnnotationProperties::clampedRotationDegrees(*e.rotationDegrees);
    if (e.spotlightOpacity)
        p.spotlightOpacity = AnnotationProperties::clampedSpotlightOpacity(*e.spotlightOpacity);
    if (e.watermarkStyle)
        p.watermarkStyle = *e.watermarkStyle;
    if (e.lineStyle)
        p.lineStyle = *e.lineStyle;
    if (tool == AnnotationToolType::filledRectangle) {
        // Either colour sets both border and fill; if the edit carries both, the border colour
        // wins.
        if (const auto colour = e.strokeColor ? e.strokeColor : e.fillColor)
            p.strokeColor = p.fillColor = *colour;
    } else {
        if (e.strokeColor)
            p.strokeColor = *e.strokeColor;
        if (e.fillColor)
            p.fillColor = *e.fillColor;
    }
    p = sanitizedAnnotationProperties(p, tool);
    m_annotationToolProperties.insert(tool, p);
    toolPropertiesWritten();
    persistAnnotationToolProperties();
    // The current values belong to the selected tool, so an edit of another tool must not touch
    // them.
    if (tool == m_selectedTool)
        applyToolPropertiesToLegacyState(p, tool);
}

void AnnotateToolStyleState::persistSharedAnnotationParameterDefaults() {
    m_defaults.set(AnnotateToolDefaultsKeys::parameterDefaults,
                   QJsonDocument(m_sharedParameterDefaults.toJson()).toJson(QJsonDocument::Compact));
}

// A colour without an RGBA form is ignored entirely, since it could not be stored. The shared
// colour is set before the tools are updated, because with sync on their effective style reads it.
void AnnotateToolStyleState::rememberSharedAnnotationColor(const QColor& color) {
    const auto rgba = RGBAColor::from(color);
    if (!rgba)
        return;
    m_sharedAnnotationColor = color;
    m_defaults.set(AnnotateToolDefaultsKeys::primaryColor,
                   QJsonDocument(rgba->toJson()).toJson(QJsonDocument::Compact));
    applySharedAnnotationColorToToolDefaults(color);
}

void AnnotateToolStyleState::applySharedAnnotationColorToToolDefaults(const QColor& color) {
    for (const auto tool : EnumCases<AnnotationToolType>::all) {
        if (!supportsQuickStrokeColor(tool))
            continue;
        // A spotlight keeps its clear border until the user has given it a visible one.
        if (tool == AnnotationToolType::spotlight) {
            // No remembered style counts the same as a transparent border: either way the
            // spotlight is skipped.
            const auto it = m_annotationToolProperties.constFind(tool);
            if (it == m_annotationToolProperties.cend() || isTransparentColor(it->strokeColor))
                continue;
        }
        // Starting from the effective style gives a tool without a remembered style a complete
        // one, not just a colour.
        AnnotationProperties p = defaultAnnotationProperties(tool);
        p.strokeColor = color;
        if (tool == AnnotationToolType::filledRectangle)
            p.fillColor = color;
        m_annotationToolProperties.insert(tool, p);
    }
    // Stored once after the loop, so a colour change costs one write for all tools.
    persistAnnotationToolProperties();
    if (supportsQuickPropertiesBar(m_selectedTool)) {
        applyToolPropertiesToLegacyState(defaultAnnotationProperties(m_selectedTool), m_selectedTool);
    } else {
        // The selected tool has no bar and thus no style to copy from, so the stroke colour alone
        // follows.
        m_strokeColor = color;
        toolPropertiesWritten();
    }
}

// With sync on, a colour goes to every tool with a border colour. With sync off it goes to the
// given tool, or just to the current stroke colour when there is no tool or the tool has no such
// control; that last case is not stored.
void AnnotateToolStyleState::rememberAnnotationPrimaryColor(const QColor& color,
                                                            std::optional<AnnotationToolType> tool) {
    if (isQuickPropertiesSyncEnabled()) {
        // A spotlight keeps a transparent colour to itself; passing it on would make the other
        // tools draw with an invisible border. A visible colour is shared as usual.
        if (tool == AnnotationToolType::spotlight) {
            updateDefaultAnnotationProperties(*tool, {.strokeColor = color});
            if (!isTransparentColor(color))
                rememberSharedAnnotationColor(color);
        } else {
            rememberSharedAnnotationColor(color);
        }
    } else if (tool && supportsQuickStrokeColor(*tool)) {
        updateDefaultAnnotationProperties(*tool, {.strokeColor = color});
    } else {
        m_strokeColor = color;
        toolPropertiesWritten();
    }
}

// Takes the same three routes as the colour: all tools with sync on, the given tool with sync off,
// else the current value without storing it.
void AnnotateToolStyleState::rememberAnnotationStrokeWidth(double width,
                                                           std::optional<AnnotationToolType> tool) {
    width = AnnotationProperties::clampedControlValue(width);
    if (isQuickPropertiesSyncEnabled()) {
        rememberSharedAnnotationStrokeWidth(width);
    } else if (tool && supportsQuickStrokeWidth(*tool)) {
        updateDefaultAnnotationProperties(*tool, {.strokeWidth = width});
    } else {
        m_strokeWidth = width;
        toolPropertiesWritten();
    }
}

void AnnotateToolStyleState::rememberAnnotationCornerRadius(double radius,
                                                            std::optional<AnnotationToolType> tool) {
    radius = clampedCornerRadius(radius);
    if (isQuickPropertiesSyncEnabled()) {
        if (tool == AnnotationToolType::spotlight) {
            // The spotlight radius is shared separately from the radius of the other tools.
            // Updating the remembered style alone would not be enough, because with sync on the
            // base style supplies the radius.
            rememberSharedSpotlightCornerRadius(radius);
            updateDefaultAnnotationProperties(*tool, {.cornerRadius = radius});
        } else {
            rememberSharedAnnotationCornerRadius(radius);
        }
    } else if (tool && supportsQuickCornerRadius(*tool)) {
        updateDefaultAnnotationProperties(*tool, {.cornerRadius = radius});
    } else {
        m_rectangleCornerRadius = radius;
        toolPropertiesWritten();
    }
}

void AnnotateToolStyleState::rememberAnnotationLineStyle(LineDashStyle style,
                                                         std::optional<AnnotationToolType> tool) {
    // With sync off and no tool that supports line styles, nothing changes: no separate current
    // line style is kept here.
    if (isQuickPropertiesSyncEnabled())
        rememberSharedAnnotationLineStyle(style);
    else if (tool && supportsQuickLineStyle(*tool))
        updateDefaultAnnotationProperties(*tool, {.lineStyle = style});
}

void AnnotateToolStyleState::rememberAnnotationFontSize(double size, std::optional<AnnotationToolType> tool) {
    size = clampedFontSize(size);
    // An absent tool equals neither text nor watermark, so the tool is dereferenced only when it
    // is set. Other tools have no font size to remember, and with sync off their call does
    // nothing.
    if (isQuickPropertiesSyncEnabled())
        rememberSharedAnnotationFontSize(size);
    else if (tool == AnnotationToolType::text || tool == AnnotationToolType::watermark)
        updateDefaultAnnotationProperties(*tool, {.fontSize = size});
}

// The watermark style is updated with sync on or off. The shared value comes first, because once
// it exists it overrides the remembered opacity whenever sync is on.
void AnnotateToolStyleState::rememberWatermarkOpacity(double opacity) {
    opacity = AnnotationProperties::clampedOpacity(opacity);
    if (isQuickPropertiesSyncEnabled())
        rememberSharedWatermarkOpacity(opacity);
    updateDefaultAnnotationProperties(AnnotationToolType::watermark, {.opacity = opacity});
}

// Works like the opacity: shared with sync on, and stored in the watermark style in both cases.
void AnnotateToolStyleState::rememberWatermarkRotation(double degrees) {
    degrees = AnnotationProperties::clampedRotationDegrees(degrees);
    if (isQuickPropertiesSyncEnabled())
        rememberSharedWatermarkRotation(degrees);
    updateDefaultAnnotationProperties(AnnotationToolType::watermark, {.rotationDegrees = degrees});
}

// There is no shared default for this opacity. The member is written even without a spotlight
// tool, because the base style of a spotlight reads it.
void AnnotateToolStyleState::rememberAnnotationSpotlightOpacity(double opacity,
                                                                std::optional<AnnotationToolType> tool) {
    opacity = AnnotationProperties::clampedSpotlightOpacity(opacity);
    m_spotlightOpacity = opacity;
    toolPropertiesWritten();
    if (tool == AnnotationToolType::spotlight)
        updateDefaultAnnotationProperties(*tool, {.spotlightOpacity = opacity});
}

// The shared value is set before the loop, since every update starts from an effective style that
// reads it. Each update also persists the whole style map, so one change writes the store once per
// tool.
void AnnotateToolStyleState::rememberSharedAnnotationStrokeWidth(double width) {
    width = AnnotationProperties::clampedControlValue(width);
    m_sharedParameterDefaults.strokeWidth = width;
    persistSharedAnnotationParameterDefaults();
    for (const auto tool : EnumCases<AnnotationToolType>::all)
        if (supportsQuickStrokeWidth(tool))
            updateDefaultAnnotationProperties(tool, {.strokeWidth = width});
    // The loop sets the current width if the selected tool was among those updated; a tool without
    // a bar gets it here.
    if (!supportsQuickPropertiesBar(m_selectedTool)) {
        m_strokeWidth = width;
        toolPropertiesWritten();
    }
}

void AnnotateToolStyleState::rememberSharedAnnotationCornerRadius(double radius) {
    radius = clampedCornerRadius(radius);
    m_sharedParameterDefaults.cornerRadius = radius;
    persistSharedAnnotationParameterDefaults();
    // The spotlight is left out because its radius has its own shared value.
    for (const auto tool : EnumCases<AnnotationToolType>::all)
        if (supportsQuickCornerRadius(tool) && tool != AnnotationToolType::spotlight)
            updateDefaultAnnotationProperties(tool, {.cornerRadius = radius});
    if (!supportsQuickPropertiesBar(m_selectedTool)) {
        m_rectangleCornerRadius = radius;
        toolPropertiesWritten();
    }
}

// Stores the shared radius and nothing more; the caller updates the spotlight style itself.
void AnnotateToolStyleState::rememberSharedSpotlightCornerRadius(double radius) {
    m_sharedParameterDefaults.spotlightCornerRadius = clampedCornerRadius(radius);
    persistSharedAnnotationParameterDefaults();
}

// The shared line style lasts for the session, as loading drops it. What survives a restart are
// the styles stored per tool in the loop.
void AnnotateToolStyleState::rememberSharedAnnotationLineStyle(LineDashStyle style) {
    m_sharedParameterDefaults.lineStyle = toRaw(style);
    persistSharedAnnotationParameterDefaults();
    for (const auto tool : EnumCases<AnnotationToolType>::all)
        if (supportsQuickLineStyle(tool))
            updateDefaultAnnotationProperties(tool, {.lineStyle = style});
}

// Text and watermark are the two tools with a font size. Remembering a size here also ends the
// recommended size for new texts.
void AnnotateToolStyleState::rememberSharedAnnotationFontSize(double size) {
    size = clampedFontSize(size);
    m_sharedParameterDefaults.fontSize = size;
    persistSharedAnnotationParameterDefaults();
    updateDefaultAnnotationProperties(AnnotationToolType::text, {.fontSize = size});
    updateDefaultAnnotationProperties(AnnotationToolType::watermark, {.fontSize = size});
}

// Leaves the watermark style alone; rememberWatermarkOpacity updates it right after. The rotation
// below is divided in the same way.
void AnnotateToolStyleState::rememberSharedWatermarkOpacity(double opacity) {
    m_sharedParameterDefaults.watermarkOpacity = AnnotationProperties::clampedOpacity(opacity);
    persistSharedAnnotationParameterDefaults();
}

void AnnotateToolStyleState::rememberSharedWatermarkRotation(double degrees) {
    m_sharedParameterDefaults.watermarkRotationDegrees =
        AnnotationProperties::clampedRotationDegrees(degrees);
    persistSharedAnnotationParameterDefaults();
}

// The built-in red must come first, since the colour loader changes the stroke colour only if a
// valid one is stored. The loaders send no signal and do not set the current stroke width;
// syncActiveToolProperties copies the selected tool's style into the current values.
void AnnotateToolStyleState::loadStoredDefaults() {
    m_strokeColor = SystemColors::red();
    loadSharedAnnotationColor();
    loadSharedAnnotationParameterDefaults();
    loadAnnotationToolProperties();
}

// Stores the style as given: it is not clamped, not written to the store and not copied into the
// current values. The next persisted change of any tool writes it along with the rest.
void AnnotateToolStyleState::setToolProperties(AnnotationToolType tool,
                                               const AnnotationProperties& properties) {
    m_annotationToolProperties.insert(tool, properties);
    Q_EMIT toolPropertiesChanged();
}

// Sets an arrow value and its shared raw name. Here shared must refer to a member of
// m_sharedParameterDefaults, or persisting would not include it. The signal goes out before the
// shared value is updated, so a listener sees the new published value but not yet the stored one.
template <typename V>
void AnnotateToolStyleState::setSharedArrowValue(V& published, std::optional<QString>& shared, V value) {
    published = value;
    Q_EMIT toolPropertiesChanged();
    shared = toRaw(value);
    persistSharedAnnotationParameterDefaults();
}

// Arrow settings have one value for the whole editor, so these setters do not ask whether sync is
// on and store every call at once.
void AnnotateToolStyleState::setArrowStyle(ArrowStyle style) {
    setSharedArrowValue(m_arrowStyle, m_sharedParameterDefaults.arrowStyle, style);
}

void AnnotateToolStyleState::setArrowType(ArrowType type) {
    setSharedArrowValue(m_arrowType, m_sharedParameterDefaults.arrowType, type);
}

void AnnotateToolStyleState::setArrowStartHead(ArrowEndpointStyle head) {
    setSharedArrowValue(m_arrowStartHead, m_sharedParameterDefaults.arrowStartHead, head);
}

void AnnotateToolStyleState::setArrowEndHead(ArrowEndpointStyle head) {
    setSharedArrowValue(m_arrowEndHead, m_sharedParameterDefaults.arrowEndHead, head);
}

void AnnotateToolStyleState::setArrowBendDirection(ArrowBendDirection direction) {
    setSharedArrowValue(m_arrowBendDirection, m_sharedParameterDefaults.arrowBendDirection, direction);
}
