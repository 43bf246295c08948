#include "Features/VideoEditor/Models/MediaTime.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace {

using Int128 = __int128;

constexpr Int128 int64Max = std::numeric_limits<int64_t>::max();
constexpr Int128 int64Min = std::numeric_limits<int64_t>::min();

// value · to / from, to the nearest integer with halves away from zero.
std::optional<int64_t> rescaled(int64_t value, int32_t from, int32_t to) {
    const Int128 scaled = Int128(value) * to;
    Int128 q = scaled / from;
    const Int128 r = scaled % from;
    if (r != 0 && 2 * (r < 0 ? -r : r) >= from)
        q += scaled < 0 ? -1 : 1;
    if (q > int64Max || q < int64Min)
        return std::nullopt;
    return int64_t(q);
}

} // namespace

MediaTime MediaTime::fromSeconds(double seconds, int32_t timescale) {
    if (timescale <= 0 || !std::isfinite(seconds))
        return invalid();
    const double ticks = std::round(seconds * double(timescale));
    // 2^63 is the first double outside int64.
    if (!std::isfinite(ticks) || std::fabs(ticks) >= 9223372036854775808.0)
        return invalid();
    return {int64_t(ticks), timescale};
}

std::optional<double> MediaTime::seconds() const {
    if (!isNumeric())
        return std::nullopt;
    return double(m_value) / double(m_timescale);
}

MediaTime MediaTime::convertedTo(int32_t timescale) const {
    if (!isNumeric())
        return *this;
    if (timescale <= 0)
        return invalid();
    const auto v = rescaled(m_value, m_timescale, timescale);
    return v ? MediaTime(*v, timescale) : invalid();
}

std::optional<MediaTime> MediaTime::clamped(MediaTime lower, MediaTime upper) const {
    if (!isNumeric() || !lower.isNumeric() || !upper.isNumeric() || upper < lower)
        return std::nullopt;
    if (*this < lower)
        return lower;
    if (*this > upper)
        return upper;
    return *this;
}

MediaTime MediaTime::combined(MediaTime other, int sign) const {
    if (!isValid() || !other.isValid())
        return invalid();
    if (isIndefinite() && other.isIndefinite())
        return sign > 0 ? indefinite() : invalid();
    if (isIndefinite() || other.isIndefinite())
        return indefinite();
    int32_t scale = std::max(m_timescale, other.m_timescale);
    const int64_t common = std::lcm(int64_t(m_timescale), int64_t(other.m_timescale));
    if (common <= std::numeric_limits<int32_t>::max())
        scale = int32_t(common);
    const auto a = rescaled(m_value, m_timescale, scale);
    const auto b = rescaled(other.m_value, other.m_timescale, scale);
    if (!a || !b)
        return invalid();
    const Int128 sum = Int128(*a) + sign * Int128(*b);
    if (sum > int64Max || sum < int64Min)
        return invalid();
    return {int64_t(sum), scale};
}

MediaTime MediaTime::operator+(MediaTime other) const {
    return combined(other, 1);
}

MediaTime MediaTime::operator-(MediaTime other) const {
    return combined(other, -1);
}

std::partial_ordering MediaTime::operator<=>(const MediaTime& other) const {
    if (!isValid() || !other.isValid())
        return !isValid() && !other.isValid() ? std::partial_ordering::equivalent
                                              : std::partial_ordering::unordered;
    if (isIndefinite() || other.isIndefinite()) {
        if (isIndefinite() && other.isIndefinite())
            return std::partial_ordering::equivalent;
        return isIndefinite() ? std::partial_ordering::greater : std::partial_ordering::less;
    }
    // Cross products in 128 bits: ten hours at 60000 against any timescale stays far inside.
    return Int128(m_value) * other.m_timescale <=> Int128(other.m_value) * m_timescale;
}

bool MediaTime::operator==(const MediaTime& other) const {
    return (*this <=> other) == std::partial_ordering::equivalent;
}
