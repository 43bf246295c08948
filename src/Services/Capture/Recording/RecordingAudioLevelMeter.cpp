/*
 * Turns audio buffers from two sources into one display level between 0 and 1. ingest() measures a
 * buffer, stores the result for its source and calls recompute(), which smooths the louder source,
 * maps it to decibels and limits the rate. publish() then rounds the level and posts a changed
 * value to the object's own thread, where the signal is emitted. recompute() and publish() rely on
 * their caller holding the state lock.
 */
#include "RecordingAudioLevelMeter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <cmath>
#include <cstring>

namespace {
constexpr float kAttack = 0.5f, kDecay = 0.08f;
constexpr float kNoiseFloorDB = -50, kMinDB = -54, kMaxDB = -6, kSilenceKnee = 0.12f;
constexpr double kPublishInterval = 1.0 / 60;
} // namespace

RecordingAudioLevelMeter::RecordingAudioLevelMeter(std::function<double()> clock, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)) {
    if (!m_clock)
        m_clock = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
}

void RecordingAudioLevelMeter::setMonitoring(bool monitoring) {
    {
        std::lock_guard lock(m_monitoringLock);
        if (m_isMonitoring == monitoring)
            return;
        m_isMonitoring = monitoring;
    }
    // Runs after the monitoring lock is released, so the two locks are never held together.
    // Setting the same value again returns earlier and resets nothing.
    if (!monitoring)
        reset();
}

bool RecordingAudioLevelMeter::isMonitoring() const {
    std::lock_guard lock(m_monitoringLock);
    return m_isMonitoring;
}

std::optional<float> RecordingAudioLevelMeter::rms(const Buffer& b) {
    if (!b.data || b.bytes == 0)
        return std::nullopt;
    double sum = 0;
    size_t count = 0;
    if (b.isFloat && b.bitsPerChannel == 32) {
        count = b.bytes / 4;
        const auto* v = static_cast<const float*>(b.data);
        for (size_t i = 0; i < count; ++i)
            sum += double(v[i] * v[i]);
    } else if (!b.isFloat && b.bitsPerChannel == 32) {
        count = b.bytes / 4;
        const auto* v = static_cast<const int32_t*>(b.data);
        for (size_t i = 0; i < count; ++i) {
            const float x = float(v[i]) * 0x1p-31f;
            sum += double(x * x);
        }
    } else if (!b.isFloat && b.bitsPerChannel == 16) {
        count = b.bytes / 2;
        const auto* v = static_cast<const int16_t*>(b.data);
        for (size_t i = 0; i < count; ++i) {
            const float x = float(v[i]) / 32767.0f;
            sum += double(x * x);
        }
    } else {
        return std::nullopt;
    }
    // The divisions above drop a trailing partial sample, so a 3-byte float buffer arrives here
    // with a count of 0 and would otherwise give 0/0.
    if (count == 0)
        return std::nullopt;
    return float(std::sqrt(sum / double(count)));
}

void RecordingAudioLevelMeter::ingest(std::span<const float> samples, AudioLevelSource source) {
    ingest(Buffer{samples.data(), samples.size_bytes(), true, 32}, source);
}

void RecordingAudioLevelMeter::ingest(const Buffer& buffer, AudioLevelSource source) {
    if (!isMonitoring())
        return;
    const auto value = rms(buffer);
    if (!value)
        return;
    std::lock_guard lock(m_stateLock);
    if (m_isFrozen)
        return;
    (source == AudioLevelSource::system ? m_systemRMS : m_micRMS) = *value;
    recompute();
}

void RecordingAudioLevelMeter::recompute() {
    const float target = std::max(m_systemRMS, m_micRMS);
    const float k = m_smoothed < target ? kAttack : kDecay;
    // Moves a fixed share of the way per buffer, not per second: from 0 towards 0.8 the first step
    // gives 0.4, while from 0.8 towards 0 it gives 0.736. Buffer size therefore affects the speed.
    m_smoothed = target * k + m_smoothed * (1 - k);
    // The lower bound keeps log10 away from zero; silence comes out as -140 dB and is then raised
    // to kMinDB.
    float db = 20 * std::log10(std::max(m_smoothed, 0.0000001f));
    if (db < kNoiseFloorDB)
        db = kMinDB;
    const float normalized = (db - kMinDB) / (kMaxDB - kMinDB);
    // For example, -30 dB normalises to 24/48 = 0.5 and becomes 0.38/0.88, about 0.43. Everything
    // up to the knee at -48.24 dB shows as 0, and the rescaling makes the level rise from 0 there
    // without a jump.
    const float level = normalized >= 1 ? 1.0f
                        : (normalized < 0 || normalized <= kSilenceKnee)
                            ? 0.0f
                            : (normalized - kSilenceKnee) / (1 - kSilenceKnee);
    const double now = m_clock();
    // A level that comes too soon is dropped, not queued, but its smoothing is kept and shows with
    // a later buffer.
    if (now - m_lastPublish < kPublishInterval)
        return;
    m_lastPublish = now;
    publish(level);
}

void RecordingAudioLevelMeter::publish(float level) {
    const float q = std::round(level * 32) / 32;
    if (q == m_lastPublishedLevel)
        return;
    // Records what was posted, under the state lock; `m_level` follows later on the object's
    // thread, so the two can differ for a while.
    m_lastPublishedLevel = q;
    QPointer<RecordingAudioLevelMeter> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, q] {
            if (!self)
                return;
            self->m_level = q;
            Q_EMIT self->levelChanged(q);
        },
        Qt::QueuedConnection);
}

void RecordingAudioLevelMeter::freeze() {
    std::lock_guard lock(m_stateLock);
    // ingest() now drops buffers before storing them, so the last level stays until unfreeze() or
    // reset().
    m_isFrozen = true;
}

void RecordingAudioLevelMeter::unfreeze() {
    std::lock_guard lock(m_stateLock);
    m_isFrozen = false;
}

void RecordingAudioLevelMeter::reset() {
    std::lock_guard lock(m_stateLock);
    m_systemRMS = m_micRMS = m_smoothed = 0;
    m_isFrozen = false;
    // Lets the next buffer publish without waiting out the interval. The zero below skips the
    // throttle too.
    m_lastPublish = 0;
    publish(0);
}
