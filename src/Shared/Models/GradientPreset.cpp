/*
 * Gives each gradient preset its raw name and its pair of colours. Both switches cover the same
 * eight presets, so a new one needs a case in each.
 */
#include "Shared/Models/GradientPreset.h"

#include "Shared/Models/SystemColors.h"

QString toRaw(GradientPreset value) {
    switch (value) {
    case GradientPreset::pinkOrange:
        return QStringLiteral("pinkOrange");
    case GradientPreset::bluePurple:
        return QStringLiteral("bluePurple");
    case GradientPreset::greenBlue:
        return QStringLiteral("greenBlue");
    case GradientPreset::orangeRed:
        return QStringLiteral("orangeRed");
    case GradientPreset::purplePink:
        return QStringLiteral("purplePink");
    case GradientPreset::blueGreen:
        return QStringLiteral("blueGreen");
    case GradientPreset::yellowOrange:
        return QStringLiteral("yellowOrange");
    case GradientPreset::cyanBlue:
        return QStringLiteral("cyanBlue");
    }
    return {};
}

// The order within a pair matters: greenBlue and blueGreen hold the same two colours and differ
// only in which comes first.
std::array<QColor, 2> colors(GradientPreset value) {
    using namespace SystemColors;
    switch (value) {
    case GradientPreset::pinkOrange:
        return {pink(), orange()};
    case GradientPreset::bluePurple:
        return {blue(), purple()};
    case GradientPreset::greenBlue:
        return {green(), blue()};
    case GradientPreset::orangeRed:
        return {orange(), red()};
    case GradientPreset::purplePink:
        return {purple(), pink()};
    case GradientPreset::blueGreen:
        return {blue(), green()};
    case GradientPreset::yellowOrange:
        return {yellow(), orange()};
    case GradientPreset::cyanBlue:
        return {cyan(), blue()};
    }
    // A value outside the enumerators gives two default QColors, which are invalid, so isValid()
    // tells them from a real pair.
    return {};
}
