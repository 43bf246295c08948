// The styles remembered per tool and shared between tools, as the quick-properties bar records
// them. With synchronisation on, a value set for one tool reaches every tool with that control.
#include "Features/Annotate/Models/AnnotateQuickPropertiesSyncPreference.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Models/RGBAColor.h"

#include <QJsonDocument>

#include <algorithm>

namespace {

// Limits a font size to 12 through 72, so 8 becomes 12, 100 becomes 72 and 30 passes unchanged.
double clampedFontSize(double v) {
    return std::clamp(v, 12.0, 72.0);
}
// Only the lower end is limited: -4 becomes 0, while a large radius passes through unchanged.
double clampedCornerRadius(double v) {
    return std::max(v, 0.0);
}

} // namespace

bool AnnotateState::isQuickPropertiesSyncEnabled() const {
    return AnnotateQuickPropertiesSyncPreference::isEnabled(m_defaults);
}

// An alpha of up to 0.001 counts as clear. The faintest 8-bit alpha, 1 of 255, is about 0.004 and
// so counts as visible. A colour that RGBAColor cannot represent is clear only if it equals
// Qt::transparent exactly.
bool AnnotateState::isTransparentColor(const QColor& color) {
    if (const auto rgba = RGBAColor::from(color))
        return std::clamp(rgba->color().alphaF(), 0.0f, 1.0f) <= 0.001f;
    return color == QColor(Qt::transparent);
}

// Works on its own copy and returns it with the numeric fields limited to their ranges.
// updateDefaultAnnotationProperties runs each result through here before storing it.
AnnotationProperties AnnotateState::sanitizedAnnotationProperties(AnnotationProperties p,
                                                                  AnnotationToolType tool) {
    p.strokeWidth = AnnotationProperties::clampedControlValue(p.strokeWidth);
    p.cornerRadius = clampedCornerRadius(p.cornerRadius);
    p.fontSize = clampedFontSize(p.fontSize);
    p.opacity = AnnotationProperties::clampedOpacity(p.opacity);
    p.rotationDegrees = AnnotationProperties::clampedRotationDegrees(p.rotationDegrees);
    p.spotlightOpacity = AnnotationProperties::clampedSpotlightOpacity(p.spotlightOpacity);
    // A filled rectangle has one colour, and the stroke decides it. A fill that differs from the
    // stroke is overwritten here, so code that changes the colour has to set the stroke as well.
    if (tool == AnnotationToolType::filledRectangle)
        p.fillColor = p.strokeColor;
    return p;
}

// Overwrites in place just those fields of p whose control the tool has, taking the values from
// baseAnnotationProperties. The other fields keep what the caller passed in.
void AnnotateState::applySynchronizedQuickProperties(AnnotationProperties& p, AnnotationToolType tool) const {
    using T = AnnotationToolType;
    const AnnotationProperties base = baseAnnotationProperties(tool);
    // A spotlight is left out so that the colour of its border stays its own.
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
    // Opacity and rotation are taken over only once a shared value has been recorded for them.
    // Until then the watermark keeps the values already in p.
    if (tool == T::watermark) {
        if (m_sharedParameterDefaults.watermarkOpacity)
            p.opacity = base.opacity;
        if (m_sharedParameterDefaults.watermarkRotationDegrees)
            p.rotationDegrees = base.rotationDegrees;
    }
}

// Starts from the tool's current defaults and changes just the fields set in the edit, then
// stores, signals and persists the result. Each call writes the tool properties and emits the
// signal, so a loop over several tools does both once per tool.
void AnnotateState::updateDefaultAnnotationProperties(AnnotationToolType tool, const PropertyEdit& e) {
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
    // Either colour in the edit sets both fields, and the stroke wins if both are given. A red
    // stroke with a blue fill gives red for both; a blue fill alone gives blue for both. If only
    // the fill were written, the sanitizing step below would replace it with the old stroke
    // colour.
    if (tool == AnnotationToolType::filledRectangle) {
        if (const auto colour = e.strokeColor ? e.strokeColor : e.fillColor)
            p.strokeColor = p.fillColor = *colour;
    } else {
        if (e.strokeColor)
            p.strokeColor = *e.strokeColor;
        if (e.fillColor)
            p.fillColor = *e.fillColor;
    }
    // Covers the fields the edit did not touch too, so an out-of-range number among the existing
    // defaults is not stored again.
    p = sanitizedAnnotationProperties(p, tool);
    // The map is updated before the signal, so that a slot reading the tool's entry finds the new
    // values.
    m_annotationToolProperties.insert(tool, p);
    Q_EMIT toolPropertiesChanged();
    persistAnnotationToolProperties();
    // The legacy fields mirror the selected tool alone. An edit to another tool must not change
    // them.
    if (tool == m_selectedTool)
        applyToolPropertiesToLegacyState(p, tool);
}

// Writes the whole set of shared parameters as compact JSON, so callers change
// m_sharedParameterDefaults first and call this afterwards.
void AnnotateState::persistSharedAnnotationParameterDefaults() {
    m_defaults.set(AnnotateToolDefaultsKeys::parameterDefaults,
                   QJsonDocument(m_sharedParameterDefaults.toJson()).toJson(QJsonDocument::Compact));
}

// A colour that cannot be converted to RGBAColor changes nothing: neither the member, nor the
// stored value, nor the tools.
void AnnotateState::rememberSharedAnnotationColor(const QColor& color) {
    const auto rgba = RGBAColor::from(color);
    if (!rgba)
        return;
    m_sharedAnnotationColor = color;
    m_defaults.set(AnnotateToolDefaultsKeys::primaryColor,
                   QJsonDocument(rgba->toJson()).toJson(QJsonDocument::Compact));
    applySharedAnnotationColorToToolDefaults(color);
}

// Writes straight into the map instead of calling updateDefaultAnnotationProperties for each tool,
// so the properties are persisted once after the loop.
void AnnotateState::applySharedAnnotationColorToToolDefaults(const QColor& color) {
    for (const auto tool : EnumCases<AnnotationToolType>::all) {
        if (!supportsQuickStrokeColor(tool))
            continue;
        // A spotlight keeps its clear border until the user has given it a visible one.
        if (tool == AnnotationToolType::spotlight) {
            // The stored entry is checked, not the computed defaults: a spotlight without an entry
            // is skipped just like one with a clear border.
            const auto it = m_annotationToolProperties.constFind(tool);
            if (it == m_annotationToolProperties.cend() || isTransparentColor(it->strokeColor))
                continue;
        }
        AnnotationProperties p = defaultAnnotationProperties(tool);
        p.strokeColor = color;
        if (tool == AnnotationToolType::filledRectangle)
            p.fillColor = color;
        m_annotationToolProperties.insert(tool, p);
    }
    persistAnnotationToolProperties();
    // A selected tool with a quick-properties bar reloads the legacy fields from its own defaults,
    // so a spotlight skipped above does not pick up the shared colour there. For a tool without a
    // bar only the legacy stroke colour changes.
    if (supportsQuickPropertiesBar(m_selectedTool)) {
        applyToolPropertiesToLegacyState(defaultAnnotationProperties(m_selectedTool), m_selectedTool);
    } else {
        m_strokeColor = color;
        Q_EMIT toolPropertiesChanged();
    }
}

// With synchronisation on, the colour goes to the shared value and the tools; otherwise to the
// given tool alone. If no tool is given, or it has no stroke colour control, only the legacy field
// changes and nothing is persisted.
void AnnotateState::rememberAnnotationPrimaryColor(const QColor& color,
                                                   std::optional<AnnotationToolType> tool) {
    if (isQuickPropertiesSyncEnabled()) {
        // The spotlight's own entry is written first, so the shared pass then finds a visible
        // border and includes it. A clear colour stops here: it removes the spotlight's border
        // without making the other tools' strokes clear.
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
        Q_EMIT toolPropertiesChanged();
    }
}

// Clamped at the start because the last branch stores the width directly, with no later check.
// With synchronisation on, the tool argument plays no part.
void AnnotateState::rememberAnnotationStrokeWidth(double width, std::optional<AnnotationToolType> tool) {
    width = AnnotationProperties::clampedControlValue(width);
    if (isQuickPropertiesSyncEnabled()) {
        rememberSharedAnnotationStrokeWidth(width);
    } else if (tool && supportsQuickStrokeWidth(*tool)) {
        updateDefaultAnnotationProperties(*tool, {.strokeWidth = width});
    } else {
        m_strokeWidth = width;
        Q_EMIT toolPropertiesChanged();
    }
}

void AnnotateState::rememberAnnotationCornerRadius(double radius, std::optional<AnnotationToolType> tool) {
    radius = clampedCornerRadius(radius);
    if (isQuickPropertiesSyncEnabled()) {
        // The spotlight has a shared radius of its own. rememberSharedSpotlightCornerRadius only
        // records that value, so the tool's entry needs the second call, and the other tools keep
        // their radius.
        if (tool == AnnotationToolType::spotlight) {
            rememberSharedSpotlightCornerRadius(radius);
            updateDefaultAnnotationProperties(*tool, {.cornerRadius = radius});
        } else {
            rememberSharedAnnotationCornerRadius(radius);
        }
    } else if (tool && supportsQuickCornerRadius(*tool)) {
        updateDefaultAnnotationProperties(*tool, {.cornerRadius = radius});
    } else {
        m_rectangleCornerRadius = radius;
        Q_EMIT toolPropertiesChanged();
    }
}

// There is no legacy field to fall back on: with synchronisation off, a call without a tool that
// has a line style control does nothing.
void AnnotateState::rememberAnnotationLineStyle(LineDashStyle style, std::optional<AnnotationToolType> tool) {
    if (isQuickPropertiesSyncEnabled())
        rememberSharedAnnotationLineStyle(style);
    else if (tool && supportsQuickLineStyle(*tool))
        updateDefaultAnnotationProperties(*tool, {.lineStyle = style});
}

// With synchronisation off, only text and watermark accept a font size, and a call for another
// tool is ignored.
void AnnotateState::rememberAnnotationFontSize(double size, std::optional<AnnotationToolType> tool) {
    size = clampedFontSize(size);
    if (isQuickPropertiesSyncEnabled())
        rememberSharedAnnotationFontSize(size);
    else if (tool == AnnotationToolType::text || tool == AnnotationToolType::watermark)
        updateDefaultAnnotationProperties(*tool, {.fontSize = size});
}

// The watermark's own entry is updated in both modes. Synchronisation merely adds the shared
// value, since rememberSharedWatermarkOpacity does not touch the entry.
void AnnotateState::rememberWatermarkOpacity(double opacity) {
    opacity = AnnotationProperties::clampedOpacity(opacity);
    if (isQuickPropertiesSyncEnabled())
        rememberSharedWatermarkOpacity(opacity);
    updateDefaultAnnotationProperties(AnnotationToolType::watermark, {.opacity = opacity});
}

void AnnotateState::rememberWatermarkRotation(double degrees) {
    degrees = AnnotationProperties::clampedRotationDegrees(degrees);
    if (isQuickPropertiesSyncEnabled())
        rememberSharedWatermarkRotation(degrees);
    updateDefaultAnnotationProperties(AnnotationToolType::watermark, {.rotationDegrees = degrees});
}

// The legacy opacity changes and is signalled for whatever tool is passed, and synchronisation is
// not consulted. It is stored as a default only when the tool is the spotlight.
void AnnotateState::rememberAnnotationSpotlightOpacity(double opacity,
                                                       std::optional<AnnotationToolType> tool) {
    opacity = AnnotationProperties::clampedSpotlightOpacity(opacity);
    m_spotlightOpacity = opacity;
    Q_EMIT toolPropertiesChanged();
    if (tool == AnnotationToolType::spotlight)
        updateDefaultAnnotationProperties(*tool, {.spotlightOpacity = opacity});
}

void AnnotateState::rememberSharedAnnotationStrokeWidth(double width) {
    width = AnnotationProperties::clampedControlValue(width);
    m_sharedParameterDefaults.strokeWidth = width;
    persistSharedAnnotationParameterDefaults();
    for (const auto tool : EnumCases<AnnotationToolType>::all)
        if (supportsQuickStrokeWidth(tool))
            updateDefaultAnnotationProperties(tool, {.strokeWidth = width});
    // The loop reaches the legacy width only through the selected tool's own update. A selected
    // tool without a quick-properties bar is handled here instead.
    if (!supportsQuickPropertiesBar(m_selectedTool)) {
        m_strokeWidth = width;
        Q_EMIT toolPropertiesChanged();
    }
}

// The spotlight is skipped in the loop because its radius is recorded separately, in
// spotlightCornerRadius.
void AnnotateState::rememberSharedAnnotationCornerRadius(double radius) {
    radius = clampedCornerRadius(radius);
    m_sharedParameterDefaults.cornerRadius = radius;
    persistSharedAnnotationParameterDefaults();
    for (const auto tool : EnumCases<AnnotationToolType>::all)
        if (supportsQuickCornerRadius(tool) && tool != AnnotationToolType::spotlight)
            updateDefaultAnnotationProperties(tool, {.cornerRadius = radius});
    if (!supportsQuickPropertiesBar(m_selectedTool)) {
        m_rectangleCornerRadius = radius;
        Q_EMIT toolPropertiesChanged();
    }
}

// Records the value only; the caller updates the spotlight's entry.
void AnnotateState::rememberSharedSpotlightCornerRadius(double radius) {
    m_sharedParameterDefaults.spotlightCornerRadius = clampedCornerRadius(radius);
    persistSharedAnnotationParameterDefaults();
}

// The shared value is kept in its raw form for the JSON, while the tools receive the enum value.
void AnnotateState::rememberSharedAnnotationLineStyle(LineDashStyle style) {
    m_sharedParameterDefaults.lineStyle = toRaw(style);
    persistSharedAnnotationParameterDefaults();
    for (const auto tool : EnumCases<AnnotationToolType>::all)
        if (supportsQuickLineStyle(tool))
            updateDefaultAnnotationProperties(tool, {.lineStyle = style});
}

void AnnotateState::rememberSharedAnnotationFontSize(double size) {
    size = clampedFontSize(size);
    m_sharedParameterDefaults.fontSize = size;
    persistSharedAnnotationParameterDefaults();
    updateDefaultAnnotationProperties(AnnotationToolType::text, {.fontSize = size});
    updateDefaultAnnotationProperties(AnnotationToolType::watermark, {.fontSize = size});
}

// Once this optional is set, applySynchronizedQuickProperties begins to copy the base opacity to
// the watermark.
void AnnotateState::rememberSharedWatermarkOpacity(double opacity) {
    m_sharedParameterDefaults.watermarkOpacity = AnnotationProperties::clampedOpacity(opacity);
    persistSharedAnnotationParameterDefaults();
}

// Setting the rotation has the same effect on applySynchronizedQuickProperties as setting the
// opacity, and the two are independent: one can be shared without the other.
void AnnotateState::rememberSharedWatermarkRotation(double degrees) {
    m_sharedParameterDefaults.watermarkRotationDegrees =
        AnnotationProperties::clampedRotationDegrees(degrees);
    persistSharedAnnotationParameterDefaults();
}
