/*
 * Holds the length limit of each output kind and formats seconds as clock text; the limits are
 * only reported and displayed here, not enforced.
 */
#include "RecordingLimits.h"

#include <algorithm>
#include <cmath>

namespace RecordingLimits {

namespace {
QString twoDigits(qint64 value) {
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}
} // namespace

int maxSeconds(RecordingOutputMode mode) {
    return mode == RecordingOutputMode::gif ? 300 : 3600;
}

QString clock(qint64 seconds) {
    // Negative input reads 00:00. Minutes may pass 59: 3600 gives "60:00" and 6125 gives "102:05".
    seconds = std::max<qint64>(0, seconds);
    return twoDigits(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

QString barTimeText(qint64 elapsedSeconds, RecordingOutputMode mode) {
    const int limit = maxSeconds(mode);
    // Elapsed time past the limit shows as the limit: 312 s of a GIF reads "05:00 / 05:00".
    return clock(std::clamp<qint64>(elapsedSeconds, 0, limit)) + QStringLiteral(" / ") + clock(limit);
}

QString previewClock(double seconds) {
    qint64 s = 0;
    // NaN, infinite and negative lengths read 00:00:00. The cap keeps the conversion to qint64 in
    // range, as an overflowing cast is undefined; 3725.9 gives "01:02:05".
    if (std::isfinite(seconds) && seconds > 0)
        s = qint64(std::floor(std::min(seconds, 9.0e15)));
    return twoDigits(s / 3600) + QLatin1Char(':') + twoDigits(s % 3600 / 60) + QLatin1Char(':') +
           twoDigits(s % 60);
}

} // namespace RecordingLimits
