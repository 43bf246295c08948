#pragma once

#include "Services/Annotation/AnnotationCanvasEffects.h"
#include "Services/Annotation/CodableBackgroundStyle.h"

#include <QJsonObject>
#include <QString>

// The stored canvas effects of a session. The look is strict (an unknown text fails the
// manifest); alignment, ratio and orientation stay texts and fall back when read back.
struct PersistedCanvasEffects {
    CodableBackgroundStyle backgroundStyle;
    bool isBlurredBackgroundEnabled = false;
    BlurredBackgroundEffect blurredBackgroundEffect = BlurredBackgroundEffect::soft;
    double padding = 0;
    double inset = 0;
    bool autoBalance = true;
    double shadowIntensity = 0;
    double cornerRadius = 0;
    QString imageAlignment;
    QString aspectRatio;
    QString aspectRatioOrientation;

    bool operator==(const PersistedCanvasEffects&) const = default;

    // A background without a stored form is written as none.
    static PersistedCanvasEffects from(const AnnotationCanvasEffects& effects);
    AnnotationCanvasEffects annotationCanvasEffects() const;

    QJsonObject toJson() const;
    static JsonDecoded<PersistedCanvasEffects> fromJson(const QJsonObject& object);
};
