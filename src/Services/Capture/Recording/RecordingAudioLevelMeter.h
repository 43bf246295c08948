#pragma once

#include <QObject>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

enum class AudioLevelSource { system, microphone };

// The recording bar's sound level: each buffer's RMS, the louder source, fast attack and slow
// decay, a decibel window with a silence knee, published on the main thread at most 60 times a
// second in steps of 1/32. Buffers may come from any thread.
class RecordingAudioLevelMeter : public QObject {
    Q_OBJECT
public:
    // `clock`: wall-clock seconds for the publish throttle (tests pass their own).
    explicit RecordingAudioLevelMeter(std::function<double()> clock = {}, QObject* parent = nullptr);

    float level() const { return m_level; }
    void setMonitoring(bool monitoring);
    bool isMonitoring() const;

    struct Buffer {
        const void* data = nullptr;
        size_t bytes = 0;
        bool isFloat = true;
        int bitsPerChannel = 32;
    };
    void ingest(const Buffer& buffer, AudioLevelSource source);
    void ingest(std::span<const float> samples, AudioLevelSource source);
    void freeze();
    void unfreeze();
    void reset();

    // Float 32, integer 32 and integer 16 samples; other formats and empty buffers give none.
    static std::optional<float> rms(const Buffer& buffer);

Q_SIGNALS:
    void levelChanged(float level);

private:
    void recompute();
    void publish(float level);

    mutable std::mutex m_monitoringLock;
    bool m_isMonitoring = false;
    std::mutex m_stateLock; // the smoothing state below
    float m_systemRMS = 0;
    float m_micRMS = 0;
    float m_smoothed = 0;
    bool m_isFrozen = false;
    double m_lastPublish = 0;
    float m_lastPublishedLevel = 0;
    float m_level = 0; // main thread only
    std::function<double()> m_clock;
};
