/*
 * Turns palette entries into raw text, paint colour, text colour and localized name, and turns an
 * arbitrary colour back into an entry. Both directions read the same private swatch table, so a
 * changed shade alters painting and matching together. The raw texts go into the stored drawing
 * settings, so renaming one makes earlier settings lose that colour.
 */
#include "Features/Annotate/Models/AnnotateQuorColor.h"

#include "Shared/Localization/Texts/AnnotateQuor.h"
#include "Shared/Models/RGBAColor.h"

#include <cmath>

QString toRaw(AnnotateQuorColor value) {
    switch (value) {
    case AnnotateQuorColor::red:
        return QStringLiteral("red");
    case AnnotateQuorColor::yellow:
        return QStringLiteral("yellow");
    case AnnotateQuorColor::green:
        return QStringLiteral("green");
    case AnnotateQuorColor::blue:
        return QStringLiteral("blue");
    case AnnotateQuorColor::black:
        return QStringLiteral("black");
    case AnnotateQuorColor::grey:
        return QStringLiteral("grey");
    case AnnotateQuorColor::white:
        return QStringLiteral("white");
    }
    return {};
}

namespace {

// Channels are 8-bit values, 0 to 255; matchingQuorColor divides them by 255 to compare.
struct Swatch {
    int red, green, blue;
};

Swatch swatch(AnnotateQuorColor value) {
    switch (value) {
    case AnnotateQuorColor::red:
        return {245, 74, 69};
    case AnnotateQuorColor::yellow:
        return {255, 198, 10};
    case AnnotateQuorColor::green:
        return {52, 199, 36};
    case AnnotateQuorColor::blue:
        return {51, 112, 255};
    case AnnotateQuorColor::black:
        return {0, 0, 0};
    case AnnotateQuorColor::grey:
        return {143, 149, 158};
    case AnnotateQuorColor::white:
        return {255, 255, 255};
    }
    return {};
}

} // namespace

QColor color(AnnotateQuorColor value) {
    const Swatch s = swatch(value);
    return QColor(s.red, s.green, s.blue);
}

// Yellow and white get near-black text, the other entries white text; a new light entry must be
// added here to stay legible.
bool prefersDarkForeground(AnnotateQuorColor value) {
    return value == AnnotateQuorColor::yellow || value == AnnotateQuorColor::white;
}

QColor contrastingTextColor(AnnotateQuorColor value) {
    return prefersDarkForeground(value) ? QColor(31, 35, 41) : QColor(Qt::white);
}

QString displayName(AnnotateQuorColor value) {
    switch (value) {
    case AnnotateQuorColor::red:
        return L10n::AnnotateQuor::colorRed();
    case AnnotateQuorColor::yellow:
        return L10n::AnnotateQuor::colorYellow();
    case AnnotateQuorColor::green:
        return L10n::AnnotateQuor::colorGreen();
    case AnnotateQuorColor::blue:
        return L10n::AnnotateQuor::colorBlue();
    case AnnotateQuorColor::black:
        return L10n::AnnotateQuor::colorBlack();
    case AnnotateQuorColor::grey:
        return L10n::AnnotateQuor::colorGrey();
    case AnnotateQuorColor::white:
        return L10n::AnnotateQuor::colorWhite();
    }
    return {};
}

// Tries the entries in allCases order once colours that are too transparent are rejected. The
// swatches lie far enough apart that no colour can match two of them.
std::optional<AnnotateQuorColor> matchingQuorColor(const QColor& c) {
    const auto rgba = RGBAColor::from(c);
    // QColor keeps 16 bits per channel: an alpha set to 0.5 reads back as 32768 / 65535.
    if (!rgba || rgba->alpha <= 0.5 + 0.5 / 65535)
        return std::nullopt;
    for (AnnotateQuorColor entry : allCases<AnnotateQuorColor>()) {
        const Swatch s = swatch(entry);
        // 0.02 of the unit range is 5.1 steps of 255, so a channel may be off by 5 but not by 6:
        // (250, 200, 10) still matches yellow (255, 198, 10).
        if (std::abs(rgba->red - s.red / 255.0) < 0.02 && std::abs(rgba->green - s.green / 255.0) < 0.02 &&
            std::abs(rgba->blue - s.blue / 255.0) < 0.02)
            return entry;
    }
    return std::nullopt;
}
