#include "FfmpegMovieWriter.h"

#include "FfmpegMovieRemuxer.h"
#include "FfmpegSupport.h"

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

namespace {

constexpr int kAudioRate = 48000;
constexpr int kVideoTimescale = 90000;
// Chunks of one sound track waiting for the writer thread; about half a second of PulseAudio's.
constexpr int kAudioQueueDepth = 48;
// The conversion runs on the grabbing thread, between two deadlines: split in two, a large frame
// leaves the grab its time even at 60 a second.
constexpr int kConvertThreads = 2;
// Sound clocks wander against the frames' clock by a few milliseconds per chunk; only a larger
// jump is a gap (filled with silence) or an overlap (cut).
constexpr int64_t kAudioSlackSamples = kAudioRate / 20;

struct PoolCloser {
    void operator()(AVBufferPool* p) const { av_buffer_pool_uninit(&p); }
};

MediaError withContext(const char* what, int code) {
    return avError(what, code);
}

QSize evenSize(QSize size) {
    return QSize(size.width() + (size.width() & 1), size.height() + (size.height() & 1));
}

} // namespace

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
    int videoQueued = 0;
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
    // The producer's conversion; the frame pool is shared with the writer thread (its own lock).
    std::mutex convertMutex;
    std::unique_ptr<SwsContext, ScaleCloser> scaler;
    QSize scalerSource;
    AVPixelFormat scalerFormat = AV_PIX_FMT_NONE;
    std::unique_ptr<AVBufferPool, PoolCloser> framePool;
    int poolFrameBytes = 0;
    std::unique_ptr<AVFrame, FrameCloser> lastFrame{av_frame_alloc()};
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

    // An odd-sized frame gets one more column or row repeating its edge: 4:2:0 needs even sizes.
    static QImage padded(const QImage& image, QSize size) {
        QImage out(size, QImage::Format_RGB32);
        const int w = image.width(), h = image.height();
        for (int y = 0; y < size.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(std::min(y, h - 1)));
            auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
            std::memcpy(to, from, size_t(w) * 4);
            for (int x = w; x < size.width(); ++x)
                to[x] = from[w - 1];
        }
        return out;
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

    // On the producer's thread, so that the writer thread only encodes and the screen's buffer
    // goes back as soon as it is read. One producer at a time (`convertMutex`).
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
            source = padded(source, encodedSize);
        // RGB32 from the screen may carry an undefined padding byte in place of alpha.
        const AVPixelFormat sourceFormat =
            source.format() == QImage::Format_RGB32 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_BGRA;
        if (!scaler || scalerSource != source.size() || scalerFormat != sourceFormat) {
            // One thread: the encoder's threads have the cores, and slices cost more in all.
            scaler.reset(sws_alloc_context());
            SwsContext* c = scaler.get();
            if (c) {
                av_opt_set_int(c, "srcw", source.width(), 0);
                av_opt_set_int(c, "srch", source.height(), 0);
                av_opt_set_int(c, "src_format", sourceFormat, 0);
                av_opt_set_int(c, "dstw", encodedSize.width(), 0);
                av_opt_set_int(c, "dsth", encodedSize.height(), 0);
                av_opt_set_int(c, "dst_format", AV_PIX_FMT_YUV420P, 0);
                av_opt_set_int(c, "sws_flags", SWS_BILINEAR, 0);
                av_opt_set_int(c, "threads", kConvertThreads, 0);
                if (sws_init_context(c, nullptr, nullptr) < 0)
                    scaler.reset();
            }
            if (!scaler) {
                error = withContext("Cannot convert the recorded frame", AVERROR(EINVAL));
                return nullptr;
            }
            scalerSource = source.size();
            scalerFormat = sourceFormat;
            sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                     sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
        }
        auto frame = newVideoFrame();
        if (!frame) {
            error = withContext("Out of memory", AVERROR(ENOMEM));
            return nullptr;
        }
        const uint8_t* planes[4] = {source.constBits(), nullptr, nullptr, nullptr};
        const int strides[4] = {int(source.bytesPerLine()), 0, 0, 0};
        sws_scale(scaler.get(), planes, strides, 0, source.height(), frame->data, frame->linesize);
        return frame;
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
        if (encodeVideo(frame)) {
            std::lock_guard lock(mutex);
            ++counters.videoFramesWritten;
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
    bool encodesInRealTime(const AVCodec* codec) {
        std::unique_ptr<AVCodecContext, CodecCloser> probe(avcodec_alloc_context3(codec));
        std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
        std::unique_ptr<AVPacket, PacketCloser> out(av_packet_alloc());
        if (!probe || !frame || !out)
            return false;
        probe->width = encodedSize.width();
        probe->height = encodedSize.height();
        probe->pix_fmt = AV_PIX_FMT_YUV420P;
        probe->time_base = AVRational{1, settings.fps};
        probe->framerate = AVRational{settings.fps, 1};
        probe->bit_rate = settings.bitrate;
        probe->thread_count = settings.threads;
        av_opt_set(probe->priv_data, "preset", settings.x264Preset.toUtf8().constData(), 0);
        av_opt_set(probe->priv_data, "x265-params", "log-level=error", 0);
        const auto started = std::chrono::steady_clock::now();
        if (avcodec_open2(probe.get(), codec, nullptr) < 0)
            return false;
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = probe->width;
        frame->height = probe->height;
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return false;
        const int frames = std::max(2, settings.fps / 4);
        for (int i = 0; i <= frames; ++i) {
            if (i < frames) {
                if (av_frame_make_writable(frame.get()) < 0)
                    return false;
                for (int y = 0; y < frame->height; ++y)
                    std::memset(frame->data[0] + ptrdiff_t(y) * frame->linesize[0], (y + i * 8) & 0xff,
                                size_t(frame->width));
                for (int plane = 1; plane < 3; ++plane)
                    std::memset(frame->data[plane], 128,
                                size_t(frame->linesize[plane]) * size_t(frame->height / 2));
                frame->pts = i;
            }
            if (avcodec_send_frame(probe.get(), i < frames ? frame.get() : nullptr) < 0)
                return false;
            while (avcodec_receive_packet(probe.get(), out.get()) >= 0)
                av_packet_unref(out.get());
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return seconds < 0.2;
    }

    std::expected<void, MediaError> open() {
        if (settings.frameSize.isEmpty() || settings.fps <= 0 || settings.audioTracks < 0)
            return std::unexpected(withContext("Invalid recording settings", AVERROR(EINVAL)));
        if (av_log_get_level() > AV_LOG_ERROR)
            av_log_set_level(AV_LOG_ERROR);
        encodedSize = evenSize(settings.frameSize);
        AVFormatContext* raw = nullptr;
        if (int rc = avformat_alloc_output_context2(&raw, nullptr,
                                                    FfmpegMovieRemuxer::formatName(settings.container),
                                                    partial.toUtf8().constData());
            rc < 0)
            return std::unexpected(withContext("Cannot create the recording", rc));
        format.reset(raw);
        // Every packet reaches the file at once, so a kill loses at most the open fragment.
        if (settings.fragmented)
            format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
        const bool globalHeader = format->oformat->flags & AVFMT_GLOBALHEADER;

        const bool hevc = settings.codec == MovieWriterSettings::Codec::hevc;
        const AVCodec* codec = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
        if (!codec)
            return std::unexpected(withContext("No video encoder", AVERROR_ENCODER_NOT_FOUND));
        // HEVC only where it keeps up: a codec that cannot encode in real time costs frames, and
        // the caller falls back to H.264 on this error.
        if (hevc && !encodesInRealTime(codec))
            return std::unexpected(withContext("HEVC cannot encode this size in real time", AVERROR(ENOSYS)));
        video.reset(avcodec_alloc_context3(codec));
        if (!video)
            return std::unexpected(withContext("Out of memory", AVERROR(ENOMEM)));
        video->width = encodedSize.width();
        video->height = encodedSize.height();
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->time_base = AVRational{1, kVideoTimescale};
        video->framerate = AVRational{settings.fps, 1};
        if (settings.lowLatency) {
            video->gop_size = settings.fps;
            // No reordered frames: with frames far apart (a still screen is not grabbed) their decode
            // delay would move the picture against the sound by that many frame gaps.
            video->max_b_frames = 0;
        }
        video->bit_rate = settings.constantRateFactor >= 0 ? 0 : settings.bitrate;
        // x264 threads within a frame (below): a few serve a screen's frames, and many cost more
        // in handing over than they gain.
        const bool large = int64_t(encodedSize.width()) * encodedSize.height() > 1920 * 1088;
        video->thread_count = settings.threads > 0 || hevc || !settings.lowLatency ? settings.threads
                              : large                                              ? 8
                                                                                   : 4;
        video->color_primaries = AVCOL_PRI_BT709;
        video->color_trc = AVCOL_TRC_BT709;
        video->colorspace = colorspace();
        video->color_range = AVCOL_RANGE_MPEG;
        if (globalHeader)
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(video->priv_data, "preset", settings.x264Preset.toUtf8().constData(), 0);
        if (settings.constantRateFactor >= 0)
            av_opt_set_int(video->priv_data, "crf", settings.constantRateFactor, 0);
        if (hevc) {
            av_opt_set(video->priv_data, "x265-params", "log-level=error", 0);
        } else {
            const char* profile = settings.profile == MovieWriterSettings::Profile::high   ? "high"
                                  : settings.profile == MovieWriterSettings::Profile::main ? "main"
                                                                                           : "baseline";
            av_opt_set(video->priv_data, "profile", profile, 0);
            // Rate control by the nominal rate, not the frame times: after dropped or idle frames a
            // timestamp-driven budget gives the next frames more bits, which cost more to encode
            // and drop more frames in turn. No look-ahead and threads within a frame, not across
            // frames: a frame's packet leaves the encoder with the frame, so the file on disk is
            // never seconds behind (a still screen sends two frames a second, and a look-ahead of
            // thirty frames would hold fifteen seconds of it back from a kill).
            if (settings.lowLatency)
                av_opt_set(video->priv_data, "x264-params",
                           "force-cfr=1:rc-lookahead=0:sync-lookahead=0:sliced-threads=1", 0);
        }
        if (int rc = avcodec_open2(video.get(), codec, nullptr); rc < 0)
            return std::unexpected(withContext("Cannot open the video encoder", rc));
        videoStream = avformat_new_stream(format.get(), nullptr);
        if (!videoStream)
            return std::unexpected(withContext("Out of memory", AVERROR(ENOMEM)));
        avcodec_parameters_from_context(videoStream->codecpar, video.get());
        if (hevc)
            videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
        videoStream->time_base = video->time_base;

        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        audio.resize(size_t(settings.audioTracks));
        for (AudioTrack& track : audio) {
            if (!aac)
                return std::unexpected(withContext("No AAC encoder", AVERROR_ENCODER_NOT_FOUND));
            track.encoder.reset(avcodec_alloc_context3(aac));
            if (!track.encoder)
                return std::unexpected(withContext("Out of memory", AVERROR(ENOMEM)));
            track.encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
            track.encoder->sample_rate = kAudioRate;
            const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            av_channel_layout_copy(&track.encoder->ch_layout, &stereo);
            track.encoder->bit_rate = settings.audioBitrate;
            track.encoder->time_base = AVRational{1, kAudioRate};
            if (globalHeader)
                track.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            if (int rc = avcodec_open2(track.encoder.get(), aac, nullptr); rc < 0)
                return std::unexpected(withContext("Cannot open the sound encoder", rc));
            track.stream = avformat_new_stream(format.get(), nullptr);
            if (!track.stream)
                return std::unexpected(withContext("Out of memory", AVERROR(ENOMEM)));
            avcodec_parameters_from_context(track.stream->codecpar, track.encoder.get());
            track.stream->time_base = track.encoder->time_base;
        }

        if (int rc = avio_open(&format->pb, partial.toUtf8().constData(), AVIO_FLAG_WRITE); rc < 0)
            return std::unexpected(withContext("Cannot create the recording", rc));
        AVDictionary* options = nullptr;
        // Each key frame (one a second) closes a fragment that plays without the rest, and so does
        // each half second of frames in between, whatever the screen did.
        if (settings.fragmented) {
            av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
            av_dict_set(&options, "frag_duration", "500000", 0);
        }
        const int header = avformat_write_header(format.get(), &options);
        av_dict_free(&options);
        if (header < 0)
            return std::unexpected(withContext("Cannot write the recording", header));
        return {};
    }
};

FfmpegMovieWriter::FfmpegMovieWriter(const MovieWriterSettings& settings)
    : m_state(std::make_unique<State>()) {
    m_state->settings = settings;
    m_state->partial = settings.fragmented ? partialPath(settings.path) : settings.path;
}

FfmpegMovieWriter::~FfmpegMovieWriter() {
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
        if (s.status != Status::unknown)
            return std::unexpected(withContext("The recording writer was already started", AVERROR(EINVAL)));
    }
    if (s.settings.fragmented)
        QFile::remove(s.partial);
    if (auto opened = s.open(); !opened) {
        s.format.reset();
        QFile::remove(s.partial);
        std::lock_guard lock(s.mutex);
        s.status = Status::failed;
        s.error = opened.error();
        return opened;
    }
    std::lock_guard lock(s.mutex);
    s.status = Status::writing;
    s.inputsOpen = true;
    s.thread = std::thread([&s] { s.run(); });
    return {};
}

void FfmpegMovieWriter::startSession(int64_t startMicros) {
    std::lock_guard lock(m_state->mutex);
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
    return m_state->inputsOpen && m_state->status == Status::writing &&
           m_state->videoQueued < m_state->settings.videoQueueDepth;
}

template <typename Convert> bool FfmpegMovieWriter::enqueueVideo(int64_t timeMicros, Convert&& convert) {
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
        ++s.videoQueued; // the place is held while the frame converts
    }
    MediaError error;
    auto converted = convert(error);
    {
        std::lock_guard lock(s.mutex);
        if (!converted || !s.inputsOpen) {
            --s.videoQueued;
            if (!converted && s.status == Status::writing) {
                s.status = Status::failed;
                s.error = error;
            } else if (converted) {
                ++s.counters.samplesAfterFinish; // closed while it converted
            }
            return false;
        }
        State::Job job;
        job.kind = State::Job::Kind::video;
        job.frame = std::move(converted);
        job.time = timeMicros;
        s.jobs.push_back(std::move(job));
    }
    s.wake.notify_one();
    return true;
}

bool FfmpegMovieWriter::appendVideoFrame(const QImage& frame, int64_t timeMicros) {
    if (frame.isNull())
        return false;
    return enqueueVideo(timeMicros, [&](MediaError& error) { return m_state->convertVideo(frame, error); });
}

bool FfmpegMovieWriter::appendVideoFrame(const MoviePlanarFrame& frame, int64_t timeMicros) {
    return enqueueVideo(timeMicros, [&](MediaError& error) {
        std::lock_guard convertLock(m_state->convertMutex);
        return m_state->copyPlanar(frame, error);
    });
}

bool FfmpegMovieWriter::isReadyForAudio(int track) const {
    std::lock_guard lock(m_state->mutex);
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
    m_state->inputsOpen = false;
}

std::expected<void, MediaError> FfmpegMovieWriter::finish(std::optional<int64_t> endMicros) {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        if (s.status != Status::writing && s.status != Status::failed)
            return std::unexpected(
                s.error.value_or(withContext("The recording writer is not writing", AVERROR(EINVAL))));
        if (!s.thread.joinable())
            return std::unexpected(
                s.error.value_or(withContext("The recording writer is not running", AVERROR(EINVAL))));
    }
    s.stopThread(endMicros, false);
    // A plain movie was written once where it was asked for: closing it is all that is left.
    if (!s.settings.fragmented && s.format && s.format->pb)
        if (int rc = avio_closep(&s.format->pb); rc < 0)
            s.fail(withContext("Cannot write the movie", rc));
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
            if (!QFile::rename(s.partial, target)) {
                s.fail(rewritten.error());
                return std::unexpected(rewritten.error());
            }
        }
    }
    std::lock_guard lock(s.mutex);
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
