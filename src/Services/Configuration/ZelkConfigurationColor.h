#pragma once

#include <QColor>
#include <QString>
#include <optional>

class UserDefaults;

// The file's colour text: "#RRGGBB", or "#RRGGBBAA" when not fully opaque, in sRGB.
namespace ZelkConfigurationColor {

QString hexString(const QColor& color);
std::optional<QColor> color(const QString& text);
int clampByte(double component);
// The click highlight's default, Display P3 (0.068, 0.222, 1.0) clipped into sRGB.
QColor defaultMouseHighlightColor();
// The stored click-highlight colour; the default where none or an unreadable one is stored.
QColor storedMouseHighlightColor(const UserDefaults& defaults);

} // namespace ZelkConfigurationColor
