/*
 * Records where the mouse is, relative to the recording rectangle, against a clock that stands
 * still during pauses. start() clears the previous run, then a timer and an optional mouse monitor
 * both feed appendCurrentSample, which drops near-simultaneous repeats. pause(), resume() and
 * stop() force a sample at their boundary. stop() returns the samples and derives the timing
 * diagnostics; both remain held until reset() or the next start().
 */
#include "RecordingMouseTracker.h"

#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <numeric>

// m_sampleInterval is computed from m_samplesPerSecond, so that member must be declared before it.
RecordingMouseTracker::RecordingMouseTracker(
    QRectF recordingRect, int fps, std::function<double()> uptimeProvider,
    std::function<QPointF()> mouseLocationProvider,
    std::function<MonitorToken(std::function<void()>)> mouseMonitorInstaller,
    std::function<void(MonitorToken)> mouseMonitorRemover)
    : m_recordingRect(recordingRect), m_samplesPerSecond(resolvedSamplesPerSecond(fps)),
      m_sampleInterval(1.0 / m_samplesPerSecond), m_uptime(std::move(uptimeProvider)),
      m_location(std::move(mouseLocationProvider)), m_installMonitor(std::move(mouseMonitorInstaller)),
      m_removeMonitor(std::move(mouseMonitorRemover)) {}

// The flag is cleared before the monitor is removed, so a callback arriving during removal adds no
// sample.
RecordingMouseTracker::~RecordingMouseTracker() {
    *m_alive = false;
    reset();
}

int RecordingMouseTracker::resolvedSamplesPerSecond(int fps) {
    // Twice the frame rate, held between 60 and 120: 24 fps gives 60, 50 gives 100, 144 gives 120.
    return std::max(std::min(2 * fps, 120), 60);
}

std::optional<double> RecordingMouseTracker::currentElapsedTime() const {
    if (!m_startUptime)
        return std::nullopt;
    // While paused, the moment of the pause stands in for now. Started at 10, paused at 14 and
    // resumed at 17, the clock reads 7 at uptime 20.
    const double now = m_pausedAtUptime ? *m_pausedAtUptime : m_uptime();
    return std::max(0.0, now - *m_startUptime - m_accumulatedPausedDuration);
}

void RecordingMouseTracker::appendCurrentSample(bool force) {
    if (m_pausedAtUptime && !force)
        return;
    const auto t = currentElapsedTime();
    if (!t || m_recordingRect.width() <= 0 || m_recordingRect.height() <= 0)
        return;
    const QPointF p = m_location ? m_location() : QPointF();
    const QRectF& r = m_recordingRect;
    const double x = std::clamp((p.x() - r.left()) / r.width(), 0.0, 1.0);
    // Y is flipped: the rectangle's smallest y maps to 1 and its largest to 0. With top 100 and
    // height 200, a pointer at 150 gives 0.75.
    const double y = std::clamp(1.0 - (p.y() - r.top()) / r.height(), 0.0, 1.0);
    // The minimum edges are inside, the maximum ones outside.
    const bool inside = p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
    // Only an unchanged position is dropped, and only when it comes within about 4.2 ms of the
    // last sample. A resting pointer therefore still gets samples from the timer, while forced
    // ones are kept regardless.
    if (!force && !m_samples.empty()) {
        const RecordedMouseSample& last = m_samples.back();
        if (last.isInsideCapture == inside && last.normalizedX == x && last.normalizedY == y &&
            *t - last.time < std::min(m_sampleInterval * 0.5, 1.0 / 240))
            return;
    }
    m_samples.push_back({*t, x, y, inside});
}

void RecordingMouseTracker::installGlobalMouseMonitor() {
    if (m_monitor || !m_installMonitor)
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_monitor = m_installMonitor([this, alive] {
        if (alive.lock() && *alive.lock())
            appendCurrentSample(false);
    });
}

void RecordingMouseTracker::start() {
    reset();
    // Must precede the first sample, which is discarded while there is no start time.
    m_startUptime = m_uptime();
    appendCurrentSample(true);
    installGlobalMouseMonitor();
    m_timer = std::make_unique<QTimer>();
    m_timer->setTimerType(Qt::PreciseTimer);
    // Rounded to whole milliseconds: 60 per second gives 17 ms, 120 gives 8 ms.
    m_timer->setInterval(int(std::lround(m_sampleInterval * 1000)));
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { appendCurrentSample(false); });
    m_timer->start();
}

void RecordingMouseTracker::pause() {
    if (!m_startUptime || m_pausedAtUptime)
        return;
    appendCurrentSample(true);
    m_pausedAtUptime = m_uptime();
}

void RecordingMouseTracker::resume() {
    if (!m_pausedAtUptime)
        return;
    // The pause is added to the total before its start is cleared, and the sample follows both, so
    // its time continues from where the clock stopped.
    m_accumulatedPausedDuration += m_uptime() - *m_pausedAtUptime;
    m_pausedAtUptime.reset();
    appendCurrentSample(true);
}

std::vector<RecordedMouseSample> RecordingMouseTracker::stop() {
    // Taken before the pause state is cleared, so stopping while paused stamps the last sample
    // with the frozen time.
    appendCurrentSample(true);
    m_timer.reset();
    if (m_monitor) {
        if (m_removeMonitor)
            m_removeMonitor(m_monitor);
        m_monitor.reset();
    }
    m_pausedAtUptime.reset();
    m_diagnostics = buildDiagnostics(m_samples);
    return m_samples;
}

void RecordingMouseTracker::reset() {
    m_timer.reset();
    if (m_monitor) {
        if (m_removeMonitor)
            m_removeMonitor(m_monitor);
        m_monitor.reset();
    }
    m_samples.clear();
    m_startUptime.reset();
    m_pausedAtUptime.reset();
    m_accumulatedPausedDuration = 0;
    m_diagnostics.reset();
}

std::optional<RecordingMouseTracker::TrackingDiagnostics>
RecordingMouseTracker::buildDiagnostics(const std::vector<RecordedMouseSample>& samples) {
    if (samples.size() < 2)
        return std::nullopt;
    TrackingDiagnostics d;
    d.sampleCount = int(samples.size());
    d.duration = std::max(samples.back().time - samples.front().time, 0.0);
    // Samples that all share one time yield only the count and a zero duration, which avoids
    // dividing by zero below.
    if (d.duration == 0)
        return d;
    std::vector<double> gaps;
    for (size_t i = 1; i < samples.size(); ++i)
        gaps.push_back((samples[i].time - samples[i - 1].time) * 1000);
    const size_t n = gaps.size();
    d.averageIntervalMs = std::accumulate(gaps.begin(), gaps.end(), 0.0) / double(n);
    std::sort(gaps.begin(), gaps.end());
    // The index is rounded down without interpolation: 20 gaps give 18.05, hence index 18, the
    // second largest.
    d.p95IntervalMs = gaps[std::min(n - 1, size_t(0.95 * double(n - 1)))];
    // Counts gaps rather than samples: 61 samples over one second make 60 per second.
    d.effectiveSamplesPerSecond = double(d.sampleCount - 1) / d.duration;
    return d;
}
