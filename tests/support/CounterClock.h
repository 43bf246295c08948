#pragma once

// A window that shows the 4 ms ticks since it opened as bars, so that every frame of a recording
// of it tells its moment and differs from the one before (the counter wraps after 70 minutes), and
// the reading of those frames from a movie or a grab as ffmpeg decodes them.
#include <QByteArray>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace CounterClock {

constexpr int bits = 20;
constexpr int barWidth = 6;
constexpr int height = 36;

// White bars for the set bits, highest first.
class Window : public QWidget {
public:
    explicit Window(Qt::WindowFlags flags) {
        setWindowFlags(flags);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(bits * barWidth, CounterClock::height);
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        m_timer.start(4);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const quint32 ticks = quint32(m_clock.elapsed() / 4);
        for (int b = 0; b < bits; ++b)
            p.fillRect(b * barWidth, 0, barWidth, CounterClock::height,
                       (ticks >> (bits - 1 - b)) & 1 ? Qt::white : Qt::black);
    }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// The counter in row `row` of a grey frame of a clock's rectangle `width` wide.
inline quint32 counterOf(const uchar* frame, int width, int row) {
    quint32 v = 0;
    const uchar* line = frame + size_t(row) * width;
    for (int b = 0; b < bits; ++b)
        v = (v << 1) | (line[b * barWidth + barWidth / 2] > 128 ? 1u : 0u);
    return v;
}

// The ffmpeg output arguments that give the clock's rectangle `clock` (in the frame's pixels) of
// each frame as grey bytes, for `seconds` from the first frame (all of them without).
inline QStringList reading(const QRect& clock, std::optional<int> seconds = std::nullopt) {
    QStringList args;
    if (seconds)
        args << "-t" << QString::number(*seconds);
    return args << "-vf"
                << QStringLiteral("crop=%1:%2:%3:%4,format=gray")
                       .arg(clock.width())
                       .arg(clock.height())
                       .arg(clock.x())
                       .arg(clock.y())
                << "-fps_mode"
                << "passthrough"
                << "-f"
                << "rawvideo"
                << "-";
}

// The clock's rectangle `clock` of each frame of `movie`, as `reading` gives it.
inline QByteArray readMovie(const QString& movie, const QRect& clock,
                            std::optional<int> seconds = std::nullopt) {
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"),
                 QStringList{"-v", "error", "-i", movie, "-an"} + reading(clock, seconds));
    decode.waitForFinished(120000);
    return decode.readAllStandardOutput();
}

// What the frames read hold: how many, the changes of the counter from one frame to the next, the
// longest time between two moments shown one after the other (by the counters, so a stretch with
// no frame shows however the frames are numbered), the time from the first moment shown to the
// last, and with `acrossEdge` (the clock lies across an edge, its top rows on one side and its
// bottom rows on the other) the frames whose two rows differ, and those whose rows lie more than a
// tick (4 ms) apart.
struct Frames {
    int frames = 0;
    int changes = 0;
    double longestGapMs = 0;
    double spanMs = 0;
    int mixed = -1; // not read
    int apart = -1;
};

inline Frames framesOf(const QByteArray& grey, bool acrossEdge = false) {
    constexpr double tickMs = 4;
    Frames f;
    const int width = bits * barWidth;
    const qsizetype size = qsizetype(width) * CounterClock::height;
    std::optional<quint32> first, last;
    if (acrossEdge)
        f.mixed = f.apart = 0;
    for (qsizetype at = 0; at + size <= grey.size(); at += size, ++f.frames) {
        const auto* frame = reinterpret_cast<const uchar*>(grey.constData() + at);
        const quint32 v =
            counterOf(frame, width, acrossEdge ? CounterClock::height - 4 : CounterClock::height / 2);
        if (acrossEdge) {
            const qint64 other = counterOf(frame, width, 4);
            f.mixed += other != v ? 1 : 0;
            f.apart += std::abs(other - qint64(v)) > 1 ? 1 : 0;
        }
        if (last && v != *last) {
            ++f.changes;
            // The counter wraps at 2^bits ticks.
            const quint32 ticks = (v - *last) & ((1u << bits) - 1);
            if (ticks < (1u << (bits - 1))) // not a moment shown again out of turn
                f.longestGapMs = std::max(f.longestGapMs, ticks * tickMs);
        }
        if (!first)
            first = v;
        last = v;
    }
    if (first)
        f.spanMs = ((*last - *first) & ((1u << bits) - 1)) * tickMs;
    return f;
}

} // namespace CounterClock
