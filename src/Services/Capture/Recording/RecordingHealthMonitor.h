#pragma once

#include <cstdint>
#include <optional>

// What the recorder's once-a-second health check decides: it looks every fifth tick, warns once
// a recording when more than a tenth of the last five seconds' frames were lost, and reports one
// interruption a recording.
class RecordingHealthMonitor {
public:
    // A new recording: nothing looked at, warned of or reported yet.
    void arm() { *this = {}; }
    // True on every fifth tick.
    bool isCheckDue() { return ++m_tick % 5 == 0; }
    // `lostSoFar`: every frame lost since the recording began. The frames lost since the last
    // check when they call for the warning, once a recording; none otherwise.
    std::optional<std::int64_t> lostFramesWarning(std::int64_t lostSoFar, int fps);
    // True the first time only.
    bool claimInterruption();

private:
    int m_tick = 0;
    std::int64_t m_lostAtLastCheck = 0;
    bool m_didWarnLostFrames = false;
    bool m_didReportInterruption = false;
};
