#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cmath>
#include <span>

// Tones for the sound tests: written as 16-bit stereo WAV files and played into the private
// PulseAudio server with paplay, and measured with a Goertzel filter.
namespace TestTone {

inline bool writeWav(const QString& path, double frequency, double seconds, int rate = 48000) {
    const int frames = int(seconds * rate);
    QByteArray pcm;
    pcm.reserve(frames * 4);
    for (int i = 0; i < frames; ++i) {
        const auto v = qint16(std::lround(12000 * std::sin(2 * M_PI * frequency * i / rate)));
        for (int c = 0; c < 2; ++c) {
            pcm.append(char(v & 0xff));
            pcm.append(char((v >> 8) & 0xff));
        }
    }
    auto le = [](quint32 v, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
        return out;
    };
    auto le32 = [&](quint32 v) { return le(v, 4); };
    auto le16 = [&](quint16 v) { return le(v, 2); };
    QByteArray wav = QByteArray("RIFF") + le32(36 + pcm.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(2) +
                     le32(rate) + le32(rate * 4) + le16(4) + le16(16) + "data" + le32(pcm.size()) + pcm;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

// Starts playing `wav` on `device` (the default sink when empty); the caller waits for it.
inline void play(QProcess& player, const QString& wav, const QString& device = {}) {
    QStringList args;
    if (!device.isEmpty())
        args << QStringLiteral("--device=") + device;
    args << wav;
    player.start(QStringLiteral("paplay"), args);
}

// The strength of `frequency` in mono float samples (interleaved stereo is fine: both channels agree).
inline double goertzel(std::span<const float> samples, double frequency, int rate, int channels = 2) {
    const double k = 2 * std::cos(2 * M_PI * frequency / rate);
    double s1 = 0, s2 = 0;
    size_t n = 0;
    for (size_t i = 0; i < samples.size(); i += size_t(channels), ++n) {
        const double s0 = samples[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return n ? std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / double(n) : 0;
}

inline bool pactl(const QStringList& args, QByteArray* output = nullptr) {
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return false;
    if (output)
        *output = p.readAllStandardOutput();
    return true;
}

} // namespace TestTone
