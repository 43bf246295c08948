/*
 * Takes video frames and sound from callers and queues them for two threads, one converting frames
 * and one running the writer's loop. Status, queues and counters are shared under one mutex, which
 * is let go during slow work such as opening, copying planes and rewriting the file. The order is
 * startWriting, appends, finishInputs if wanted, then finish or cancel. A fragmented recording is
 * streamed into a partial file, which finish rewrites into the target; a plain one is written
 * straight to the target.
 */
#include "FfmpegMovieWriterState.h"

#include <pthread.h>
#include <sched.h>

namespace {

// A recording's converter, writer and encoder threads are batch work: they keep their share of
// the processor but do not cut in when they wake, so the threads that wake to a deadline (the
// grabbing thread, the X server, the desktop being recorded) run first on a busy machine.
void runAsBatch() {
    // SCHED_BATCH accepts no priority but 0. The result is ignored: if the call fails, the thread
    // runs on under its old policy.
    const sched_param none{};
    (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
}

} // namespace

FfmpegMovieWriter::FfmpegMovieWriter(const MovieWriterSettings& settings)
    : m_state(std::make_unique<State>()) {
    m_state->settings = settings;
    m_state->partial = settings.fragmented ? partialPath(settings.path) : settings.path;
}

FfmpegMovieWriter::~FfmpegMovieWriter() {
    // A recording neither finished nor cancelled is dropped with its file. Destroying a
    // std::thread that is still joinable would end the program.
    if (m_state->thread.joinable())
        cancel();
}

QString FfmpegMovieWriter::partialPath(const QString& path) {
    return path + QStringLiteral(".partial");
}

std::expected<void, MediaError> FfmpegMovieWriter::startWriting() {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        // A writer starts once: after a failure or a cancel the status is no longer unknown, so a
        // new writer is needed.
        if (s.status != Status::unknown)
            return std::unexpected(withContext("The recording writer was already started", AVERROR(EINVAL)));
    }
    if (s.settings.fragmented)
        QFile::remove(s.partial);
    std::expected<void, MediaError> opened;
    if (s.settings.fragmented) {
        // Opened on a batch thread: the encoder's own threads, made here, are born batch too.
        std::thread opener([&] {
            runAsBatch();
            opened = s.open();
        });
        // Waiting here makes the opening synchronous, and the thread writes to a local of this
        // function.
        opener.join();
    } else {
        opened = s.open();
    }
    if (!opened) {
        s.format.reset();
        QFile::remove(s.partial);
        std::lock_guard lock(s.mutex);
        s.status = Status::failed;
        s.error = opened.error();
        return opened;
    }
    std::lock_guard lock(s.mutex);
    // Set under the lock before the threads exist, so they find the writer in its writing state.
    // Both threads refer to State, which therefore has to outlive them.
    s.status = Status::writing;
    s.inputsOpen = true;
    const bool batch = s.settings.fragmented;
    s.thread = std::thread([&s, batch] {
        if (batch)
            runAsBatch();
        s.run();
    });
    s.converter = std::thread([&s, batch] {
        if (batch)
            runAsBatch();
        s.convertLoop();
    });
    return {};
}

void FfmpegMovieWriter::startSession(int64_t startMicros) {
    std::lock_guard lock(m_state->mutex);
    // Without this call the first video frame accepted sets the start; sound does not.
    m_state->sessionStart = startMicros;
}

MovieWriter::Status FfmpegMovieWriter::status() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->status;
}

std::optional<MediaError> FfmpegMovieWriter::error() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->error;
}

bool FfmpegMovieWriter::isReadyForVideo() const {
    std::lock_guard lock(m_state->mutex);
    // The answer can be out of date by the time a frame is appended, so the append checks again.
    return m_state->inputsOpen && m_state->status == Status::writing &&
           m_state->videoQueued < m_state->settings.videoQueueDepth;
}

// Queues a frame in two steps: a place is reserved under the lock, the frame is filled without it,
// and the lock is taken again to hand it over. With a depth of 3 and 2 frames queued, the
// reservation makes 3, so another caller is refused while this one is still filling.
template <typename Fill> bool FfmpegMovieWriter::enqueueVideo(int64_t timeMicros, Fill&& fill) {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        if (!s.inputsOpen) {
            ++s.counters.samplesAfterFinish;
            return false;
        }
        if (s.status != Status::writing || s.videoQueued >= s.settings.videoQueueDepth)
            return false;
        if (!s.sessionStart)
            s.sessionStart = timeMicros;
        ++s.videoQueued; // the place is held while the frame is filled in
    }
    MediaError error;
    State::Pending pending;
    pending.time = timeMicros;
    // The mutex must be free here, as the planar fill takes it to update the counters.
    const bool filled = fill(pending, error);
    {
        std::lock_guard lock(s.mutex);
        // Each way out without a queued frame gives the reserved place back, or the queue would
        // shrink for good. A failed fill fails the recording, unless its status has already moved
        // on from writing.
        if (!filled || !s.inputsOpen) {
            --s.videoQueued;
            if (!filled && s.status == Status::writing) {
                s.status = Status::failed;
                s.error = error;
            } else if (filled) {
                ++s.counters.samplesAfterFinish; // closed meanwhile
            }
            return false;
        }
        s.toConvert.push_back(std::move(pending));
    }
    s.convertWake.notify_one();
    return true;
}

bool FfmpegMovieWriter::appendVideoFrame(const QImage& frame, int64_t timeMicros) {
    if (frame.isNull())
        return false;
    return enqueueVideo(timeMicros, [&](State::Pending& pending, MediaError&) {
        // QImage shares its pixels between copies until one is written to, so this is cheap.
        pending.image = frame;
        return true;
    });
}

bool FfmpegMovieWriter::appendVideoFrame(const MoviePlanarFrame& frame, int64_t timeMicros) {
    // The caller's planes are copied now; the converter passes the copy on in its turn.
    return enqueueVideo(timeMicros, [&](State::Pending& pending, MediaError& error) {
        // Started before the lock, so the time counted includes waiting for the converter mutex.
        const auto began = std::chrono::steady_clock::now();
        {
            // Released before the state mutex is taken below, so this function does not hold both
            // at once.
            std::lock_guard convertLock(m_state->convertMutex);
            pending.ready = m_state->copyPlanar(frame, error);
        }
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
        std::lock_guard lock(m_state->mutex);
        m_state->counters.conversion.add(took.count());
        return bool(pending.ready);
    });
}

bool FfmpegMovieWriter::isReadyForAudio(int track) const {
    std::lock_guard lock(m_state->mutex);
    // The range of the track is checked before it is used as an index.
    return m_state->inputsOpen && m_state->status == Status::writing && track >= 0 &&
           track < int(m_state->audio.size()) && m_state->audio[size_t(track)].queued < kAudioQueueDepth;
}

bool FfmpegMovieWriter::appendAudio(int track, MovieAudioChunk chunk, int64_t timeMicros) {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        if (!s.inputsOpen) {
            ++s.counters.samplesAfterFinish;
            return false;
        }
        if (s.status != Status::writing || track < 0 || track >= int(s.audio.size()) ||
            s.audio[size_t(track)].queued >= kAudioQueueDepth || chunk.samples.size() < 2)
            return false;
        State::Job job;
        job.kind = State::Job::Kind::audio;
        job.track = track;
        // Samples are interleaved stereo, so an odd one at the end is dropped: 7 samples become 6,
        // three pairs. Fewer than 2 were refused above.
        job.samples.assign(chunk.samples.begin(), chunk.samples.end() - (chunk.samples.size() & 1));
        job.time = timeMicros;
        s.jobs.push_back(std::move(job));
        ++s.audio[size_t(track)].queued;
    }
    s.wake.notify_one();
    return true;
}

void FfmpegMovieWriter::finishInputs() {
    std::lock_guard lock(m_state->mutex);
    // Frames and sound already queued stay queued; later appends are refused and counted.
    m_state->inputsOpen = false;
}

std::expected<void, MediaError> FfmpegMovieWriter::finish(std::optional<int64_t> endMicros) {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        // A failed recording may be finished too, so that what reached the disk still becomes a
        // movie.
        if (s.status != Status::writing && s.status != Status::failed)
            return std::unexpected(
                s.error.value_or(withContext("The recording writer is not writing", AVERROR(EINVAL))));
        // A failed start leaves no thread behind; its own error is then returned.
        if (!s.thread.joinable())
            return std::unexpected(
                s.error.value_or(withContext("The recording writer is not running", AVERROR(EINVAL))));
    }
    s.stopThread(endMicros, false);
    // A plain movie was written once where it was asked for: closing it is all that is left.
    if (!s.settings.fragmented && s.format && s.format->pb)
        if (int rc = avio_closep(&s.format->pb); rc < 0)
            s.fail(withContext("Cannot write the movie", rc));
    // Let go before the remuxer opens the same file for reading.
    s.format.reset();
    if (s.settings.fragmented) {
        const QString& target = s.settings.path;
        QFile::remove(target);
        auto rewritten =
            FfmpegMovieRemuxer::remux(s.partial, target, s.settings.container, s.videoShiftMicros);
        if (rewritten) {
            QFile::remove(s.partial);
        } else {
            // No room for the copy (or an unreadable tail): the fragmented file plays as it is.
            QFile::remove(target);
            // QFile::rename does not overwrite, so the incomplete copy had to go first. If the
            // rename works, the rewriting error is dropped and the fragmented file is the result.
            // If it fails too, the partial file stays on disk and the rewriting error is reported.
            if (!QFile::rename(s.partial, target)) {
                s.fail(rewritten.error());
                return std::unexpected(rewritten.error());
            }
        }
    }
    std::lock_guard lock(s.mutex);
    // An earlier failure keeps its status, and its error is returned even though a file was put in
    // place.
    if (s.status == Status::writing)
        s.status = Status::completed;
    if (s.error)
        return std::unexpected(*s.error);
    return {};
}

void FfmpegMovieWriter::cancel() {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        // A completed or failed status stays. Cancelling before the start also counts, and
        // startWriting then refuses.
        if (s.status == Status::writing || s.status == Status::unknown)
            s.status = Status::cancelled;
    }
    s.stopThread(std::nullopt, true);
    s.format.reset();
    QFile::remove(s.partial);
}

MovieWriter::Counters FfmpegMovieWriter::counters() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->counters;
}
