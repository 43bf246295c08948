#pragma once

#include <QString>

// The numbers the settings rows show from stored doubles. The file may hold any double; a value
// that is not a number reads as 0, and one past the integer range is clamped to it, so that no
// conversion is undefined.
namespace SettingValueText {

// The whole part, the fraction dropped.
qint64 wholeNumber(double value);
// value × 100, rounded to the nearest whole number (0.29 shows 29).
qint64 percent(double value);
// One decimal, rounded ("0.7" for 7 × 0.1).
QString oneDecimal(double value);

} // namespace SettingValueText
