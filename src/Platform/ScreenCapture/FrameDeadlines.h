#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The deadlines of a recording stream, at 1/fps of the monotonic clock from its start, and what
// became of each one: delivered (grabbed and handed on), idle (nothing had changed by the time it
// was tested) or lost (passed by more than a frame while a stage of the frame before overran, or
// every buffer was still out). Every deadline up to the end is exactly one of the three, so what
// a movie lacks is told whole. A lost run is kept with the stage that took longest in the pass
// that overran. Only arithmetic on the times it is given: the stream's thread owns it.
class FrameDeadlines {
public:
    // What the grabbing thread spends on a frame, in its order: waking up after its deadline, asking
    // the change watch, reading the pixels, drawing over them, handing the frame on; `buffers`: no
    // buffer was free (the writer still held them all); `writer`: the writer's queue refused it.
    enum class Stage { wake, damageTest, grab, compose, handOff, buffers, writer };
    static constexpr int kStages = 7;
    static QString stageName(Stage stage);

    struct StageMicros {
        int64_t wake = 0, damageTest = 0, grab = 0, compose = 0, handOff = 0;
        // The longest of the five, `wake` on a tie with nothing spent.
        Stage longest() const;
        int64_t of(Stage stage) const;
    };
    // A run of frames missing from the movie: the deadline it starts at (microseconds after the
    // first delivered one), how many, and the stage that overran with its (longest) time. Runs of
    // one stage at neighbouring deadlines are one run.
    struct Overrun {
        int64_t atMicros = 0;
        int64_t frames = 0;
        Stage stage = Stage::wake;
        int64_t stageMicros = 0;
    };
    // The runs kept: the widest (then the slowest) this many.
    static constexpr int kKeptOverruns = 16;

    FrameDeadlines(int64_t startMicros, int fps);

    // The time of the deadline now due.
    int64_t deadline() const { return deadlineTime(m_index); }
    int64_t deadlineTime(int64_t index) const;
    // Whether the deadline due has passed at `now`.
    bool isDue(int64_t now) const { return now >= deadline(); }

    // Nothing had changed when tested at `testedAt`: every deadline up to then is idle.
    void idleUntil(int64_t testedAt);
    // The frame of the deadline due handed on at `doneAt`. Deadlines passed meanwhile by more than a
    // frame are lost to the stage that took longest; one passed by less is due at once.
    void delivered(int64_t doneAt, const StageMicros& spent);
    // No buffer was free for the deadline due: it is lost, with those passed since.
    void noBuffer(int64_t doneAt);
    // A delivered frame the writer's queue refused (it counts those itself): kept as a run only.
    void refused(int64_t deadlineMicros);
    // The deadlines before `t` are none of the movie's (a pause): neither delivered, idle nor lost,
    // and the runs after them are timed in the movie, without them.
    void skipUntil(int64_t t);
    // Whether every deadline up to `end` was seen.
    bool reached(int64_t end) const { return deadline() > end; }

    int64_t deliveredCount() const { return m_delivered; }
    int64_t idleCount() const { return m_idle; }
    int64_t lostCount() const { return m_lost; }
    // Lost frames per stage, `writer` included.
    const std::array<int64_t, kStages>& lostByStage() const { return m_lostByStage; }
    std::vector<Overrun> overruns() const;

private:
    // The index of the last deadline at or before `t`.
    int64_t indexAt(int64_t t) const;
    void lose(int64_t firstIndex, int64_t frames, Stage stage, int64_t stageMicros);
    void keep(Overrun run);
    void note(int64_t firstIndex, int64_t frames, Stage stage, int64_t stageMicros);

    int64_t m_start;
    int m_fps;
    int64_t m_index = 0;
    int64_t m_firstDelivered = -1;
    int64_t m_skippedMicros = 0; // deadlines skipped since the first delivered one, in time
    int64_t m_delivered = 0, m_idle = 0, m_lost = 0;
    std::array<int64_t, kStages> m_lostByStage{};
    std::vector<Overrun> m_overruns;
    // The newest run, still growing while the next deadlines go the same way.
    struct Open {
        int64_t firstIndex = 0, frames = 0;
        Stage stage = Stage::wake;
        int64_t stageMicros = 0;
        int64_t skippedMicros = 0;
    };
    std::optional<Open> m_open;
};
