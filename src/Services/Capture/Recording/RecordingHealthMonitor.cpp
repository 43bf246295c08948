#include "RecordingHealthMonitor.h"

#include <utility>

std::optional<std::int64_t> RecordingHealthMonitor::lostFramesWarning(std::int64_t lostSoFar, int fps) {
    const std::int64_t recent = lostSoFar - std::exchange(m_lostAtLastCheck, lostSoFar);
    // More than a tenth of the last five seconds' frames: the movie visibly stutters.
    if (recent * 10 <= std::int64_t(fps) * 5 || std::exchange(m_didWarnLostFrames, true))
        return std::nullopt;
    return recent;
}

bool RecordingHealthMonitor::claimInterruption() {
    return !std::exchange(m_didReportInterruption, true);
}
