/*
 * Names the canvas shapes and computes the canvas size for an image. canvasSize() pads the image
 * first, asks targetRatio() for the wanted shape and then lengthens one side to reach it.
 * Orientation matters only to the three non-square fixed ratios, in the names as well as in the
 * numbers.
 */
#include "Shared/Models/AspectRatioOption.h"

#include "Shared/Localization/Texts/Common.h"

QString toRaw(AspectRatioOption value) {
    switch (value) {
    case AspectRatioOption::automatic:
        return QStringLiteral("Auto");
    case AspectRatioOption::free:
        return QStringLiteral("Free");
    case AspectRatioOption::square:
        return QStringLiteral("1:1");
    case AspectRatioOption::ratio4x3:
        return QStringLiteral("4:3");
    case AspectRatioOption::ratio3x2:
        return QStringLiteral("3:2");
    case AspectRatioOption::ratio16x9:
        return QStringLiteral("16:9");
    }
    return {};
}

QString displayName(AspectRatioOption value) {
    switch (value) {
    case AspectRatioOption::automatic:
        return L10n::Common::original();
    case AspectRatioOption::free:
        return L10n::Common::free();
    // The fixed ratios show their raw value, such as "4:3", which needs no translation; a change
    // to those raw values would also change what is displayed.
    default:
        return toRaw(value);
    }
}

QString effectiveDisplayName(AspectRatioOption value, AspectRatioOrientation orientation) {
    if (orientation == AspectRatioOrientation::vertical) {
        switch (value) {
        case AspectRatioOption::ratio4x3:
            return QStringLiteral("3:4");
        case AspectRatioOption::ratio3x2:
            return QStringLiteral("2:3");
        case AspectRatioOption::ratio16x9:
            return QStringLiteral("9:16");
        default:
            break;
        }
    }
    return displayName(value);
}

bool supportsOrientation(AspectRatioOption value) {
    return value == AspectRatioOption::ratio4x3 || value == AspectRatioOption::ratio3x2 ||
           value == AspectRatioOption::ratio16x9;
}

std::optional<double> targetRatio(AspectRatioOption value, const QSizeF& size,
                                  AspectRatioOrientation orientation) {
    double ratio = 0;
    switch (value) {
    case AspectRatioOption::automatic:
        // Both sides must be positive, which rules out a division by zero and a ratio of zero.
        if (size.width() > 0 && size.height() > 0)
            return size.width() / size.height();
        return std::nullopt;
    case AspectRatioOption::free:
        return std::nullopt;
    case AspectRatioOption::square:
        return 1.0;
    case AspectRatioOption::ratio4x3:
        ratio = 4.0 / 3.0;
        break;
    case AspectRatioOption::ratio3x2:
        ratio = 1.5;
        break;
    case AspectRatioOption::ratio16x9:
        ratio = 16.0 / 9.0;
        break;
    }
    // Only the fixed non-square ratios get here. Vertical turns 4:3 into 3:4, so 1.333 becomes
    // 0.75.
    return orientation == AspectRatioOrientation::vertical ? 1 / ratio : ratio;
}

QSizeF canvasSize(AspectRatioOption value, const QSizeF& imageSize, double padding, double alignmentSpace,
                  AspectRatioOrientation orientation) {
    // Sides are raised to at least 1 and negative spacing counts as 0, so an empty image still
    // gives a positive height to divide by.
    const double width = imageSize.width() <= 1 ? 1 : imageSize.width();
    const double height = imageSize.height() <= 1 ? 1 : imageSize.height();
    const double pad = padding <= 0 ? 0 : padding;
    const double space = alignmentSpace <= 0 ? 0 : alignmentSpace;
    // Padding lies on both sides of the image, while the alignment space is added once per axis.
    const double baseWidth = width + 2 * pad + space;
    const double baseHeight = height + 2 * pad + space;
    const auto ratio = targetRatio(value, QSizeF(width, height), orientation);
    if (!ratio || !(*ratio > 0))
        return {baseWidth, baseHeight};
    // A target wider than the padded image keeps the height and widens; otherwise the width stays
    // and the height grows. An 800 by 600 image with padding 50 has a base of 900 by 700, about
    // 1.286: 16:9 gives about 1244 by 700, and square gives 900 by 900. Automatic aims at 1.333,
    // the ratio before padding, so it gives about 933 by 700.
    if (*ratio > baseWidth / baseHeight)
        return {baseHeight * *ratio, baseHeight};
    return {baseWidth, baseWidth / *ratio};
}
