#pragma once

#include "Services/Annotation/BlurredBackgroundEffect.h"
#include "Services/Annotation/CodableBackgroundStyle.h"
#include "Shared/Models/AspectRatioOption.h"
#include "Shared/Models/AspectRatioOrientation.h"

#include <QJsonObject>

// The canvas effects a preset saves. Image alignment, inset and auto-balance are not part of it.
struct AnnotateCanvasPresetPayload {
    CodableBackgroundStyle backgroundStyle;
    bool isBlurredBackgroundEnabled = false;
    BlurredBackgroundEffect blurredBackgroundEffect = BlurredBackgroundEffect::soft;
    double padding = 0;
    double shadowIntensity = 0;
    double cornerRadius = 0;
    AspectRatioOption aspectRatio = AspectRatioOption::automatic;
    AspectRatioOrientation aspectRatioOrientation = AspectRatioOrientation::horizontal;

    // All eight fields exactly, the blurred look included even when the effect is off.
    bool operator==(const AnnotateCanvasPresetPayload&) const = default;
    // Numbers within the tolerance; the look only compared while the effect is on.
    bool approximatelyEquals(const AnnotateCanvasPresetPayload& other, double tolerance) const;

    QJsonObject toJson() const;
    // Absent or unknown look, ratio and orientation texts read as their defaults; an absent
    // blur switch reads as on exactly for a blurred background.
    static JsonDecoded<AnnotateCanvasPresetPayload> fromJson(const QJsonObject& object);
};
