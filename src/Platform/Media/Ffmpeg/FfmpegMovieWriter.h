#pragma once

#include "Platform/Media/MovieWriter.h"

#include <memory>

// libx264 (or libx265) and FFmpeg's own AAC encoder into the mov or mp4 muxer, on one thread, with
// the frames' colour conversion on another.
class FfmpegMovieWriter final : public MovieWriter {
public:
    explicit FfmpegMovieWriter(const MovieWriterSettings& settings);
    ~FfmpegMovieWriter() override;

    std::expected<void, MediaError> startWriting() override;
    void startSession(int64_t startMicros) override;
    Status status() const override;
    std::optional<MediaError> error() const override;
    bool isReadyForVideo() const override;
    bool appendVideoFrame(const QImage& frame, int64_t timeMicros) override;
    bool appendVideoFrame(const MoviePlanarFrame& frame, int64_t timeMicros) override;
    bool isReadyForAudio(int track) const override;
    bool appendAudio(int track, MovieAudioChunk chunk, int64_t timeMicros) override;
    void finishInputs() override;
    std::expected<void, MediaError> finish(std::optional<int64_t> endMicros) override;
    void cancel() override;
    Counters counters() const override;

    // The file written while recording, beside the final one.
    static QString partialPath(const QString& path);

private:
    template <typename Fill> bool enqueueVideo(int64_t timeMicros, Fill&& fill);
    struct State;
    std::unique_ptr<State> m_state;
};
