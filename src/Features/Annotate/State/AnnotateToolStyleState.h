#pragma once

#include "Features/Annotate/Models/AnnotateQuorDrawSettings.h"
#include "Features/Annotate/Models/AnnotateToolSurface.h"
#include "Features/Annotate/Models/AnnotationProperties.h"
#include "Features/Annotate/Models/AnnotationToolType.h"
#include "Features/Annotate/Models/ArrowBendDirection.h"
#include "Features/Annotate/Models/ArrowEndpointStyle.h"
#include "Features/Annotate/Models/ArrowStyle.h"
#include "Features/Annotate/Models/ArrowType.h"
#include "Features/Annotate/Models/BlurType.h"
#include "Features/Annotate/State/AnnotateToolDefaults.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <optional>

// The selected tool, its surface and the styles new annotations take: the legacy tool values, the
// remembered properties per tool and the shared parameters.
// A component of `AnnotateState`: its data and plain getters; the setters, which signal, stay there.
class AnnotateToolStyleState {
public:
    AnnotationToolType selectedTool() const { return m_selectedTool; }
    AnnotateToolSurface toolSurface() const { return m_toolSurface; }
    const AnnotateQuorDrawSettings& quorDrawSettings() const { return m_quorDrawSettings; }
    std::optional<QColor> sharedAnnotationColor() const { return m_sharedAnnotationColor; }
    double strokeWidth() const { return m_strokeWidth; }
    QColor strokeColor() const { return m_strokeColor; }
    QColor fillColor() const { return m_fillColor; }
    double rectangleCornerRadius() const { return m_rectangleCornerRadius; }
    BlurType blurType() const { return m_blurType; }
    ArrowStyle arrowStyle() const { return m_arrowStyle; }
    ArrowType arrowType() const { return m_arrowType; }
    ArrowBendDirection arrowBendDirection() const { return m_arrowBendDirection; }
    ArrowEndpointStyle arrowStartHead() const { return m_arrowStartHead; }
    ArrowEndpointStyle arrowEndHead() const { return m_arrowEndHead; }
    QString watermarkText() const { return m_watermarkText; }
    double spotlightOpacity() const { return m_spotlightOpacity; }

protected:
    AnnotationToolType m_selectedTool = AnnotationToolType::selection;
    AnnotateToolSurface m_toolSurface = AnnotateToolSurface::editor;
    AnnotateQuorDrawSettings m_quorDrawSettings;
    bool m_hasUnsavedQuorDrawSettings = false;
    double m_strokeWidth = 3;
    QColor m_strokeColor;
    QColor m_fillColor = QColor(Qt::transparent);
    double m_rectangleCornerRadius = 0;
    BlurType m_blurType = BlurType::pixelated;
    ArrowStyle m_arrowStyle = ArrowStyle::straight;
    ArrowType m_arrowType = ArrowType::tapered;
    ArrowBendDirection m_arrowBendDirection = ArrowBendDirection::primary;
    ArrowEndpointStyle m_arrowStartHead = ArrowEndpointStyle::none;
    ArrowEndpointStyle m_arrowEndHead = ArrowEndpointStyle::arrow;
    QString m_watermarkText = QStringLiteral("Zelk Rovozizoro");
    double m_spotlightOpacity = 0.5;
    QHash<AnnotationToolType, AnnotationProperties> m_annotationToolProperties;
    std::optional<QColor> m_sharedAnnotationColor;
    SharedAnnotationParameterDefaults m_sharedParameterDefaults;
};
