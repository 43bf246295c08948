#pragma once

#include "Shared/Models/JsonCoding.h"

#include <QColor>
#include <QJsonObject>

#include <optional>

// A colour as sRGB components and alpha, the stored form of every colour the editors keep.
struct RGBAColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    // Nothing for a colour without sRGB components (an invalid QColor); components of an
    // extended-range colour are clamped into 0…1.
    static std::optional<RGBAColor> from(const QColor& color);
    QColor color() const;

    QJsonObject toJson() const;
    static JsonDecoded<RGBAColor> fromJson(const QJsonObject& object);

    bool operator==(const RGBAColor&) const = default;
};
