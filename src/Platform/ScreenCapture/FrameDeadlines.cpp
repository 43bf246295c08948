/*
 * Keeps the account of a stream's deadlines as one index that only moves forward. Each outcome
 * call turns its time into an index, books the deadlines in between as idle, lost or skipped, and
 * leaves the index on the next one due. Losses also pass through `note`, which grows the open run
 * or closes it into a short list sorted widest first.
 */
#include "FrameDeadlines.h"

#include <algorithm>

namespace {

// Floor division: times before the start belong to no deadline yet.
int64_t floorDiv(int64_t a, int64_t b) {
    // Plain division rounds towards zero, which would put -1 / 60 at 0; this gives -((1 + 59) /
    // 60) = -1. The divisor must be positive.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

QString FrameDeadlines::stageName(Stage stage) {
    switch (stage) {
    case Stage::wake:
        return QStringLiteral("wake");
    case Stage::damageTest:
        return QStringLiteral("damageTest");
    case Stage::grab:
        return QStringLiteral("grab");
    case Stage::compose:
        return QStringLiteral("compose");
    case Stage::handOff:
        return QStringLiteral("handOff");
    case Stage::buffers:
        return QStringLiteral("buffers");
    case Stage::writer:
        return QStringLiteral("writer");
    }
    return {};
}

int64_t FrameDeadlines::StageMicros::of(Stage stage) const {
    switch (stage) {
    case Stage::wake:
        return wake;
    case Stage::damageTest:
        return damageTest;
    case Stage::grab:
        return grab;
    case Stage::compose:
        return compose;
    case Stage::handOff:
        return handOff;
    case Stage::buffers:
    case Stage::writer:
        return 0;
    }
    return 0;
}

FrameDeadlines::Stage FrameDeadlines::StageMicros::longest() const {
    Stage best = Stage::wake;
    for (Stage s : {Stage::damageTest, Stage::grab, Stage::compose, Stage::handOff})
        if (of(s) > of(best))
            best = s;
    return best;
}

FrameDeadlines::FrameDeadlines(int64_t startMicros, int fps)
    : m_start(startMicros), m_fps(std::max(1, fps)) {}

// Each deadline from the start, not from the one before: 1/60 s is no whole number of
// microseconds, and the movie's times would drift from the clock's.
int64_t FrameDeadlines::deadlineTime(int64_t index) const {
    // At 60 fps the offsets are 16666, 33333 and 50000: the rounding never adds up.
    return m_start + floorDiv(index * 1'000'000, m_fps);
}

int64_t FrameDeadlines::indexAt(int64_t t) const {
    // The largest index whose deadline is at or before t.
    int64_t index = floorDiv((t - m_start) * m_fps, 1'000'000);
    // Deadlines are rounded down, so the estimate can be one short: at 60 fps, 16666 µs after the
    // start gives 999960 / 1000000 = 0, though deadline 1 is due.
    while (deadlineTime(index + 1) <= t)
        ++index;
    while (index >= 0 && deadlineTime(index) > t)
        --index;
    return index;
}

void FrameDeadlines::idleUntil(int64_t testedAt) {
    // Moves on by at least one, even if the time given lies before the deadline due. With 5 due
    // and a test between deadlines 7 and 8, 5 to 7 are idle and 8 comes next.
    const int64_t next = std::max(m_index + 1, indexAt(testedAt) + 1);
    m_idle += next - m_index;
    m_index = next;
}

void FrameDeadlines::delivered(int64_t doneAt, const StageMicros& spent) {
    if (m_firstDelivered < 0)
        m_firstDelivered = m_index;
    ++m_delivered;
    // The last deadline passed by now is taken at once; those before it are lost.
    const int64_t passed = indexAt(doneAt);
    // With 5 delivered and 8 the last one passed, 6 and 7 are lost and 8 is due at once. Had only
    // 6 passed, nothing would be lost.
    if (passed > m_index + 1) {
        const Stage stage = spent.longest();
        lose(m_index + 1, passed - m_index - 1, stage, spent.of(stage));
    }
    m_index = std::max(m_index + 1, passed);
}

void FrameDeadlines::noBuffer(int64_t doneAt) {
    const int64_t passed = indexAt(doneAt);
    // Unlike after a delivery, the deadline due is itself lost: with 5 due and 8 passed, 5 to 7 go
    // and 8 is tried next.
    const int64_t next = std::max(m_index + 1, passed);
    lose(m_index, next - m_index, Stage::buffers, 0);
    m_index = next;
}

void FrameDeadlines::skipUntil(int64_t t) {
    // The `t - 1` keeps a deadline exactly at `t` in the movie; the maximum keeps the index from
    // moving back.
    const int64_t next = std::max(m_index, indexAt(t - 1) + 1);
    if (m_firstDelivered >= 0)
        m_skippedMicros += deadlineTime(next) - deadlineTime(m_index);
    m_index = next;
}

void FrameDeadlines::refused(int64_t deadlineMicros) {
    // `m_lost` stays as it is, because the frame also goes through `delivered`; the sum over the
    // stages can therefore exceed the lost count.
    ++m_lostByStage[size_t(Stage::writer)];
    note(indexAt(deadlineMicros), 1, Stage::writer, 0);
}

void FrameDeadlines::lose(int64_t firstIndex, int64_t frames, Stage stage, int64_t stageMicros) {
    m_lost += frames;
    m_lostByStage[size_t(stage)] += frames;
    note(firstIndex, frames, stage, stageMicros);
}

void FrameDeadlines::note(int64_t firstIndex, int64_t frames, Stage stage, int64_t stageMicros) {
    if (m_open && m_open->stage == stage && m_open->firstIndex + m_open->frames == firstIndex) {
        m_open->frames += frames;
        m_open->stageMicros = std::max(m_open->stageMicros, stageMicros);
        return;
    }
    // Timed with the skipped total saved when the run opened, so a later pause does not shift it.
    // Before any delivery, times count from deadline 0.
    if (m_open)
        keep({deadlineTime(m_open->firstIndex) - deadlineTime(std::max<int64_t>(0, m_firstDelivered)) -
                  m_open->skippedMicros,
              m_open->frames, m_open->stage, m_open->stageMicros});
    m_open = Open{firstIndex, frames, stage, stageMicros, m_skippedMicros};
}

std::vector<FrameDeadlines::Overrun> FrameDeadlines::overruns() const {
    FrameDeadlines copy = *this;
    // Indexes count from 0, so -2 cannot extend the open run and forces it into the list. Working
    // on a copy lets the real run go on growing.
    copy.note(-2, 0, Stage::wake, 0); // closes the open run
    copy.m_open.reset();
    return copy.m_overruns;
}

void FrameDeadlines::keep(Overrun run) {
    const auto wider = [](const Overrun& a, const Overrun& b) {
        return a.frames != b.frames ? a.frames > b.frames : a.stageMicros > b.stageMicros;
    };
    // The list is sorted, so its last entry is the narrowest; a new run that only ties with it is
    // dropped.
    if (int(m_overruns.size()) == kKeptOverruns) {
        if (!wider(run, m_overruns.back()))
            return;
        m_overruns.pop_back();
    }
    m_overruns.insert(std::upper_bound(m_overruns.begin(), m_overruns.end(), run, wider), run);
}
