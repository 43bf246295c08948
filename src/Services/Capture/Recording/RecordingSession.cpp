/*
 * Passes captured video frames and audio chunks to a MovieWriter, shifting their times back by the
 * paused duration. The first accepted video frame opens the writer's session and sets the earliest
 * time at which audio is taken, so a writer must be set and capturing switched on before samples
 * count. The shared fields are guarded by `m_lock`; the append paths copy what they need under it
 * and then call the writer's append functions and the callbacks without it. Stopping goes through
 * `closeAt`, `finishInputs` and `finishWriting`, and `reset` clears the state for the next
 * recording.
 */
#include "RecordingSession.h"

#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

#include <QMutexLocker>
#include <cmath>

namespace {

constexpr auto kRecording = DiagnosticLogCategory::recording;

QString seconds3(int64_t micros) {
    return QString::asprintf("%.3f", double(micros) / 1e6);
}

} // namespace

// `samples` counts values across all channels, so it is divided by the channel count first: 960
// stereo values at 48000 Hz are 480 frames, or 0.01 s. An unusable rate or channel count gives no
// duration rather than a division by zero.
std::optional<double> RecordingAudioSample::durationSeconds() const {
    if (sampleRate <= 0 || channels <= 0)
        return std::nullopt;
    const size_t frames = samples.size() / size_t(channels);
    return double(frames) / sampleRate;
}

std::shared_ptr<MovieWriter> RecordingSession::assetWriter() const {
    QMutexLocker lock(&m_lock);
    return m_assetWriter;
}
void RecordingSession::setAssetWriter(std::shared_ptr<MovieWriter> writer) {
    QMutexLocker lock(&m_lock);
    m_assetWriter = std::move(writer);
}
std::optional<int> RecordingSession::audioInput() const {
    QMutexLocker lock(&m_lock);
    return m_audioInput;
}
void RecordingSession::setAudioInput(std::optional<int> track) {
    QMutexLocker lock(&m_lock);
    m_audioInput = track;
}
std::optional<int> RecordingSession::microphoneInput() const {
    QMutexLocker lock(&m_lock);
    return m_microphoneInput;
}
void RecordingSession::setMicrophoneInput(std::optional<int> track) {
    QMutexLocker lock(&m_lock);
    m_microphoneInput = track;
}
bool RecordingSession::isCapturing() const {
    QMutexLocker lock(&m_lock);
    return m_isCapturing;
}
void RecordingSession::setIsCapturing(bool capturing) {
    QMutexLocker lock(&m_lock);
    m_isCapturing = capturing;
}
// The limit is compared with a sample's own time, before the pause offset is taken off, so it must
// be given on the capture clock. A sample exactly at the limit is still accepted.
void RecordingSession::closeAt(int64_t stopMicros) {
    QMutexLocker lock(&m_lock);
    m_closesAt = stopMicros;
}
bool RecordingSession::sessionStarted() const {
    QMutexLocker lock(&m_lock);
    return m_sessionStarted;
}
void RecordingSession::setSessionStarted(bool started) {
    QMutexLocker lock(&m_lock);
    m_sessionStarted = started;
}

// Setting new dimensions also re-arms the mismatch warning, which is otherwise logged once.
void RecordingSession::configureExpectedVideoDimensions(int64_t width, int64_t height) {
    QMutexLocker lock(&m_lock);
    m_expectedVideoWidth = width;
    m_expectedVideoHeight = height;
    m_didLogFrameDimensionMismatch = false;
}

void RecordingSession::setOnFirstVideoFrame(std::function<void()> callback) {
    QMutexLocker lock(&m_lock);
    m_onFirstVideoFrame = std::move(callback);
}

void RecordingSession::setOnWriterFailure(WriterFailure callback) {
    QMutexLocker lock(&m_lock);
    m_onWriterFailure = std::move(callback);
}

void RecordingSession::setAccumulatedPauseOffset(int64_t micros) {
    QMutexLocker lock(&m_lock);
    m_pauseOffset = micros;
}

// With 2,000,000 µs of pauses, a sample captured at 12,000,000 is written at 10,000,000, which
// closes the gap in the movie. A zero or negative offset leaves the time unchanged.
int64_t RecordingSession::adjustedTime(int64_t micros) const {
    QMutexLocker lock(&m_lock);
    return m_pauseOffset > 0 ? micros - m_pauseOffset : micros;
}

// Frames that are incomplete, imageless or untimed are dropped before any counting. For the rest,
// one locked block decides acceptance and takes a snapshot, and the writer calls follow outside
// the lock so that slow work doesn't block the other accessors.
void RecordingSession::appendVideoSample(const RecordingVideoSample& sample) {
    if (sample.status != RecordingVideoSample::Status::complete)
        return;
    if (sample.image.isNull()) {
        bool log = false;
        {
            QMutexLocker lock(&m_lock);
            log = !std::exchange(m_didLogMissingPixelBuffer, true);
        }
        if (log)
            logWarning(kRecording, QStringLiteral("Complete recording frame missing pixel buffer"));
        return;
    }
    if (!sample.timeMicros)
        return;

    std::shared_ptr<MovieWriter> writer;
    std::function<void()> onFirst;
    int64_t offset = 0;
    bool startsSession = false;
    std::optional<QString> mismatch;
    {
        QMutexLocker lock(&m_lock);
        if (!m_isCapturing || (m_closesAt && *sample.timeMicros > *m_closesAt) || !m_assetWriter ||
            m_assetWriter->status() != MovieWriter::Status::writing)
            return;
        const int64_t w = sample.image.width(), h = sample.image.height();
        // A frame of the wrong size is only reported, once; it still goes on to the writer.
        if (m_expectedVideoWidth && m_expectedVideoHeight &&
            (w != *m_expectedVideoWidth || h != *m_expectedVideoHeight) && !m_didLogFrameDimensionMismatch) {
            m_didLogFrameDimensionMismatch = true;
            mismatch = LogText::size(QSizeF(double(*m_expectedVideoWidth), double(*m_expectedVideoHeight)));
        }
        // The offset is copied once under the lock, so the session start and the append use the
        // same adjusted time even if a pause offset is set meanwhile.
        offset = m_pauseOffset;
        const int64_t adjusted = offset > 0 ? *sample.timeMicros - offset : *sample.timeMicros;
        // The flag is claimed under the lock, so two frames arriving together can't both open the
        // session. `m_firstTimestamp` is set in the same step because `appendAudio` reads it to
        // drop early sound.
        if (!m_sessionStarted) {
            m_sessionStarted = true;
            m_firstTimestamp = adjusted;
            startsSession = true;
        }
        ++m_stats.videoFramesReceived;
        // This copy of the shared pointer keeps the writer alive if `reset` runs before the append
        // is done.
        writer = m_assetWriter;
        onFirst = m_onFirstVideoFrame;
    }
    if (mismatch)
        logWarning(kRecording, QStringLiteral("Recording frame dimension mismatch"),
                   LogContext{{QStringLiteral("expected"), *mismatch},
                              {QStringLiteral("actual"), LogText::size(sample.image.size())}});
    const int64_t adjusted = offset > 0 ? *sample.timeMicros - offset : *sample.timeMicros;
    if (startsSession) {
        // The session must open before the first append, at that frame's adjusted time, so the
        // movie's timeline begins with it.
        writer->startSession(adjusted);
        logDebug(kRecording, QStringLiteral("Recording writer session started"),
                 LogContext{{QStringLiteral("firstFrameTimestampSeconds"), seconds3(adjusted)}});
        if (onFirst)
            onFirst();
    }
    // A full writer costs this frame instead of making capture wait. Each received frame ends up
    // as appended, dropped or failed, so without a reset in between the three counts add up to
    // `videoFramesReceived` once the calls return.
    if (!writer->isReadyForVideo()) {
        QMutexLocker lock(&m_lock);
        ++m_stats.videoFramesDroppedBackpressure;
        return;
    }
    if (writer->appendVideoFrame(sample.image, adjusted)) {
        QMutexLocker lock(&m_lock);
        ++m_stats.videoFramesAppended;
        return;
    }
    bool log = false;
    {
        QMutexLocker lock(&m_lock);
        ++m_stats.videoFramesFailedAppend;
        log = !std::exchange(m_didLogVideoAppendFailure, true);
    }
    if (log)
        logWriterIssue(QStringLiteral("Failed to append recording video frame"), writer.get(),
                       {{QStringLiteral("timestampSeconds"), seconds3(adjusted)}});
    reportWriterFailureIfNeeded(*writer);
}

void RecordingSession::appendAudioSample(const RecordingAudioSample& sample) {
    appendAudio(sample, AudioRole::systemAudio);
}

void RecordingSession::appendMicrophoneSample(const RecordingAudioSample& sample) {
    appendAudio(sample, AudioRole::microphone);
}

// Both sound sources share this path; the role picks the track, the log flags and whether
// statistics are kept. Acceptance follows the same rules as for video, but sound never opens the
// writer's session.
void RecordingSession::appendAudio(const RecordingAudioSample& sample, AudioRole role) {
    if (!sample.timeMicros)
        return;
    logAudioSampleFormatIfNeeded(sample, role);
    const bool microphone = role == AudioRole::microphone;
    std::shared_ptr<MovieWriter> writer;
    std::optional<int> input;
    std::optional<int64_t> first;
    int64_t offset = 0;
    {
        QMutexLocker lock(&m_lock);
        if (!m_isCapturing || (m_closesAt && *sample.timeMicros > *m_closesAt) || !m_assetWriter ||
            m_assetWriter->status() != MovieWriter::Status::writing)
            return;
        writer = m_assetWriter;
        input = microphone ? m_microphoneInput : m_audioInput;
        first = m_firstTimestamp;
        offset = m_pauseOffset;
    }
    // No first timestamp means no video frame has been accepted yet, so the sound is dropped. A
    // source without a track in this movie is dropped here as well.
    if (!writer || writer->status() != MovieWriter::Status::writing || !input || !first)
        return;
    const int64_t adjusted = offset > 0 ? *sample.timeMicros - offset : *sample.timeMicros;
    // A chunk is judged by its start alone: if video begins at 5,000,000 µs, one starting at
    // 4,990,000 is dropped whole, even if its tail reaches past that point.
    if (adjusted < *first)
        return;
    if (microphone) {
        // Counted before the readiness check, so the gap between received and appended also
        // includes chunks the writer had no room for.
        QMutexLocker lock(&m_lock);
        ++m_stats.microphoneSamplesReceived;
    }
    if (!writer->isReadyForAudio(*input))
        return;
    if (writer->appendAudio(*input, MovieAudioChunk{sample.samples}, adjusted)) {
        if (microphone) {
            QMutexLocker lock(&m_lock);
            ++m_stats.microphoneSamplesAppended;
        }
        return;
    }
    bool log = false;
    {
        QMutexLocker lock(&m_lock);
        bool& flag = microphone ? m_didLogMicrophoneAppendFailure : m_didLogAudioAppendFailure;
        log = !std::exchange(flag, true);
    }
    if (log)
        logWriterIssue(microphone ? QStringLiteral("Failed to append recording microphone sample")
                                  : QStringLiteral("Failed to append recording system audio sample"),
                       writer.get(), {{QStringLiteral("timestampSeconds"), seconds3(adjusted)}});
    reportWriterFailureIfNeeded(*writer);
}

// Describes the first timed chunk of each role and then stays silent until `reset`. It runs before
// the acceptance checks, so the format is logged even if that chunk is then dropped.
void RecordingSession::logAudioSampleFormatIfNeeded(const RecordingAudioSample& sample, AudioRole role) {
    const bool microphone = role == AudioRole::microphone;
    {
        QMutexLocker lock(&m_lock);
        bool& flag = microphone ? m_didLogMicrophoneAudioSampleFormat : m_didLogSystemAudioSampleFormat;
        if (std::exchange(flag, true))
            return;
    }
    LogContext context;
    context.insert(QStringLiteral("role"),
                   microphone ? QStringLiteral("microphone") : QStringLiteral("systemAudio"));
    if (sample.timeMicros)
        context.insert(QStringLiteral("timestampSeconds"), seconds3(*sample.timeMicros));
    if (const auto d = sample.durationSeconds(); d && std::isfinite(*d))
        context.insert(QStringLiteral("durationMs"), QString::asprintf("%.2f", *d * 1000));
    context.insert(QStringLiteral("mediaSubType"), sample.mediaSubType);
    context.insert(QStringLiteral("sampleRate"), QString::asprintf("%.0f", sample.sampleRate));
    context.insert(QStringLiteral("channels"), QString::number(sample.channels));
    context.insert(QStringLiteral("formatID"), fourCC(sample.formatID));
    context.insert(QStringLiteral("formatFlags"), QString::asprintf("0x%X", sample.formatFlags));
    context.insert(QStringLiteral("bitsPerChannel"), QString::number(sample.bitsPerChannel));
    context.insert(QStringLiteral("framesPerPacket"), QString::number(sample.framesPerPacket));
    logInfo(kRecording, QStringLiteral("Recording audio sample format"), context);
    // Rounding lets a rate such as 47999.8 pass as 48000, while 44100 is warned about. The sample
    // itself isn't changed here.
    if (microphone && sample.sampleRate > 0 && std::llround(sample.sampleRate) != 48000)
        logWarning(
            kRecording, QStringLiteral("Microphone captured at non-target sample rate"),
            LogContext{{QStringLiteral("role"), QStringLiteral("microphone")},
                       {QStringLiteral("observedSampleRate"), QString::asprintf("%.0f", sample.sampleRate)},
                       {QStringLiteral("expectedSampleRate"), QStringLiteral("48000")}});
}

// The context is taken by value because the writer's status is added to it. A writer error, if
// there is one, is logged with its code and message.
void RecordingSession::logWriterIssue(const QString& message, const MovieWriter* writer, LogContext context) {
    std::optional<MediaError> error;
    if (writer) {
        context.insert(QStringLiteral("writerStatus"), writerStatusLabel(writer->status()));
        error = writer->error();
    }
    if (error)
        DiagnosticLogger::shared().logError(
            kRecording, DiagnosticError(QStringLiteral("MediaError"), error->code, error->message), message,
            context);
    else
        logErrorMessage(kRecording, message, context);
}

// Every failed append ends here, but the callback runs at most once between resets. It is called
// after the lock is released, so it can use the session's own methods without deadlocking.
void RecordingSession::reportWriterFailureIfNeeded(const MovieWriter& writer) {
    if (writer.status() != MovieWriter::Status::failed)
        return;
    WriterFailure callback;
    {
        QMutexLocker lock(&m_lock);
        if (std::exchange(m_didReportWriterFailure, true))
            return;
        callback = m_onWriterFailure;
    }
    if (callback)
        callback(writer.error());
}

void RecordingSession::finishInputs() {
    QMutexLocker lock(&m_lock);
    if (m_assetWriter)
        m_assetWriter->finishInputs();
}

// Works on its own reference and without the lock, so the accessors stay usable while the file is
// being closed. Problems are only logged; the caller gets no result.
void RecordingSession::finishWriting(std::optional<int64_t> endMicros) {
    const std::shared_ptr<MovieWriter> writer = assetWriter();
    if (!writer) {
        logWarning(kRecording, QStringLiteral("Recording finish requested without asset writer"));
        return;
    }
    logDebug(kRecording, QStringLiteral("Finishing recording writer"),
             LogContext{{QStringLiteral("writerStatus"), writerStatusLabel(writer->status())}});
    // A completed or cancelled writer isn't finished a second time.
    if (writer->status() != MovieWriter::Status::writing) {
        // Still close the file it holds: what it wrote so far plays (fragments).
        if (writer->status() == MovieWriter::Status::failed)
            (void)writer->finish(std::nullopt);
        logWriterIssue(QStringLiteral("Recording writer not in writing state during finish"), writer.get(),
                       {});
        return;
    }
    const auto finished = writer->finish(endMicros);
    if (!finished || writer->error())
        logWriterIssue(QStringLiteral("Recording writer finished with error"), writer.get(), {});
    else
        logDebug(kRecording, QStringLiteral("Recording writer finished"),
                 LogContext{{QStringLiteral("writerStatus"), writerStatusLabel(writer->status())}});
}

// The writer stays attached after the cancel, so its status can still be read until `reset` lets
// go of it.
void RecordingSession::cancelWriting() {
    QMutexLocker lock(&m_lock);
    if (m_assetWriter)
        m_assetWriter->cancel();
}

RecordingSession::VideoWriteStats RecordingSession::videoWriteStats() const {
    QMutexLocker lock(&m_lock);
    return m_stats;
}

void RecordingSession::reset() {
    // Declared before the lock and emptied after the unlock, so if this is the last reference, the
    // writer's destructor runs without holding `m_lock`.
    std::shared_ptr<MovieWriter> released;
    QMutexLocker lock(&m_lock);
    released = std::move(m_assetWriter);
    m_assetWriter.reset();
    m_audioInput.reset();
    m_microphoneInput.reset();
    m_sessionStarted = false;
    m_isCapturing = false;
    m_closesAt.reset();
    m_firstTimestamp.reset();
    m_pauseOffset = 0;
    m_onFirstVideoFrame = nullptr;
    m_stats = {};
    m_expectedVideoWidth.reset();
    m_expectedVideoHeight.reset();
    // Clearing the flags lets each one-time warning appear again in the next recording.
    m_didLogMissingPixelBuffer = m_didLogFrameDimensionMismatch = m_didLogVideoAppendFailure = false;
    m_didLogAudioAppendFailure = m_didLogMicrophoneAppendFailure = false;
    m_didLogSystemAudioSampleFormat = m_didLogMicrophoneAudioSampleFormat = false;
    m_onWriterFailure = nullptr;
    m_didReportWriterFailure = false;
    lock.unlock();
}

QString RecordingSession::writerStatusLabel(MovieWriter::Status status) {
    switch (status) {
    case MovieWriter::Status::writing:
        return QStringLiteral("writing");
    case MovieWriter::Status::completed:
        return QStringLiteral("completed");
    case MovieWriter::Status::failed:
        return QStringLiteral("failed");
    case MovieWriter::Status::cancelled:
        return QStringLiteral("cancelled");
    case MovieWriter::Status::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// Reads the bytes from the highest down: 0x61616320 gives "aac " with its trailing space. One byte
// outside printable ASCII discards the text and returns the whole value in decimal, so 3 becomes
// "3".
QString RecordingSession::fourCC(quint32 value) {
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const int byte = int((value >> shift) & 0xff);
        if (byte < 32 || byte > 126)
            return QString::number(value);
        text.append(QChar(byte));
    }
    return text;
}
