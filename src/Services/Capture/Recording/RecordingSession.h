#pragma once

#include "Platform/Media/MovieWriter.h"

#include <QImage>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One screen frame as the capture stream delivers it. Times are microseconds of the monotonic
// clock every producer of a recording shares.
struct RecordingVideoSample {
    enum class Status { complete, idle, blank, started, suspended, stopped };
    std::optional<Status> status; // absent: the frame carried no status
    QImage image;                 // null: no pixel buffer
    std::optional<int64_t> timeMicros;
};

// One chunk of interleaved float32 sound.
struct RecordingAudioSample {
    std::optional<int64_t> timeMicros;
    std::vector<float> samples; // frames × channels
    double sampleRate = 48000;
    int channels = 2;
    quint32 formatID = 0x6c70636d; // 'lpcm'
    quint32 formatFlags = 0x9;     // float, packed
    int bitsPerChannel = 32;
    int framesPerPacket = 1;
    QString mediaSubType = QStringLiteral("lpcm");

    std::optional<double> durationSeconds() const;
};

// Stands between the capture producers and the movie writer: gates samples on and off, re-times
// them around pauses, starts the writer's session on the first complete frame, drops frames the
// writer cannot take at once, counts them and logs each kind of problem once per recording. Every
// member is safe from any thread; the writer is called with the lock released.
class RecordingSession {
public:
    struct VideoWriteStats {
        int64_t videoFramesReceived = 0;
        int64_t videoFramesAppended = 0;
        int64_t videoFramesDroppedBackpressure = 0;
        int64_t videoFramesFailedAppend = 0;
        int64_t microphoneSamplesReceived = 0;
        int64_t microphoneSamplesAppended = 0;
    };
    using WriterFailure = std::function<void(std::optional<MediaError>)>;

    RecordingSession() = default;

    std::shared_ptr<MovieWriter> assetWriter() const;
    void setAssetWriter(std::shared_ptr<MovieWriter> writer);
    // The writer's sound tracks: system audio and microphone, absent when not recorded.
    std::optional<int> audioInput() const;
    void setAudioInput(std::optional<int> track);
    std::optional<int> microphoneInput() const;
    void setMicrophoneInput(std::optional<int> track);
    bool isCapturing() const;
    void setIsCapturing(bool capturing);
    bool sessionStarted() const;
    void setSessionStarted(bool started);
    // The stop: samples timed after `stopMicros` (the clock's, before the pause offset) are
    // dropped; those timed before it that are still on their way are written.
    void closeAt(int64_t stopMicros);

    void configureExpectedVideoDimensions(int64_t width, int64_t height);
    void setOnFirstVideoFrame(std::function<void()> callback);
    void setOnWriterFailure(WriterFailure callback);
    void setAccumulatedPauseOffset(int64_t micros);

    void appendVideoSample(const RecordingVideoSample& sample);
    void appendAudioSample(const RecordingAudioSample& sample);
    void appendMicrophoneSample(const RecordingAudioSample& sample);

    // Closes the writer's inputs: nothing handed in later is written.
    void finishInputs();
    // Finishes the movie; the last frame is held to `endMicros` (already re-timed by the caller's
    // pause offset, or absent). Blocking: call it off the main thread.
    void finishWriting(std::optional<int64_t> endMicros);
    void cancelWriting();
    VideoWriteStats videoWriteStats() const;
    void reset();

    // The pause offset applied to a sample time, for the stop time of the movie.
    int64_t adjustedTime(int64_t micros) const;

    static QString writerStatusLabel(MovieWriter::Status status);
    static QString fourCC(quint32 value);

private:
    enum class AudioRole { systemAudio, microphone };
    void appendAudio(const RecordingAudioSample& sample, AudioRole role);
    void logAudioSampleFormatIfNeeded(const RecordingAudioSample& sample, AudioRole role);
    void logWriterIssue(const QString& message, const MovieWriter* writer, QMap<QString, QString> context);
    void reportWriterFailureIfNeeded(const MovieWriter& writer);

    mutable QMutex m_lock;
    std::shared_ptr<MovieWriter> m_assetWriter;
    std::optional<int> m_audioInput;
    std::optional<int> m_microphoneInput;
    bool m_sessionStarted = false;
    bool m_isCapturing = false;
    std::optional<int64_t> m_closesAt;
    std::optional<int64_t> m_firstTimestamp;
    int64_t m_pauseOffset = 0;
    std::function<void()> m_onFirstVideoFrame;
    VideoWriteStats m_stats;
    std::optional<int64_t> m_expectedVideoWidth;
    std::optional<int64_t> m_expectedVideoHeight;
    bool m_didLogMissingPixelBuffer = false;
    bool m_didLogFrameDimensionMismatch = false;
    bool m_didLogVideoAppendFailure = false;
    bool m_didLogAudioAppendFailure = false;
    bool m_didLogMicrophoneAppendFailure = false;
    bool m_didLogSystemAudioSampleFormat = false;
    bool m_didLogMicrophoneAudioSampleFormat = false;
    WriterFailure m_onWriterFailure;
    bool m_didReportWriterFailure = false;
};
