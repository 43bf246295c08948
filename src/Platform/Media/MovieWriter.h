#pragma once

#include "MediaError.h"
#include "MovieStreamFacts.h"
#include "Platform/Foundation/StageTiming.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

// Writes one H.264 (or HEVC) + AAC movie from timed screen frames and sound chunks. One thread of
// its own converts the frames to the encoder's format and another owns the encoders and the muxer;
// producers on any thread hand them work through bounded queues and never wait on them. While recording the
// movie is fragmented, so a recording cut short by a full disk, a crash or a kill stays playable up to its
// last fragment; `finish` rewrites it once into the final file (with the index in front for mp4).
struct MovieWriterSettings {
    enum class Container { mov, mp4 };
    enum class Codec { h264, hevc };
    enum class Profile { high, main, baseline };

    QString path; // the finished movie
    Container container = Container::mp4;
    Codec codec = Codec::h264;
    Profile profile = Profile::high;
    QSize frameSize;     // pixels; odd sizes are encoded one column or row larger (edge repeated)
    int fps = 30;        // also the key-frame interval
    int64_t bitrate = 0; // bit/s, average
    int audioTracks = 0; // stereo 48 kHz AAC tracks after the video, in the order they are fed
    int audioBitrate = 128000;
    int videoQueueDepth = 8; // frames in flight before `isReadyForVideo` answers false
    QString x264Preset = QStringLiteral("veryfast");
    int threads = 0;             // encoder threads, 0 = the encoder's choice
    int constantRateFactor = -1; // 0 or more: constant quality in place of `bitrate`
    // Recording: no look-ahead, no reordered frames, a key frame a second and the nominal rate
    // for rate control. Off (an export): the encoder preset's own choices, and the frames' own times.
    bool lowLatency = true;
    // Off: one plain movie written straight to `path` (the caller's own temporary file), with no
    // fragments, no copy at `finish` and nothing else at that path removed.
    bool fragmented = true;
    // Set (an export): the picture's last frame lasts until this time after the session's start,
    // so the picture ends with the kept range and its sound, not one frame duration past its
    // last frame's time.
    std::optional<int64_t> pictureEndMicros;
    // The matrix the planar frames are in (the QImage ones are converted to BT.709).
    enum class ColorMatrix { bt709, bt601 };
    ColorMatrix colorMatrix = ColorMatrix::bt709;
    // Above 0 (a recording): a screen image that converts to the same picture as the last one
    // written is not encoded again, the movie holding that one longer, unless it was written this
    // long before; a compositing manager's screen can repeat its last picture at a deadline.
    int64_t repeatedPictureHeldMicros = 0;
};

// One limited-range 4:2:0 picture of the writer's frame size: luma, then the two chroma planes
// at half size (rounded up). The writer copies it.
struct MoviePlanarFrame {
    QSize size;
    const uint8_t* planes[3] = {};
    int strides[3] = {};
};

// Interleaved float32 stereo at 48 kHz.
struct MovieAudioChunk {
    std::span<const float> samples; // frames × 2 values
};

class MovieWriter {
public:
    enum class Status { unknown, writing, completed, failed, cancelled };

    struct Counters {
        int64_t videoFramesWritten = 0;
        // Held, not written: the picture before, again (`repeatedPictureHeldMicros`).
        int64_t videoFramesRepeated = 0;
        StageTiming conversion;         // a frame's colour conversion to 4:2:0 (or its copy, when planar)
        StageTiming encoding;           // a frame through the encoder and the muxer
        int64_t videoTimesClamped = 0;  // frames whose time did not increase and was moved forward
        int64_t samplesAfterFinish = 0; // frames and chunks handed in after the inputs were closed
        int64_t audioChunksDropped = 0; // wholly overlapping what the track already holds
    };

    virtual ~MovieWriter() = default;

    // Opens the file and its encoders; `status` is then writing.
    virtual std::expected<void, MediaError> startWriting() = 0;
    // Media times are microseconds of one clock; the movie starts at `startMicros`.
    virtual void startSession(int64_t startMicros) = 0;
    virtual Status status() const = 0;
    virtual std::optional<MediaError> error() const = 0;

    virtual bool isReadyForVideo() const = 0;
    // Takes the frame (implicitly shared, no copy, held until it is converted) when ready; false
    // when the queue is full, the writer is not writing or the inputs are finished.
    virtual bool appendVideoFrame(const QImage& frame, int64_t timeMicros) = 0;
    // The same for a frame already in the encoder's format: no colour conversion.
    virtual bool appendVideoFrame(const MoviePlanarFrame& frame, int64_t timeMicros) = 0;
    virtual bool isReadyForAudio(int track) const = 0;
    virtual bool appendAudio(int track, MovieAudioChunk chunk, int64_t timeMicros) = 0;

    // Closes the queues: nothing handed in later is written.
    virtual void finishInputs() = 0;
    // Drains the queues, writes the last frame again at `endMicros` (when later than the last
    // one), flushes the encoders and writes the final file. Blocks until done.
    virtual std::expected<void, MediaError> finish(std::optional<int64_t> endMicros) = 0;
    // Stops without a movie: the partial file is removed.
    virtual void cancel() = 0;
    virtual Counters counters() const = 0;

    static std::expected<std::unique_ptr<MovieWriter>, MediaError>
    create(const MovieWriterSettings& settings);
};
