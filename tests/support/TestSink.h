#pragma once

#include "support/TestTone.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

// A null sink of the test's own on the private PulseAudio server, made the default of this
// process's sound connection (before its first stream), so that nothing another test plays is
// heard in its monitor. Empty `name()` when there is no server.
class TestSink {
public:
    static QString defaultName() {
        return QStringLiteral("zr_test_player_%1").arg(QCoreApplication::applicationPid());
    }
    TestSink() {
        if (qEnvironmentVariable("PULSE_SERVER").isEmpty() || !TestTone::pactl({QStringLiteral("info")}))
            return;
        QByteArray module;
        if (!TestTone::pactl({"load-module", "module-null-sink", "rate=48000",
                              QStringLiteral("sink_name=%1").arg(defaultName())},
                             &module))
            return;
        m_module = QString::fromLatin1(module.trimmed());
        m_name = defaultName();
        qputenv("PULSE_SINK", m_name.toLatin1());
    }
    ~TestSink() {
        if (!m_module.isEmpty())
            TestTone::pactl({"unload-module", m_module});
    }
    TestSink(const TestSink&) = delete;
    TestSink& operator=(const TestSink&) = delete;
    const QString& name() const { return m_name; }

private:
    QString m_module, m_name;
};

// What a sink plays, from its monitor: float stereo at 48 kHz.
class MonitorRecording {
public:
    explicit MonitorRecording(QString sink) : m_sink(std::move(sink)) {}
    bool start() {
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("--device=%1.monitor").arg(m_sink), "--format=float32le",
                       "--rate=48000", "--channels=2", "--raw", "--latency-msec=20"});
        if (!m_parec.waitForStarted(5000))
            return false;
        // The monitor delivers once it runs (silence while nothing plays).
        QElapsedTimer clock;
        clock.start();
        while (m_bytes.size() < 4800 * 8 && clock.elapsed() < 5000) {
            m_parec.waitForReadyRead(50);
            m_bytes += m_parec.readAllStandardOutput();
        }
        return m_bytes.size() >= 4800 * 8;
    }
    std::vector<float> stop() {
        // The last 150 ms played reach the monitor after the pause.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 400) {
            m_parec.waitForReadyRead(50);
            m_bytes += m_parec.readAllStandardOutput();
        }
        m_parec.kill();
        m_parec.waitForFinished(2000);
        std::vector<float> samples(size_t(m_bytes.size()) / sizeof(float));
        std::memcpy(samples.data(), m_bytes.constData(), samples.size() * sizeof(float));
        return samples;
    }
    void collect() { m_bytes += m_parec.readAllStandardOutput(); }

private:
    QString m_sink;
    QProcess m_parec;
    QByteArray m_bytes;
};

// The strength of a tone over the 50 ms stretches that hold sound: a loaded machine may leave gaps.
inline double toneLevel(const std::vector<float>& samples, double hertz) {
    constexpr size_t window = 2400 * 2;
    double sum = 0;
    int windows = 0;
    for (size_t at = 0; at + window <= samples.size(); at += window) {
        const std::span<const float> part(samples.data() + at, window);
        if (std::none_of(part.begin(), part.end(), [](float v) { return std::abs(v) > 0.01f; }))
            continue;
        sum += TestTone::goertzel(part, hertz, 48000);
        ++windows;
    }
    return windows ? sum / windows : 0;
}
