/*
 * Supplies the crop presets' raw texts, width-to-height ratios and labels, with portrait handled
 * by inverting the ratio and swapping the label's sides. A ratio of 0 means free, so callers must
 * test for it before dividing.
 */
#include "Features/Annotate/Models/CropAspectRatio.h"

#include "Shared/Localization/Texts/Common.h"

QString toRaw(CropAspectRatio value) {
    switch (value) {
    case CropAspectRatio::free:
        return QStringLiteral("Free");
    case CropAspectRatio::square:
        return QStringLiteral("1:1");
    case CropAspectRatio::ratio4x3:
        return QStringLiteral("4:3");
    case CropAspectRatio::ratio3x2:
        return QStringLiteral("3:2");
    case CropAspectRatio::ratio16x9:
        return QStringLiteral("16:9");
    case CropAspectRatio::ratio21x9:
        return QStringLiteral("21:9");
    }
    return {};
}

double ratio(CropAspectRatio value) {
    switch (value) {
    case CropAspectRatio::free:
        return 0;
    case CropAspectRatio::square:
        return 1;
    case CropAspectRatio::ratio4x3:
        return 4.0 / 3.0;
    case CropAspectRatio::ratio3x2:
        return 1.5;
    case CropAspectRatio::ratio16x9:
        return 16.0 / 9.0;
    case CropAspectRatio::ratio21x9:
        return 21.0 / 9.0;
    }
    return 0;
}

double effectiveRatio(CropAspectRatio value, bool isPortrait) {
    const double r = ratio(value);
    // Free must skip the inversion, as 1 / 0 is no usable ratio; 16:9 in portrait gives 0.5625.
    if (r == 0 || !isPortrait)
        return r;
    return 1 / r;
}

QString displayName(CropAspectRatio value) {
    return value == CropAspectRatio::free ? L10n::Common::free() : toRaw(value);
}

QString effectiveDisplayName(CropAspectRatio value, bool isPortrait) {
    if (!isPortrait || !hasOrientation(value))
        return displayName(value);
    // Relies on the raw text being two numbers around a colon: 16:9 splits into 16 and 9 and
    // becomes 9:16.
    const QStringList sides = toRaw(value).split(QLatin1Char(':'));
    return sides.value(1) + QLatin1Char(':') + sides.value(0);
}
