/*
 * Converts between QColor and the configuration file's hex text, and supplies the click
 * highlight's colour. Writing goes through sRGB components and clampByte to two hex digits each.
 * Reading checks the shape of the text before any number is parsed and gives nullopt for whatever
 * does not fit. The stored highlight colour runs through that same reader, with a computed default
 * behind it.
 */
#include "ZelkConfigurationColor.h"

#include "Services/Capture/Recording/RecordingSettings.h"

#include <QColorSpace>
#include <QColorTransform>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace ZelkConfigurationColor {

// Rounds to the nearest byte rather than truncating: 0.5 * 255 = 127.5 gives 128. Components
// outside 0...1 end at 0 or 255.
int clampByte(double component) {
    return static_cast<int>(std::round(std::clamp(component, 0.0, 1.0) * 255.0));
}

QString hexString(const QColor& color) {
    const QColor rgb = color.toRgb();
    const int alpha = clampByte(rgb.alphaF());
    QString text = QStringLiteral("#%1%2%3")
                       .arg(clampByte(rgb.redF()), 2, 16, QLatin1Char('0'))
                       .arg(clampByte(rgb.greenF()), 2, 16, QLatin1Char('0'))
                       .arg(clampByte(rgb.blueF()), 2, 16, QLatin1Char('0'));
    // Opacity is judged on the rounded byte, so an alpha of 0.999 (254.7, rounded to 255) is
    // written without the alpha pair.
    if (alpha != 255)
        text += QStringLiteral("%1").arg(alpha, 2, 16, QLatin1Char('0'));
    return text.toUpper();
}

std::optional<QColor> color(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(u'#'))
        return std::nullopt;
    const QString digits = trimmed.mid(1);
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    // isxdigit is defined for byte values only: anything beyond ASCII is refused before it.
    if (!std::ranges::all_of(digits, [](QChar c) { return c.unicode() < 128 && std::isxdigit(c.unicode()); }))
        return std::nullopt;
    bool ok = false;
    const quint32 value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    if (digits.size() == 6)
        return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    // Alpha is the last pair here, not the first as in Qt's #AARRGGBB: 11223380 gives red 0x11,
    // green 0x22, blue 0x33, alpha 0x80.
    return QColor::fromRgb(value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

QColor defaultMouseHighlightColor() {
    const QColorTransform toSRGB =
        QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace(QColorSpace::SRgb));
    const QColor mapped = toSRGB.map(QColor::fromRgbF(0.068f, 0.222f, 1.0f));
    // Out-of-gamut components come back beyond 0...1; the file holds them clipped.
    return QColor::fromRgbF(std::clamp(mapped.redF(), 0.0f, 1.0f), std::clamp(mapped.greenF(), 0.0f, 1.0f),
                            std::clamp(mapped.blueF(), 0.0f, 1.0f));
}

QColor storedMouseHighlightColor(const UserDefaults& defaults) {
    return color(RecordingSettings::mouseHighlightColor.read(defaults))
        .value_or(defaultMouseHighlightColor());
}

} // namespace ZelkConfigurationColor
