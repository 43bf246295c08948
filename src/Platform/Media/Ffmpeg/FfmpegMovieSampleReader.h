/*
 * Pull-style reading of a movie's video frames: read, look at the time, hold the frame wanted,
 * render it later.
 */
#pragma once

#include "Platform/Media/MovieSampleReader.h"

#include <memory>

// MovieSampleReader over libavformat and libavcodec; pictures are scaled with libswscale.
class FfmpegMovieSampleReader final : public MovieSampleReader {
public:
    static std::expected<std::unique_ptr<FfmpegMovieSampleReader>, MediaError> openFile(const QString& path);
    ~FfmpegMovieSampleReader() override;

    MovieTrackInfo trackInfo() const override;
    std::expected<bool, MediaError> readNextSample() override;
    bool sampleHasImage() const override;
    double samplePresentationSeconds() const override;
    void holdSample() override;
    // The held picture stays after rendering, so it can be rendered again at another size.
    std::expected<QImage, MediaError> renderHeldSample(const QSize& size) override;

private:
    struct State;
    explicit FfmpegMovieSampleReader(std::unique_ptr<State> state);
    // Keeps the FFmpeg types out of this header.
    std::unique_ptr<State> m_state;
};
