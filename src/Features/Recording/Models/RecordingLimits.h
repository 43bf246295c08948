#pragma once

#include "RecordingOutputMode.h"

#include <QString>

// The longest recording per output kind and the clock texts of the bar and the result player.
// Plain ASCII digits, no locale.
namespace RecordingLimits {
int maxSeconds(RecordingOutputMode mode); // 3600 for a movie, 300 for a GIF
QString clock(qint64 seconds);            // MM:SS, minutes not wrapped into hours
QString barTimeText(qint64 elapsedSeconds, RecordingOutputMode mode);
QString previewClock(double seconds); // HH:MM:SS
} // namespace RecordingLimits
