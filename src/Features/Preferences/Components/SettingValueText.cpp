#include "SettingValueText.h"

#include "Shared/Localization/L10n.h"

#include <cmath>
#include <limits>

namespace {

// 2^53: every double of this size is whole already, and the range stays exact as an integer.
constexpr double wholeLimit = 9007199254740992.0;

double finiteClamped(double value) {
    if (std::isnan(value))
        return 0;
    return std::clamp(value, -wholeLimit, wholeLimit);
}

} // namespace

namespace SettingValueText {

qint64 wholeNumber(double value) {
    return qint64(std::trunc(finiteClamped(value)));
}

qint64 percent(double value) {
    return qint64(std::round(finiteClamped(finiteClamped(value) * 100)));
}

QString oneDecimal(double value) {
    return L10n::locale().toString(finiteClamped(value), 'f', 1);
}

} // namespace SettingValueText
