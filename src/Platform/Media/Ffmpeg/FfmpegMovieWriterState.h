#pragma once

// What the movie writer holds and its writing thread; opening the encoders and the muxer is in
// FfmpegMovieWriterOpen.cpp. Includes FFmpeg headers: only this folder's .cpp files include it.

#include "FfmpegMovieWriter.h"

#include "FfmpegMovieRemuxer.h"
#include "FfmpegSupport.h"
#include "Yuv420Conversion.h"

#include <QFile>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/opt.h>
}

using namespace FfmpegSupport;

// The writer's own constants and helpers, named apart from the rest of this folder.
namespace FfmpegMovieWriting {

constexpr int kAudioRate = 48000;
constexpr int kVideoTimescale = 90000;
// Chunks of one sound track waiting for the writer thread; about half a second of PulseAudio's.
constexpr int kAudioQueueDepth = 48;
// Sound clocks wander against the frames' clock by a few milliseconds per chunk; only a larger
// jump is a gap (filled with silence) or an overlap (cut).
constexpr int64_t kAudioSlackSamples = kAudioRate / 20;

struct PoolCloser {
    void operator()(AVBufferPool* p) const { av_buffer_pool_uninit(&p); }
};

inline MediaError withContext(const char* what, int code) {
    return avError(what, code);
}

inline QSize evenSize(QSize size) {
    return QSize(size.width() + (size.width() & 1), size.height() + (size.height() & 1));
}

} // namespace FfmpegMovieWriting

using namespace FfmpegMovieWriting;

struct FfmpegMovieWriter::State {
    struct Job {
        enum class Kind { video, audio, end } kind = Kind::video;
        std::unique_ptr<AVFrame, FrameCloser> frame; // yuv420p, converted by the producer
        int track = 0;
        std::vector<float> samples;
        int64_t time = 0;
        bool hasTime = true;
        bool cancel = false;
    };
    // A frame waiting for the converter: a screen image, or a planar frame already copied.
    struct Pending {
        QImage image;
        std::unique_ptr<AVFrame, FrameCloser> ready;
        int64_t time = 0;
    };
    struct AudioTrack {
        AVStream* stream = nullptr;
        std::unique_ptr<AVCodecContext, CodecCloser> encoder;
        std::vector<float> left, right; // waiting for a whole encoder frame
        int64_t nextInput = 0;          // position of the next input sample after the session start
        int64_t nextPts = 0;
        bool started = false;
        int queued = 0;
    };

    MovieWriterSettings settings;
    QString partial;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::condition_variable convertWake;
    std::deque<Pending> toConvert;
    bool converterEnds = false;    // convert what is left, then end
    bool converterCancels = false; // end without converting what is left
    std::thread converter;
    int videoQueued = 0; // frames waiting for the converter or the encoder
    bool inputsOpen = false;
    Status status = Status::unknown;
    std::optional<MediaError> error;
    Counters counters;
    std::optional<int64_t> sessionStart;
    std::vector<AudioTrack> audio;
    std::thread thread;

    // Owned by the writer thread once it runs.
    std::unique_ptr<AVFormatContext, OutputCloser> format;
    AVStream* videoStream = nullptr;
    std::unique_ptr<AVCodecContext, CodecCloser> video;
    // The conversion's; the frame pool is shared with the writer thread (its own lock).
    std::mutex convertMutex;
    std::unique_ptr<AVBufferPool, PoolCloser> framePool;
    int poolFrameBytes = 0;
    std::unique_ptr<AVFrame, FrameCloser> lastFrame{av_frame_alloc()};
    // The converter's: the last picture it handed on, and its time (`repeatedPictureHeldMicros`).
    std::unique_ptr<AVFrame, FrameCloser> lastHandedOn{av_frame_alloc()};
    int64_t lastHandedOnTime = 0;
    std::unique_ptr<AVPacket, PacketCloser> packet{av_packet_alloc()};
    QSize encodedSize;
    int64_t lastVideoPts = -1;
    bool sawVideoPacket = false;
    // With `pictureEndMicros`: the newest video packet, written once the next comes or at the end
    // with the length that ends the picture there.
    std::unique_ptr<AVPacket, PacketCloser> heldVideo;
    int64_t firstVideoDts = 0; // in the encoder's time base; below 0 with reordered frames
    int64_t videoShiftMicros = 0;
    bool writeFailed = false;

    void fail(MediaError e) {
        std::lock_guard lock(mutex);
        if (status == Status::writing) {
            status = Status::failed;
            error = std::move(e);
        }
        writeFailed = true;
    }

    int64_t start() {
        std::lock_guard lock(mutex);
        return sessionStart.value_or(0);
    }

    bool drain(AVCodecContext* encoder, AVStream* stream) {
        for (;;) {
            const int rc = avcodec_receive_packet(encoder, packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0) {
                fail(withContext("Cannot encode the recording", rc));
                return false;
            }
            if (packet->duration <= 0 && encoder->codec_type == AVMEDIA_TYPE_VIDEO)
                packet->duration = av_rescale_q(1, AVRational{1, settings.fps}, encoder->time_base);
            if (stream == videoStream && !sawVideoPacket) {
                sawVideoPacket = true;
                firstVideoDts = packet->dts != AV_NOPTS_VALUE ? packet->dts : 0;
                if (packet->dts != AV_NOPTS_VALUE && packet->dts < 0)
                    videoShiftMicros = av_rescale_q(-packet->dts, encoder->time_base, AVRational{1, 1000000});
            }
            if (stream == videoStream && settings.pictureEndMicros) {
                // No picture lasts past the end: the one shown last (not always the last decoded)
                // would otherwise keep the frame length of the nominal rate, which for a still
                // screen's recording is most of a second beyond its sound.
                const int64_t end =
                    av_rescale(*settings.pictureEndMicros - start(), kVideoTimescale, 1000000);
                if (packet->pts != AV_NOPTS_VALUE && packet->pts < end &&
                    packet->pts + packet->duration > end)
                    packet->duration = end - packet->pts;
                if (heldVideo && !writePacket(heldVideo.get(), encoder, stream))
                    return false;
                if (!heldVideo)
                    heldVideo.reset(av_packet_alloc());
                av_packet_unref(heldVideo.get());
                av_packet_move_ref(heldVideo.get(), packet.get());
                continue;
            }
            if (!writePacket(packet.get(), encoder, stream))
                return false;
        }
    }

    bool writePacket(AVPacket* out, AVCodecContext* encoder, AVStream* stream) {
        av_packet_rescale_ts(out, encoder->time_base, stream->time_base);
        out->stream_index = stream->index;
        if (int w = av_interleaved_write_frame(format.get(), out); w < 0) {
            fail(withContext("Cannot write the recording", w));
            return false;
        }
        return true;
    }

    // The last video packet, lasting until the picture's end: the track's length is the span of
    // its decoding times plus the last packet's length.
    bool writeHeldVideo() {
        if (!heldVideo || !heldVideo->data)
            return true;
        const int64_t end = av_rescale(*settings.pictureEndMicros - start(), kVideoTimescale, 1000000);
        const int64_t decoded = heldVideo->dts - firstVideoDts;
        if (heldVideo->dts != AV_NOPTS_VALUE && end > decoded)
            heldVideo->duration = end - decoded;
        const bool written = writePacket(heldVideo.get(), video.get(), videoStream);
        heldVideo.reset();
        return written;
    }

    bool encodeVideo(AVFrame* frame) {
        if (int rc = avcodec_send_frame(video.get(), frame); rc < 0) {
            fail(withContext("Cannot encode the recording", rc));
            return false;
        }
        return drain(video.get(), videoStream);
    }

    std::unique_ptr<AVFrame, FrameCloser> newVideoFrame() {
        const int w = encodedSize.width(), h = encodedSize.height();
        const int lumaStride = FFALIGN(w, 64), chromaStride = FFALIGN(w / 2, 64);
        // A spare luma row at the end: the converters write whole vector blocks past a row's end.
        const int bytes = lumaStride * (h + 1) + 2 * chromaStride * (h / 2) + AV_INPUT_BUFFER_PADDING_SIZE;
        if (!framePool || poolFrameBytes != bytes) {
            framePool.reset(av_buffer_pool_init(bytes, nullptr));
            poolFrameBytes = bytes;
        }
        std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
        if (!frame || !framePool)
            return nullptr;
        frame->buf[0] = av_buffer_pool_get(framePool.get());
        if (!frame->buf[0])
            return nullptr;
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = w;
        frame->height = h;
        frame->data[0] = frame->buf[0]->data;
        frame->data[1] = frame->data[0] + ptrdiff_t(lumaStride) * h;
        frame->data[2] = frame->data[1] + ptrdiff_t(chromaStride) * (h / 2);
        frame->linesize[0] = lumaStride;
        frame->linesize[1] = frame->linesize[2] = chromaStride;
        frame->color_primaries = AVCOL_PRI_BT709;
        frame->color_trc = AVCOL_TRC_BT709;
        frame->colorspace = colorspace();
        frame->color_range = AVCOL_RANGE_MPEG;
        return frame;
    }

    AVColorSpace colorspace() const {
        return settings.colorMatrix == MovieWriterSettings::ColorMatrix::bt601 ? AVCOL_SPC_SMPTE170M
                                                                               : AVCOL_SPC_BT709;
    }

    // A planar frame copied into the encoder's frame, odd sizes padded with the edge repeated.
    std::unique_ptr<AVFrame, FrameCloser> copyPlanar(const MoviePlanarFrame& planar, MediaError& error) {
        if (planar.size != settings.frameSize || !planar.planes[0] || !planar.planes[1] ||
            !planar.planes[2]) {
            error = withContext("The frame does not fit the movie", AVERROR(EINVAL));
            return nullptr;
        }
        auto frame = newVideoFrame();
        if (!frame) {
            error = withContext("Out of memory", AVERROR(ENOMEM));
            return nullptr;
        }
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            const int w = (planar.size.width() + shift) >> shift, h = (planar.size.height() + shift) >> shift;
            const int W = encodedSize.width() >> shift, H = encodedSize.height() >> shift;
            for (int y = 0; y < H; ++y) {
                const uint8_t* from =
                    planar.planes[plane] + ptrdiff_t(planar.strides[plane]) * std::min(y, h - 1);
                uint8_t* to = frame->data[plane] + ptrdiff_t(frame->linesize[plane]) * y;
                std::memcpy(to, from, size_t(std::min(w, W)));
                for (int x = w; x < W; ++x)
                    to[x] = from[w - 1];
            }
        }
        return frame;
    }

    // On the converter thread (or the producer's, for planar frames): the writer thread only
    // encodes, and the producer's thread only hands frames over. One at a time (`convertMutex`).
    std::unique_ptr<AVFrame, FrameCloser> convertVideo(const QImage& image, MediaError& error) {
        std::lock_guard convertLock(convertMutex);
        const bool opaque32 = image.format() == QImage::Format_RGB32 ||
                              image.format() == QImage::Format_ARGB32 ||
                              image.format() == QImage::Format_ARGB32_Premultiplied;
        QImage source = opaque32 ? image : image.convertToFormat(QImage::Format_RGB32);
        // A frame of another size is scaled to the configured one first.
        if (source.size() != settings.frameSize)
            source = source.scaled(settings.frameSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
        if (encodedSize != settings.frameSize)
            source = edgePadded(source, encodedSize);
        auto frame = newVideoFrame();
        if (!frame) {
            error = withContext("Out of memory", AVERROR(ENOMEM));
            return nullptr;
        }
        // The fourth byte is not read: RGB32 from the screen may carry an undefined one.
        Yuv420Conversion::convert(source.constBits(), int(source.bytesPerLine()), source.width(),
                                  source.height(), frame->data, frame->linesize);
        return frame;
    }

    // Whether two frames of the encoder's format hold the same picture (the padding past a row's
    // end is not the picture's).
    static bool samePicture(const AVFrame& a, const AVFrame& b) {
        if (!a.buf[0] || !b.buf[0] || a.width != b.width || a.height != b.height)
            return false;
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            const int w = a.width >> shift, h = a.height >> shift;
            for (int y = 0; y < h; ++y)
                if (std::memcmp(a.data[plane] + ptrdiff_t(a.linesize[plane]) * y,
                                b.data[plane] + ptrdiff_t(b.linesize[plane]) * y, size_t(w)) != 0)
                    return false;
        }
        return true;
    }

    // A converted screen image that repeats the last picture handed on, which was handed on less
    // than `repeatedPictureHeldMicros` before: it is not encoded again (the movie holds the picture
    // before). Otherwise it becomes the picture to compare the next one with.
    bool holdsRepeat(const AVFrame& frame, int64_t time) {
        if (settings.repeatedPictureHeldMicros <= 0)
            return false;
        if (samePicture(frame, *lastHandedOn) && time - lastHandedOnTime < settings.repeatedPictureHeldMicros)
            return true;
        av_frame_unref(lastHandedOn.get());
        if (av_frame_ref(lastHandedOn.get(), &frame) < 0)
            av_frame_unref(lastHandedOn.get());
        lastHandedOnTime = time;
        return false;
    }

    void writeVideo(AVFrame* frame, int64_t time) {
        int64_t pts = std::max<int64_t>(0, av_rescale(time - start(), kVideoTimescale, 1000000));
        if (pts <= lastVideoPts) {
            pts = lastVideoPts + 1;
            std::lock_guard lock(mutex);
            ++counters.videoTimesClamped;
        }
        frame->pts = pts;
        lastVideoPts = pts;
        av_frame_unref(lastFrame.get());
        av_frame_ref(lastFrame.get(), frame);
        const auto began = std::chrono::steady_clock::now();
        const bool encoded = encodeVideo(frame);
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
        std::lock_guard lock(mutex);
        counters.encoding.add(took.count());
        if (encoded)
            ++counters.videoFramesWritten;
    }

    // Converts the waiting frames in their order and hands them to the writer thread; the screen
    // image goes (and with it the window system's buffer) as soon as it is read.
    void convertLoop() {
        for (;;) {
            Pending pending;
            {
                std::unique_lock lock(mutex);
                convertWake.wait(lock, [&] { return !toConvert.empty() || converterEnds; });
                if (toConvert.empty() || converterCancels) {
                    videoQueued -= int(toConvert.size());
                    toConvert.clear();
                    return;
                }
                pending = std::move(toConvert.front());
                toConvert.pop_front();
            }
            MediaError failure;
            std::unique_ptr<AVFrame, FrameCloser> frame = std::move(pending.ready);
            int64_t took = -1;
            if (!frame) {
                const auto began = std::chrono::steady_clock::now();
                frame = convertVideo(pending.image, failure);
                pending.image = QImage();
                took = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - began)
                           .count();
            }
            const bool repeat = frame && took >= 0 && holdsRepeat(*frame, pending.time);
            {
                std::lock_guard lock(mutex);
                if (took >= 0)
                    counters.conversion.add(took);
                if (repeat) {
                    --videoQueued;
                    ++counters.videoFramesRepeated;
                    continue;
                }
                if (!frame) {
                    --videoQueued;
                    if (status == Status::writing) {
                        status = Status::failed;
                        error = failure;
                    }
                    continue;
                }
                Job job;
                job.kind = Job::Kind::video;
                job.frame = std::move(frame);
                job.time = pending.time;
                jobs.push_back(std::move(job));
            }
            wake.notify_one();
        }
    }

    bool encodeAudioFrame(AudioTrack& track, int samples) {
        std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
        if (!frame) {
            fail(withContext("Out of memory", AVERROR(ENOMEM)));
            return false;
        }
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = kAudioRate;
        frame->nb_samples = samples;
        av_channel_layout_copy(&frame->ch_layout, &track.encoder->ch_layout);
        if (int rc = av_frame_get_buffer(frame.get(), 0); rc < 0) {
            fail(withContext("Out of memory", rc));
            return false;
        }
        std::memcpy(frame->data[0], track.left.data(), size_t(samples) * sizeof(float));
        std::memcpy(frame->data[1], track.right.data(), size_t(samples) * sizeof(float));
        track.left.erase(track.left.begin(), track.left.begin() + samples);
        track.right.erase(track.right.begin(), track.right.begin() + samples);
        frame->pts = track.nextPts;
        track.nextPts += samples;
        if (int rc = avcodec_send_frame(track.encoder.get(), frame.get()); rc < 0) {
            fail(withContext("Cannot encode the recorded sound", rc));
            return false;
        }
        return drain(track.encoder.get(), track.stream);
    }

    void pushSamples(AudioTrack& track, const float* interleaved, int64_t count) {
        for (int64_t i = 0; i < count; ++i) {
            track.left.push_back(interleaved ? interleaved[2 * i] : 0.0f);
            track.right.push_back(interleaved ? interleaved[2 * i + 1] : 0.0f);
        }
        track.nextInput += count;
        const int frameSize = track.encoder->frame_size > 0 ? track.encoder->frame_size : 1024;
        while (int(track.left.size()) >= frameSize)
            if (!encodeAudioFrame(track, frameSize))
                return;
    }

    void writeAudio(int index, const std::vector<float>& samples, int64_t time) {
        AudioTrack& track = audio[size_t(index)];
        const int64_t count = int64_t(samples.size() / 2);
        const int64_t position = av_rescale(time - start(), kAudioRate, 1000000);
        int64_t skip = 0;
        if (!track.started) {
            if (position + count <= 0)
                return;
            skip = std::max<int64_t>(0, -position);
            track.nextInput = std::max<int64_t>(0, position);
            track.nextPts = track.nextInput;
            track.started = true;
        } else {
            const int64_t gap = position - track.nextInput;
            if (gap > kAudioSlackSamples)
                pushSamples(track, nullptr, gap);
            else if (gap < -kAudioSlackSamples)
                skip = std::min(count, -gap);
        }
        if (skip >= count) {
            std::lock_guard lock(mutex);
            ++counters.audioChunksDropped;
            return;
        }
        pushSamples(track, samples.data() + 2 * skip, count - skip);
    }

    void finalize(std::optional<int64_t> end) {
        if (writeFailed || !format)
            return;
        if (end && lastFrame->buf[0]) {
            const int64_t endPts = av_rescale(*end - start(), kVideoTimescale, 1000000);
            if (endPts - lastVideoPts >= kVideoTimescale / settings.fps) {
                std::unique_ptr<AVFrame, FrameCloser> again(av_frame_clone(lastFrame.get()));
                if (again) {
                    again->pts = endPts;
                    lastVideoPts = endPts;
                    encodeVideo(again.get());
                }
            }
        }
        if (lastFrame->buf[0] && !writeFailed)
            encodeVideo(nullptr);
        if (!writeFailed)
            writeHeldVideo();
        for (AudioTrack& track : audio) {
            if (writeFailed)
                break;
            if (!track.left.empty())
                encodeAudioFrame(track, int(track.left.size()));
            if (!writeFailed && avcodec_send_frame(track.encoder.get(), nullptr) >= 0)
                drain(track.encoder.get(), track.stream);
        }
        if (!writeFailed)
            if (int rc = av_write_trailer(format.get()); rc < 0)
                fail(withContext("Cannot write the recording", rc));
    }

    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return !jobs.empty(); });
                job = std::move(jobs.front());
                jobs.pop_front();
                if (job.kind == Job::Kind::video)
                    --videoQueued;
                else if (job.kind == Job::Kind::audio)
                    --audio[size_t(job.track)].queued;
            }
            if (job.kind == Job::Kind::end) {
                if (!job.cancel)
                    finalize(job.hasTime ? std::optional(job.time) : std::nullopt);
                lastFrame.reset();
                if (format && format->pb)
                    if (int rc = avio_closep(&format->pb); rc < 0 && !job.cancel)
                        fail(withContext("Cannot write the recording", rc));
                return;
            }
            if (writeFailed)
                continue;
            if (job.kind == Job::Kind::video)
                writeVideo(job.frame.get(), job.time);
            else
                writeAudio(job.track, job.samples, job.time);
        }
    }

    void stopThread(std::optional<int64_t> end, bool cancel) {
        {
            std::lock_guard lock(mutex);
            inputsOpen = false;
            converterEnds = true;
            converterCancels = cancel;
        }
        // The frames still waiting for the converter go to the encoder before the end.
        convertWake.notify_all();
        if (converter.joinable())
            converter.join();
        {
            std::lock_guard lock(mutex);
            if (!thread.joinable())
                return;
            Job job;
            job.kind = Job::Kind::end;
            job.hasTime = end.has_value();
            job.time = end.value_or(0);
            job.cancel = cancel;
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
        thread.join();
    }

    // Encodes a quarter of a second of moving frames at the output size and rate; true when that
    // takes less than a fifth of a second (the encoder's start included).
    bool encodesInRealTime(const AVCodec* codec);

    std::expected<void, MediaError> open();
};
