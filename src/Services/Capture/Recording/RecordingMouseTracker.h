#pragma once

#include "RecordingMetadata.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Samples the pointer while a recording runs: on a 60 to 120 Hz timer and on every pointer motion,
// as fractions of the recording rectangle (top-left origin), timed with the paused spans left out.
// Lives on the main thread. Positions are never logged.
class RecordingMouseTracker {
public:
    struct TrackingDiagnostics {
        int sampleCount = 0;
        double duration = 0;
        double effectiveSamplesPerSecond = 0;
        double averageIntervalMs = 0;
        double p95IntervalMs = 0;
    };
    using MonitorToken = std::shared_ptr<void>;

    // `recordingRect` in the coordinates `mouseLocationProvider` answers (global points, origin at
    // the bottom left). The installer calls its handler from the main thread on each motion.
    RecordingMouseTracker(QRectF recordingRect, int fps, std::function<double()> uptimeProvider,
                          std::function<QPointF()> mouseLocationProvider,
                          std::function<MonitorToken(std::function<void()>)> mouseMonitorInstaller,
                          std::function<void(MonitorToken)> mouseMonitorRemover);
    ~RecordingMouseTracker();

    static int resolvedSamplesPerSecond(int fps);
    int samplesPerSecond() const { return m_samplesPerSecond; }

    void start();
    void pause();
    void resume();
    std::vector<RecordedMouseSample> stop();
    void reset();
    const std::optional<TrackingDiagnostics>& diagnostics() const { return m_diagnostics; }
    const std::vector<RecordedMouseSample>& samples() const { return m_samples; }

    // One sample now; unforced ones are dropped while paused and when they repeat the previous
    // one within 1/240 s (the timer's and the monitor's reports of one position).
    void appendCurrentSample(bool force);
    static std::optional<TrackingDiagnostics>
    buildDiagnostics(const std::vector<RecordedMouseSample>& samples);

private:
    std::optional<double> currentElapsedTime() const;
    void installGlobalMouseMonitor();

    QRectF m_recordingRect;
    int m_samplesPerSecond;
    double m_sampleInterval;
    std::function<double()> m_uptime;
    std::function<QPointF()> m_location;
    std::function<MonitorToken(std::function<void()>)> m_installMonitor;
    std::function<void(MonitorToken)> m_removeMonitor;
    std::unique_ptr<QTimer> m_timer;
    MonitorToken m_monitor;
    std::vector<RecordedMouseSample> m_samples;
    std::optional<double> m_startUptime;
    std::optional<double> m_pausedAtUptime;
    double m_accumulatedPausedDuration = 0;
    std::optional<TrackingDiagnostics> m_diagnostics;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
