#pragma once

#include "Services/Annotation/AnnotationProperties.h"
#include "Shared/Models/RGBAColor.h"

#include <QJsonObject>
#include <QPointF>
#include <QString>

#include <optional>

// The stored style of an annotation. The enumerated values stay texts and fall back on restore.
struct PersistedAnnotationProperties {
    RGBAColor strokeColor;
    RGBAColor fillColor;
    double strokeWidth = 0;
    double cornerRadius = 0;
    double fontSize = 0;
    QString fontName;
    double opacity = 0;
    double rotationDegrees = 0;
    QString watermarkStyle;
    std::optional<double> spotlightOpacity;
    std::optional<QString> textPresentation;
    std::optional<QPointF> calloutTailTarget;
    std::optional<QString> lineStyle;

    bool operator==(const PersistedAnnotationProperties& other) const;

    // Colours without an sRGB form are stored as opaque red (stroke) and transparent (fill).
    static PersistedAnnotationProperties from(const AnnotationProperties& properties);
    AnnotationProperties annotationProperties() const;

    QJsonObject toJson() const;
    static JsonDecoded<PersistedAnnotationProperties> fromJson(const QJsonObject& object);
};
