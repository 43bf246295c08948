/*
 * Converts between QColor, the stored four components and their JSON object, clamping on the way
 * in from a QColor but not when reading JSON.
 */
#include "Shared/Models/RGBAColor.h"

#include <algorithm>

std::optional<RGBAColor> RGBAColor::from(const QColor& color) {
    if (!color.isValid())
        return std::nullopt;
    // Extended-range colours convert through half floats; every other spec keeps its 16 bits.
    const QColor c = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    const auto unit = [](float v) { return std::clamp(double(v), 0.0, 1.0); };
    return RGBAColor{unit(c.redF()), unit(c.greenF()), unit(c.blueF()), unit(c.alphaF())};
}

// Alpha is clamped because QColor::fromRgbF accepts it only within 0…1, unlike the other three
// components.
QColor RGBAColor::color() const {
    // As stored, without clamping the colour: components outside 0…1 make an extended-range colour.
    return QColor::fromRgbF(float(red), float(green), float(blue), float(std::clamp(alpha, 0.0, 1.0)));
}

QJsonObject RGBAColor::toJson() const {
    return {{QStringLiteral("red"), red},
            {QStringLiteral("green"), green},
            {QStringLiteral("blue"), blue},
            {QStringLiteral("alpha"), alpha}};
}

JsonDecoded<RGBAColor> RGBAColor::fromJson(const QJsonObject& o) {
    const auto r = JsonCoding::number(o, QStringLiteral("red"));
    const auto g = JsonCoding::number(o, QStringLiteral("green"));
    const auto b = JsonCoding::number(o, QStringLiteral("blue"));
    const auto a = JsonCoding::number(o, QStringLiteral("alpha"));
    // Pointers avoid copying the results; the first failure in the order red, green, blue, alpha
    // is the one reported.
    for (const auto* v : {&r, &g, &b, &a})
        if (!*v)
            return std::unexpected(v->error());
    // Values are kept as read, so a stored red of 1.2 stays 1.2.
    return RGBAColor{*r, *g, *b, *a};
}
