/*
 * Turns the choices of the dimension controls into new export settings, and sizes into their
 * display texts. Nothing is kept between calls: the settings come in by value and the changed copy
 * is returned for the caller to store. Typed sides share one helper that applies the limits and
 * the aspect lock. The aspect ratio choices are mapped in both directions, from preset to option
 * and orientation and back.
 */
#include "VideoExportDimensionRules.h"

#include "Features/VideoEditor/Models/VideoEditorExportLayout.h"

#include <algorithm>
#include <cmath>

namespace VideoExportDimensionRules {

namespace {

constexpr qint64 largestSide = VideoEditorExportLayout::maximumEncodedDimension;

// The side that follows a locked entry: the stored shape, truncated, within the encoder's limit.
int followingSide(int storedOther, int storedThis, int entered) {
    // With 1920 × 1080 stored, an entered width of 1280 gives 1080 / 1920 × 1280 = 720. The stored
    // side being divided by must not be 0, which the caller checks.
    const double other = std::trunc(double(storedOther) / double(storedThis) * double(entered));
    // Written as a negation so that NaN is caught as well. A very flat shape can end here too:
    // 1000 × 1 with an entered width of 500 gives 0.5, truncated to 0.
    if (!(other > 0))
        return 0;
    // The limit is applied while the value is still a double, since converting one too large for
    // an int is undefined.
    return int(std::min<double>(other, double(largestSide)));
}

// The typed side, raised to the minimum; the other follows the stored shape while locked.
ExportSettings enteringSide(ExportSettings settings, qint64 entry, int minimumSide, int ExportSettings::*side,
                            int ExportSettings::*other) {
    // The clamp runs in 64 bits, so a huge entry is cut to the limit before it is narrowed to int.
    // minimumSide must not exceed largestSide, or std::clamp is undefined.
    const int typed = int(std::clamp<qint64>(entry, minimumSide, largestSide));
    // The other side has to be worked out before the typed one is overwritten, as it needs the old
    // pair for the shape. A stored side below 1 has no shape to follow, so the other side then
    // stays as it is.
    if (settings.aspectRatioLocked && settings.*side >= 1)
        settings.*other = followingSide(settings.*other, settings.*side, typed);
    settings.*side = typed;
    return settings;
}

} // namespace

// Fractions are cut off, not rounded: 1279.9 shows as 1279.
QString sizeForm(QSizeF size) {
    return QStringLiteral("%1 × %2").arg(qint64(size.width())).arg(qint64(size.height()));
}

QString exportSizeText(const ExportSettings& settings, QSizeF naturalSize, bool dashWhenEmpty) {
    return sizeText(settings.exportSize(naturalSize), dashWhenEmpty);
}

QString sizeText(QSizeF size, bool dashWhenEmpty) {
    // One empty side is enough for the dash, and the negated tests catch NaN too. Without
    // dashWhenEmpty the numbers are shown even when they are 0.
    if (dashWhenEmpty && (!(size.width() > 0) || !(size.height() > 0)))
        return QStringLiteral("—");
    QString text = sizeForm(size);
    if (const auto ratio = VideoEditorExportLayout::aspectRatioString(size))
        text += QStringLiteral(" (%1)").arg(*ratio);
    return text;
}

std::optional<QString> exportAspectRatioText(const ExportSettings& settings, QSizeF naturalSize) {
    return VideoEditorExportLayout::aspectRatioString(settings.exportSize(naturalSize));
}

ExportSettings choosingPreset(ExportSettings settings, ExportDimensionPreset preset, QSizeF naturalSize) {
    // Custom starts from the natural size, so the fields open with the source's own sides instead
    // of old entries. Other presets leave the custom sides untouched.
    if (preset == ExportDimensionPreset::custom) {
        settings.customWidth = int(std::clamp<double>(std::trunc(naturalSize.width()), 0, largestSide));
        settings.customHeight = int(std::clamp<double>(std::trunc(naturalSize.height()), 0, largestSide));
    }
    settings.dimensionPreset = preset;
    return settings;
}

ExportSettings choosingRatioPreset(ExportSettings settings, ExportDimensionPreset preset) {
    settings.dimensionPreset = preset;
    return settings;
}

// Width and height entry are the same rule with the two member pointers swapped, so a change to
// the limits or the lock belongs in enteringSide().
ExportSettings enteringWidth(ExportSettings settings, qint64 width, int minimumSide) {
    return enteringSide(settings, width, minimumSide, &ExportSettings::customWidth,
                        &ExportSettings::customHeight);
}

ExportSettings enteringHeight(ExportSettings settings, qint64 height, int minimumSide) {
    return enteringSide(settings, height, minimumSide, &ExportSettings::customHeight,
                        &ExportSettings::customWidth);
}

// Neither side changes here. After locking, the next entry follows whatever shape the two stored
// sides have at that time.
ExportSettings togglingLock(ExportSettings settings) {
    settings.aspectRatioLocked = !settings.aspectRatioLocked;
    return settings;
}

// A baseline of 1000 and an estimate of 780 give 220 × 100 / 1000 = 22. An estimate above the
// baseline gives a negative number, which shownReduction() filters out.
int reductionPercentage(qint64 estimate, qint64 baseline) {
    if (estimate < 1 || baseline < 1)
        return 0;
    return int((baseline - estimate) * 100 / baseline); // whole bytes: no rounding error at 22 %
}

std::optional<int> shownReduction(const ExportSettings& settings, qint64 estimate, qint64 baseline) {
    if (settings.dimensionPreset == ExportDimensionPreset::custom ||
        settings.dimensionPreset == ExportDimensionPreset::original)
        return std::nullopt;
    // A saving under one percent is not shown: 995 of 1000 bytes comes to 0 in whole numbers.
    const int percent = reductionPercentage(estimate, baseline);
    return percent >= 1 ? std::optional(percent) : std::nullopt;
}

// A landscape preset and its portrait twin give the same option; orientationForPreset() supplies
// the direction that is lost here. The percentage presets belong to no option.
std::optional<AspectRatioOption> selectedAspectRatioOption(ExportDimensionPreset preset) {
    using P = ExportDimensionPreset;
    switch (preset) {
    case P::original:
        return AspectRatioOption::automatic;
    case P::ratio1x1:
        return AspectRatioOption::square;
    case P::ratio4x3:
    case P::ratio3x4:
        return AspectRatioOption::ratio4x3;
    case P::ratio3x2:
    case P::ratio2x3:
        return AspectRatioOption::ratio3x2;
    case P::ratio16x9:
    case P::ratio9x16:
        return AspectRatioOption::ratio16x9;
    case P::custom:
        return AspectRatioOption::free;
    case P::percent90:
    case P::percent80:
    case P::percent60:
    case P::percent50:
    case P::percent40:
    case P::percent30:
    case P::percent20:
        break;
    }
    return std::nullopt;
}

// The counterpart of selectedAspectRatioOption(): ratio9x16 gives ratio16x9 there and vertical
// here, and applyingBackgroundRatio() turns that pair back into ratio9x16. Presets without a
// direction give nothing.
std::optional<AspectRatioOrientation> orientationForPreset(ExportDimensionPreset preset) {
    using P = ExportDimensionPreset;
    switch (preset) {
    case P::ratio4x3:
    case P::ratio3x2:
    case P::ratio16x9:
        return AspectRatioOrientation::horizontal;
    case P::ratio3x4:
    case P::ratio2x3:
    case P::ratio9x16:
        return AspectRatioOrientation::vertical;
    case P::original:
    case P::ratio1x1:
    case P::percent90:
    case P::percent80:
    case P::percent60:
    case P::percent50:
    case P::percent40:
    case P::percent30:
    case P::percent20:
    case P::custom:
        break;
    }
    return std::nullopt;
}

ExportSettings applyingBackgroundRatio(ExportSettings settings, AspectRatioOption option,
                                       AspectRatioOrientation orientation, QSizeF naturalSize) {
    using P = ExportDimensionPreset;
    const bool vertical = orientation == AspectRatioOrientation::vertical;
    // Sets the preset for the wanted direction and locks the shape, so that a side entered later
    // keeps the other in proportion.
    const auto ratio = [&](P landscape, P portrait) {
        settings.dimensionPreset = vertical ? portrait : landscape;
        settings.aspectRatioLocked = true;
    };
    switch (option) {
    // Only the preset changes; the lock and the custom sides stay as they were.
    case AspectRatioOption::automatic:
        settings.dimensionPreset = P::original;
        break;
    case AspectRatioOption::free: {
        // The size is asked for while the old preset is still set, so free sizing starts from the
        // output chosen so far. If that is empty on both sides, the stored custom sides are used
        // instead.
        QSizeF size = settings.exportSize(naturalSize);
        if (size.width() == 0 && size.height() == 0)
            size = QSizeF(settings.customWidth, settings.customHeight);
        settings.customWidth = int(VideoEditorExportLayout::evenDimension(size.width()));
        settings.customHeight = int(VideoEditorExportLayout::evenDimension(size.height()));
        settings.dimensionPreset = P::custom;
        // Free means that either side can be entered without moving the other, so the lock is
        // released.
        settings.aspectRatioLocked = false;
        break;
    }
    case AspectRatioOption::square:
        settings.dimensionPreset = P::ratio1x1;
        settings.aspectRatioLocked = true;
        break;
    case AspectRatioOption::ratio4x3:
        ratio(P::ratio4x3, P::ratio3x4);
        break;
    case AspectRatioOption::ratio3x2:
        ratio(P::ratio3x2, P::ratio2x3);
        break;
    case AspectRatioOption::ratio16x9:
        ratio(P::ratio16x9, P::ratio9x16);
        break;
    }
    return settings;
}

} // namespace VideoExportDimensionRules
