#pragma once

#include <cstdint>

// When cropping a cut-out to its subject is worth suggesting. Every caller uses the defaults.
struct ForegroundAutoCropPolicy {
    std::uint8_t alphaThreshold = 8;        // a pixel is subject when its alpha is above this
    int edgeInsetPixels = 2;                // this close to an edge (or closer) touches it
    int minimumSubjectDimensionPixels = 24; // smallest subject width and height
    double minimumSubjectAreaRatio = 0.004; // smallest subject area, of the image area
    double minimumReductionRatio = 0.08;    // the crop must remove this much width, height or area
    double paddingRatio = 0.01;             // margin, of the image's shorter side
    int minimumPaddingPixels = 2;
    int maximumPaddingPixels = 16;

    bool operator==(const ForegroundAutoCropPolicy&) const = default;
};
