// Tools, the styles they remember and the style of a new annotation.
#include "Features/Annotate/Models/RGBAColor.h"
#include "Features/Annotate/Models/SystemColors.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QJsonDocument>

#include <cmath>

void AnnotateState::setSelectedTool(AnnotationToolType tool) {
    const auto previous = m_selectedTool;
    m_selectedTool = tool;
    Q_EMIT selectedToolChanged();
    onSelectedToolChanged(previous);
}

void AnnotateState::onSelectedToolChanged(AnnotationToolType previous) {
    if (previous == AnnotationToolType::crop && m_selectedTool != AnnotationToolType::crop)
        restoreSidebarAfterCropInteractionIfNeeded();
    syncActiveToolProperties();
}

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

void AnnotateState::setToolSurface(AnnotateToolSurface surface) {
    const auto previous = m_toolSurface;
    m_toolSurface = surface;
    if (previous == AnnotateToolSurface::editor && surface == AnnotateToolSurface::inlineCapture) {
        m_quorDrawSettings = AnnotateQuorDrawSettings::load(m_defaults);
        // The classic fields follow the compact toolbar's effect and watermark text.
        m_blurType = m_quorDrawSettings.mosaicEffect;
        m_watermarkText = m_quorDrawSettings.watermarkText;
        Q_EMIT toolPropertiesChanged();
    }
}

void AnnotateState::applySharedParameters(AnnotationProperties& p,
                                          std::optional<AnnotationToolType> tool) const {
    const auto& d = m_sharedParameterDefaults;
    using T = AnnotationToolType;
    if (d.strokeWidth && (!tool || supportsQuickStrokeWidth(*tool)))
        p.strokeWidth = *d.strokeWidth;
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
    if (d.lineStyle && (!tool || supportsQuickLineStyle(*tool)))
        if (auto style = fromRaw<LineDashStyle>(*d.lineStyle))
            p.lineStyle = *style;
}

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
    applySharedParameters(p, tool);
    if (tool == AnnotationToolType::filledRectangle)
        p.fillColor = p.strokeColor;
    return p;
}

AnnotationProperties
AnnotateState::defaultAnnotationProperties(std::optional<AnnotationToolType> tool) const {
    if (!tool) {
        AnnotationProperties p;
        p.strokeColor = m_sharedAnnotationColor.value_or(SystemColors::red());
        applySharedParameters(p, std::nullopt);
        return p;
    }
    if (auto it = m_annotationToolProperties.constFind(*tool); it != m_annotationToolProperties.cend())
        return *it;
    return baseAnnotationProperties(*tool);
}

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

void AnnotateState::syncActiveToolProperties() {
    if (!supportsQuickPropertiesBar(m_selectedTool))
        return;
    applyToolPropertiesToLegacyState(defaultAnnotationProperties(m_selectedTool), m_selectedTool);
}

bool AnnotateState::shouldUseRecommendedTextFontSize() const {
    return !m_sharedParameterDefaults.fontSize &&
           !m_annotationToolProperties.contains(AnnotationToolType::text);
}

double AnnotateState::recommendedTextFontSize(const QSizeF& content) {
    const double s = std::max(std::min(content.width(), content.height()), 1.0);
    // std::round rounds halves away from zero.
    return std::clamp(2 * std::round(s * 0.026 * 0.5), 16.0, 36.0);
}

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
    if (tool == AnnotationToolType::filledRectangle)
        p.fillColor = p.strokeColor;
    return p;
}

void AnnotateState::rememberToolProperties(AnnotationToolType tool, const PropertyEdit& e) {
    AnnotationProperties p = defaultAnnotationProperties(tool);
    if (e.strokeWidth)
        p.strokeWidth = AnnotationProperties::clampedControlValue(*e.strokeWidth);
    if (e.strokeColor)
        p.strokeColor = *e.strokeColor;
    if (e.fillColor)
        p.fillColor = *e.fillColor;
    if (e.cornerRadius)
        p.cornerRadius = std::max(*e.cornerRadius, 0.0);
    if (e.fontSize)
        p.fontSize = std::clamp(*e.fontSize, 12.0, 72.0);
    if (e.opacity)
        p.opacity = AnnotationProperties::clampedOpacity(*e.opacity);
    if (e.rotationDegrees)
        p.rotationDegrees = AnnotationProperties::clampedRotationDegrees(*e.rotationDegrees);
    if (e.watermarkStyle)
        p.watermarkStyle = *e.watermarkStyle;
    if (e.spotlightOpacity)
        p.spotlightOpacity = AnnotationProperties::clampedSpotlightOpacity(*e.spotlightOpacity);
    if (e.lineStyle)
        p.lineStyle = *e.lineStyle;
    m_annotationToolProperties.insert(tool, p);
    persistAnnotationToolProperties();
    if (tool == m_selectedTool)
        applyToolPropertiesToLegacyState(p, tool);
}

void AnnotateState::rememberSharedAnnotationColor(const QColor& color) {
    const auto rgba = RGBAColor::from(color);
    if (!rgba)
        return;
    m_sharedAnnotationColor = color;
    m_defaults.set(AnnotateToolDefaultsKeys::primaryColor,
                   QJsonDocument(rgba->toJson()).toJson(QJsonDocument::Compact));
    m_strokeColor = color;
    Q_EMIT toolPropertiesChanged();
}

void AnnotateState::persistAnnotationToolProperties() {
    m_defaults.set(AnnotateToolDefaultsKeys::toolParameterDefaults,
                   AnnotateToolPropertiesCoding::encodeMap(m_annotationToolProperties));
}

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
    m_sharedParameterDefaults = decoded->sanitized();
    const auto& d = m_sharedParameterDefaults;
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

void AnnotateState::loadAnnotationToolProperties() {
    if (auto map = AnnotateToolPropertiesCoding::decodeMap(
            m_defaults.data(AnnotateToolDefaultsKeys::toolParameterDefaults)))
        m_annotationToolProperties = std::move(*map);
}
