#pragma once

// moc cannot parse the concepts behind <compare>; it needs nothing of it.
#ifndef Q_MOC_RUN
#include <compare>
#endif
#include <cstdint>
#include <optional>

// A rational time on a media timeline: value / timescale seconds. Edits use timescale 600, frame
// durations 60000. Invalid and indefinite times compare and add as the movie libraries expect,
// and every reader that needs seconds refuses them.
class MediaTime {
public:
    static constexpr int32_t editTimescale = 600;
    static constexpr int32_t frameTimescale = 60000;

    constexpr MediaTime() = default; // invalid
    constexpr MediaTime(int64_t value, int32_t timescale)
        : m_value(value), m_timescale(timescale), m_kind(timescale > 0 ? Kind::numeric : Kind::invalid) {}

    static constexpr MediaTime invalid() { return {}; }
    static constexpr MediaTime indefinite() {
        MediaTime t;
        t.m_kind = Kind::indefinite;
        return t;
    }
    static constexpr MediaTime zero() { return {0, 1}; }
    // Nearest tick, halves away from zero; not a number, an infinity or a time whose tick count
    // does not fit gives an invalid time.
    static MediaTime fromSeconds(double seconds, int32_t timescale = editTimescale);

    constexpr int64_t value() const { return m_value; }
    constexpr int32_t timescale() const { return m_timescale; }
    constexpr bool isValid() const { return m_kind != Kind::invalid; }
    constexpr bool isIndefinite() const { return m_kind == Kind::indefinite; }
    constexpr bool isNumeric() const { return m_kind == Kind::numeric; }

    // Seconds of a numeric time; none for an invalid or indefinite one.
    std::optional<double> seconds() const;
    // The same time on another timescale, to the nearest tick; invalid when it does not fit.
    MediaTime convertedTo(int32_t timescale) const;
    // Limited to lower...upper; none when this time or a bound is not numeric or the bounds are reversed.
    std::optional<MediaTime> clamped(MediaTime lower, MediaTime upper) const;

    // Exact on a common timescale where one fits, else on the finer of the two, rounded; an
    // overflow gives an invalid time. Indefinite stays indefinite; indefinite minus indefinite is invalid.
    MediaTime operator+(MediaTime other) const;
    MediaTime operator-(MediaTime other) const;

    // Numeric times compare by value across timescales (9000/600 == 900000/60000). Indefinite is
    // later than every numeric time; an invalid time is unordered against everything but another invalid.
    std::partial_ordering operator<=>(const MediaTime& other) const;
    bool operator==(const MediaTime& other) const;

private:
    enum class Kind : uint8_t { invalid, numeric, indefinite };
    MediaTime combined(MediaTime other, int sign) const;

    int64_t m_value = 0;
    int32_t m_timescale = 0;
    Kind m_kind = Kind::invalid;
};
