/*
 * Stands in for a movie file by noting times and sizes in plain vectors instead of encoding
 * anything. A test sets the public flags to steer readiness and append failure, then reads the
 * public records back. The status goes from unknown to writing in startWriting and to completed in
 * finish. One failed append turns it to failed, and neither startWriting nor finish moves it out
 * of that state.
 */
#pragma once

#include "Platform/Media/MovieWriter.h"

#include <mutex>
#include <vector>

// Takes what the session hands in and says what a test wants of readiness and failure.
class FakeMovieWriter final : public MovieWriter {
public:
    struct Audio {
        int track;
        size_t values;
        int64_t time;
    };

    std::expected<void, MediaError> startWriting() override {
        // fail() sets the error together with the failed status, so there is an error to return
        // here.
        if (m_status == Status::failed)
            return std::unexpected(*m_error);
        m_status = Status::writing;
        return {};
    }
    void startSession(int64_t startMicros) override { sessionStarts.push_back(startMicros); }
    Status status() const override { return m_status; }
    std::optional<MediaError> error() const override { return m_error; }
    bool isReadyForVideo() const override { return videoReady; }
    // The planes are ignored: a one-pixel image goes to the other overload, so both kinds of frame
    // share one failure check and one list of times.
    bool appendVideoFrame(const MoviePlanarFrame&, int64_t timeMicros) override {
        return appendVideoFrame(QImage(1, 1, QImage::Format_RGB32), timeMicros);
    }
    bool appendVideoFrame(const QImage&, int64_t timeMicros) override {
        std::lock_guard lock(m_mutex);
        if (failAppends) {
            fail();
            return false;
        }
        videoTimes.push_back(timeMicros);
        return true;
    }
    bool isReadyForAudio(int) const override { return audioReady; }
    bool appendAudio(int track, MovieAudioChunk chunk, int64_t timeMicros) override {
        std::lock_guard lock(m_mutex);
        if (failAppends) {
            fail();
            return false;
        }
        audio.push_back({track, chunk.samples.size(), timeMicros});
        return true;
    }
    void finishInputs() override { inputsFinished = true; }
    std::expected<void, MediaError> finish(std::optional<int64_t> end) override {
        finishedAt = end;
        ++finishCalls;
        // A failed or cancelled movie keeps its status, though the call is still counted and its
        // end time noted.
        if (m_status == Status::writing)
            m_status = Status::completed;
        return {};
    }
    void cancel() override { m_status = Status::cancelled; }
    Counters counters() const override { return {}; }

    void fail() {
        m_status = Status::failed;
        m_error = MediaError{QStringLiteral("No space left on device"), -28};
    }

    bool videoReady = true;
    bool audioReady = true;
    bool failAppends = false;
    bool inputsFinished = false;
    int finishCalls = 0;
    std::optional<int64_t> finishedAt;
    std::vector<int64_t> sessionStarts;
    std::vector<int64_t> videoTimes;
    std::vector<Audio> audio;

private:
    std::mutex m_mutex;
    Status m_status = Status::unknown;
    std::optional<MediaError> m_error;
};
