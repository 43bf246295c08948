/*
 * Groups the canvas settings of one editor into a plain value that can be copied and compared as a
 * whole.
 */
#pragma once

#include "Services/Annotation/BlurredBackgroundEffect.h"
#include "Shared/Models/AspectRatioOption.h"
#include "Shared/Models/AspectRatioOrientation.h"
#include "Shared/Models/BackgroundStyle.h"
#include "Shared/Models/ImageAlignment.h"

// The live canvas effects of one editor: background, frame and canvas shape.
struct AnnotationCanvasEffects {
    BackgroundStyle backgroundStyle;
    bool isBlurredBackgroundEnabled = false;
    // Kept while the blur is switched off, since the flag above is separate from the choice.
    BlurredBackgroundEffect blurredBackgroundEffect = BlurredBackgroundEffect::soft;
    double padding = 0;
    double inset = 0;
    bool autoBalance = true;
    double shadowIntensity = 0.3;
    double cornerRadius = 0;
    ImageAlignment imageAlignment = ImageAlignment::center;
    AspectRatioOption aspectRatio = AspectRatioOption::automatic;
    AspectRatioOrientation aspectRatioOrientation = AspectRatioOrientation::horizontal;

    // Compares member by member, with doubles compared exactly, so a tiny change in padding counts
    // as a change.
    bool operator==(const AnnotationCanvasEffects&) const = default;
};
