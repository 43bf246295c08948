#pragma once

#include <optional>
#include <vector>

// Puts decoded frames onto the fixed output grid: each grid slot shows the latest decoded frame
// at or before its time, and slots that show the same frame merge into one GIF frame.
class GIFFrameTimeline {
public:
    struct Event {
        enum class Kind { begin, flush };
        Kind kind;
        int value; // begin: decoded frame index; flush: delay in hundredths of a second

        static Event begin(int index) { return {Kind::begin, index}; }
        static Event flush(int delay) { return {Kind::flush, delay}; }
        bool operator==(const Event&) const = default;
    };

    GIFFrameTimeline(double durationSeconds, int fps);

    // `t`: seconds since the first decoded frame. Runs before that frame becomes current.
    std::vector<Event> advance(double t);
    void setCurrent(int sampleIndex);
    std::vector<Event> finish();

    // Hundredths between two times, both rounded first so that delays add up to the end time.
    static int delay(double from, double to);

    double interval() const { return m_interval; }
    int gridCount() const { return m_gridCount; }
    int gridIndex() const { return m_gridIndex; }

private:
    double gridTime(int i) const { return m_interval * i; }
    void resolveGridPoint(int i, std::vector<Event>& events);

    double m_interval;
    int m_gridCount;
    int m_gridIndex = 0;
    std::optional<int> m_currentSample;
    std::optional<int> m_pendingSample;
    double m_pendingStart = 0;
};
