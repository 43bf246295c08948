#include "FfmpegMovieExport.h"

#include "FfmpegMovieWriter.h"
#include "FfmpegSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

using namespace FfmpegSupport;

// Named: the module is built as one unit, beside other files' own helpers.
namespace FfmpegMovieExportPass {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
// Below full scale by enough that the AAC encoder's ripple stays under -0.1 dBFS.
constexpr float kCeiling = 0.891f; // -1 dBFS
constexpr int64_t kChunkFrames = 1024;

int64_t micros(int64_t pts, AVRational timeBase) {
    return av_rescale_q(pts, timeBase, AVRational{1, 1000000});
}

// One source sound track, decoded and resampled to 48 kHz stereo float, held from sample `base`
// (counted from the export's start) until every track has reached the same point.
struct SoundTrack {
    int stream = -1;
    float gain = 1.0f;
    AVRational timeBase{1, kRate};
    std::unique_ptr<AVCodecContext, CodecCloser> decoder;
    std::unique_ptr<SwrContext, ResamplerCloser> resampler;
    std::vector<float> pending;
    int64_t base = 0;
    bool started = false;
    bool finished = false;

    int64_t end() const { return base + int64_t(pending.size() / kChannels); }
};

// Peak limiter: the gain drops at once to what keeps a sample under the ceiling and comes back
// over about 50 ms, so loud passages are held under full scale and quiet ones pass unchanged.
class Limiter {
public:
    void process(std::span<float> frames) {
        for (size_t i = 0; i + 1 < frames.size(); i += kChannels) {
            const float peak = std::max(std::abs(frames[i]), std::abs(frames[i + 1]));
            if (peak * m_gain > kCeiling)
                m_gain = kCeiling / peak;
            frames[i] *= m_gain;
            frames[i + 1] *= m_gain;
            m_gain = std::min(1.0f, m_gain + (1.0f - m_gain) * kRelease);
        }
    }

private:
    static constexpr float kRelease = 1.0f / (0.05f * kRate);
    float m_gain = 1.0f;
};

// A black 4:2:0 picture in three planes (chroma rounded up for odd sizes).
struct PlanarCanvas {
    QSize size;
    std::vector<uint8_t> bytes[3];
    int stride[3] = {};

    void reset(QSize to) {
        if (to == size)
            return;
        size = to;
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            // Rows padded to 64 bytes and a spare row: the converters write whole vector blocks.
            stride[plane] = FFALIGN((to.width() + shift) >> shift, 64);
            bytes[plane].assign(size_t(stride[plane]) * size_t(((to.height() + shift) >> shift) + 1),
                                plane == 0 ? 16 : 128);
        }
    }
    uint8_t* plane(int p, int x, int y) { return bytes[p].data() + ptrdiff_t(stride[p]) * y + x; }
    const uint8_t* plane(int p, int x, int y) const { return bytes[p].data() + ptrdiff_t(stride[p]) * y + x; }
    MoviePlanarFrame frame() const {
        MoviePlanarFrame f;
        f.size = size;
        for (int p = 0; p < 3; ++p) {
            f.planes[p] = plane(p, 0, 0);
            f.strides[p] = stride[p];
        }
        return f;
    }
};

class ExportPass {
public:
    ExportPass(const MovieExportSettings& settings, const std::function<void(double)>& progress,
               std::stop_token stop)
        : m_settings(settings), m_progress(progress), m_stop(std::move(stop)) {}

    ~ExportPass() {
        if (m_writer && !m_finished)
            m_writer->cancel();
    }

    std::expected<MovieExportResult, MediaError> run() {
        if (m_settings.endMicros <= m_settings.startMicros)
            return std::unexpected(MediaError{QStringLiteral("The kept range is empty"), AVERROR(EINVAL)});
        auto opened = openMovieFile(m_settings.input);
        if (!opened)
            return std::unexpected(opened.error());
        m_movie = std::move(*opened);
        if (auto ready = openDecoders(); !ready)
            return std::unexpected(ready.error());
        if (auto ready = openWriter(); !ready)
            return std::unexpected(ready.error());
        if (auto pumped = pump(); !pumped)
            return std::unexpected(pumped.error());
        return finish();
    }

private:
    int64_t lengthMicros() const { return m_settings.endMicros - m_settings.startMicros; }
    int64_t lengthSamples() const { return av_rescale(lengthMicros(), kRate, 1000000); }

    std::expected<void, MediaError> openDecoders() {
        AVStream* video = m_movie.format->streams[m_movie.video];
        m_video = openDecoder(video, 0);
        if (!m_video)
            return std::unexpected(avError("Cannot open the video decoder", AVERROR_DECODER_NOT_FOUND));
        QSize upright(video->codecpar->width, video->codecpar->height);
        if (m_movie.quarterTurns % 2)
            upright.transpose();
        m_outputSize = m_settings.outputSize.isEmpty() ? upright : m_settings.outputSize;
        m_content = m_settings.contentRect.isEmpty() ? QRect(QPoint(), m_outputSize) : m_settings.contentRect;
        m_content &= QRect(QPoint(), m_outputSize);
        if (m_content.isEmpty())
            return std::unexpected(
                MediaError{QStringLiteral("The picture has no room in the movie"), AVERROR(EINVAL)});
        m_canvas.reset(m_outputSize);
        if (!m_settings.includeAudio)
            return {};
        for (size_t i = 0; i < m_movie.audio.size(); ++i) {
            AVStream* stream = m_movie.format->streams[m_movie.audio[i]];
            SoundTrack track;
            track.stream = stream->index;
            track.timeBase = stream->time_base;
            track.gain = i < m_settings.trackGains.size() ? m_settings.trackGains[i] : 1.0f;
            track.decoder = openDecoder(stream, 1);
            if (!track.decoder)
                return std::unexpected(avError("Cannot open a sound decoder", AVERROR_DECODER_NOT_FOUND));
            m_sound.push_back(std::move(track));
        }
        return {};
    }

    std::expected<void, MediaError> openWriter() {
        MovieWriterSettings w;
        w.path = m_settings.output;
        w.container = m_settings.container;
        w.frameSize = m_outputSize;
        const AVRational rate = m_movie.format->streams[m_movie.video]->avg_frame_rate;
        w.fps = rate.num > 0 && rate.den > 0 ? std::clamp(int(std::lround(av_q2d(rate))), 1, 240) : 30;
        w.audioTracks = m_sound.empty() ? 0 : 1;
        w.audioBitrate = m_settings.audioBitrate;
        w.x264Preset = m_settings.x264Preset;
        w.constantRateFactor = m_settings.constantRateFactor;
        w.lowLatency = false;
        w.colorMatrix = m_movie.format->streams[m_movie.video]->codecpar->color_space == AVCOL_SPC_BT709
                            ? MovieWriterSettings::ColorMatrix::bt709
                            : MovieWriterSettings::ColorMatrix::bt601;
        m_writer = std::make_unique<FfmpegMovieWriter>(w);
        if (auto started = m_writer->startWriting(); !started)
            return started;
        m_writer->startSession(0);
        return {};
    }

    std::expected<void, MediaError> pump() {
        AVFormatContext* format = m_movie.format.get();
        const AVStream* video = format->streams[m_movie.video];
        // From the key frame at or before the start; the frames before it are decoded, not kept.
        if (m_settings.startMicros > 0)
            av_seek_frame(format, -1, av_rescale(m_settings.startMicros, AV_TIME_BASE, 1000000),
                          AVSEEK_FLAG_BACKWARD);
        std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
        while (!m_videoDone || !soundDone()) {
            if (m_stop.stop_requested())
                return std::unexpected(
                    MediaError{QStringLiteral("The export was cancelled"), MovieExport::cancelledCode});
            const int read = av_read_frame(format, packet.get());
            if (read == AVERROR_EOF)
                break;
            if (read < 0) {
                if (m_videoDone)
                    break; // damage after the kept range
                return std::unexpected(avError("Cannot read the movie", read));
            }
            if (packet->stream_index == video->index && !m_videoDone) {
                if (auto sent = decodeVideo(packet.get(), frame.get()); !sent)
                    return sent;
            } else if (SoundTrack* track = soundTrack(packet->stream_index)) {
                if (auto sent = decodeSound(*track, packet.get(), frame.get()); !sent)
                    return sent;
            }
            av_packet_unref(packet.get());
        }
        if (!m_videoDone) {
            if (auto sent = decodeVideo(nullptr, frame.get()); !sent)
                return sent;
            if (auto whole = checkWhole(); !whole)
                return whole;
        }
        for (SoundTrack& track : m_sound) {
            if (!track.finished)
                if (auto sent = decodeSound(track, nullptr, frame.get()); !sent)
                    return sent;
            track.finished = true;
        }
        if (m_held)
            if (auto sent = emitVideo(*m_held, 0); !sent)
                return sent;
        return mixSound(true);
    }

    // A file that ends well before the time it declares, inside the kept range, is truncated or
    // damaged: what it holds is not the movie the user kept.
    std::expected<void, MediaError> checkWhole() const {
        const AVFormatContext* format = m_movie.format.get();
        if (format->pb && format->pb->error < 0)
            return std::unexpected(avError("Cannot read the movie", format->pb->error));
        if (format->duration <= 0)
            return {};
        const int64_t declared = av_rescale(format->duration, 1000000, AV_TIME_BASE);
        constexpr int64_t kSlack = 250000;
        if (m_lastSourceMicros + kSlack < std::min(declared, m_settings.endMicros))
            return std::unexpected(
                MediaError{QStringLiteral("The movie ends at %1 s of %2 s: it is truncated or damaged")
                               .arg(double(m_lastSourceMicros) / 1e6, 0, 'f', 2)
                               .arg(double(declared) / 1e6, 0, 'f', 2),
                           AVERROR_INVALIDDATA});
        return {};
    }

    bool soundDone() const {
        return std::ranges::all_of(m_sound, [](const SoundTrack& t) { return t.finished; });
    }

    SoundTrack* soundTrack(int stream) {
        for (SoundTrack& t : m_sound)
            if (t.stream == stream && !t.finished)
                return &t;
        return nullptr;
    }

    std::expected<void, MediaError> decodeVideo(const AVPacket* packet, AVFrame* frame) {
        const int sent = avcodec_send_packet(m_video.get(), packet);
        if (sent < 0 && sent != AVERROR_EOF) {
            ++m_undecodable; // skipped; judged against the kept frames at the end
            return {};
        }
        const AVRational timeBase = m_movie.format->streams[m_movie.video]->time_base;
        while (true) {
            const int got = avcodec_receive_frame(m_video.get(), frame);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return {};
            if (got < 0) {
                ++m_undecodable;
                return {};
            }
            const int64_t pts = frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE) {
                av_frame_unref(frame);
                continue;
            }
            const int64_t time = micros(pts, timeBase);
            m_lastSourceMicros = std::max(m_lastSourceMicros, time);
            if (time >= m_settings.endMicros) {
                av_frame_unref(frame);
                m_videoDone = true;
                return {};
            }
            if (time < m_settings.startMicros) {
                // The frame on screen at the start, should none start exactly there.
                auto drawn = draw(frame);
                av_frame_unref(frame);
                if (!drawn)
                    return drawn;
                m_held = m_canvas;
                continue;
            }
            if (m_held) {
                if (time > m_settings.startMicros)
                    if (auto sent = emitVideo(*m_held, 0); !sent)
                        return sent;
                m_held.reset();
            }
            auto drawn = draw(frame);
            av_frame_unref(frame);
            if (!drawn)
                return drawn;
            if (auto sent = emitVideo(m_canvas, time - m_settings.startMicros); !sent)
                return sent;
            if (m_progress)
                m_progress(
                    std::clamp(double(time - m_settings.startMicros) / double(lengthMicros()), 0.0, 1.0));
        }
    }

    // The frame scaled into the content rectangle of the 4:2:0 canvas, upright, without a trip
    // through RGB.
    std::expected<void, MediaError> draw(const AVFrame* frame) {
        const int turns = m_movie.quarterTurns;
        QSize scaled = m_content.size();
        if (turns % 2)
            scaled.transpose();
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), frame->width, frame->height,
                                            AVPixelFormat(frame->format), scaled.width(), scaled.height(),
                                            AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!m_scaler)
            return std::unexpected(avError("Cannot convert frame", AVERROR(EINVAL)));
        const int* matrix =
            sws_getCoefficients(frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
        sws_setColorspaceDetails(m_scaler.get(), matrix, frame->color_range == AVCOL_RANGE_JPEG, matrix, 0, 0,
                                 1 << 16, 1 << 16);
        // Chroma sits on even luma positions.
        const int x0 = m_content.x() & ~1, y0 = m_content.y() & ~1;
        if (turns == 0) {
            uint8_t* planes[4] = {m_canvas.plane(0, x0, y0), m_canvas.plane(1, x0 / 2, y0 / 2),
                                  m_canvas.plane(2, x0 / 2, y0 / 2), nullptr};
            int strides[4] = {m_canvas.stride[0], m_canvas.stride[1], m_canvas.stride[2], 0};
            sws_scale(m_scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
            return {};
        }
        m_turned.reset(scaled);
        uint8_t* planes[4] = {m_turned.plane(0, 0, 0), m_turned.plane(1, 0, 0), m_turned.plane(2, 0, 0),
                              nullptr};
        int strides[4] = {m_turned.stride[0], m_turned.stride[1], m_turned.stride[2], 0};
        sws_scale(m_scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            const int sw = (scaled.width() + shift) >> shift, sh = (scaled.height() + shift) >> shift;
            const int dw = turns == 2 ? sw : sh, dh = turns == 2 ? sh : sw;
            const uint8_t* from = m_turned.plane(plane, 0, 0);
            const int fromStride = m_turned.stride[plane];
            for (int y = 0; y < dh; ++y) {
                uint8_t* to = m_canvas.plane(plane, x0 >> shift, (y0 >> shift) + y);
                for (int x = 0; x < dw; ++x) {
                    const int col = turns == 1 ? y : turns == 2 ? sw - 1 - x : sw - 1 - y;
                    const int row = turns == 1 ? sh - 1 - x : turns == 2 ? sh - 1 - y : x;
                    to[x] = from[ptrdiff_t(row) * fromStride + col];
                }
            }
        }
        return {};
    }

    std::expected<void, MediaError> emitVideo(const PlanarCanvas& canvas, int64_t time) {
        if (time <= m_lastVideoMicros)
            return {};
        while (!m_writer->appendVideoFrame(canvas.frame(), time)) {
            if (m_writer->status() != MovieWriter::Status::writing)
                return std::unexpected(
                    m_writer->error().value_or(MediaError{QStringLiteral("Cannot write the movie")}));
            if (m_stop.stop_requested())
                return std::unexpected(
                    MediaError{QStringLiteral("The export was cancelled"), MovieExport::cancelledCode});
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        m_lastVideoMicros = time;
        ++m_framesWritten;
        return {};
    }

    std::expected<void, MediaError> decodeSound(SoundTrack& track, const AVPacket* packet, AVFrame* frame) {
        if (avcodec_send_packet(track.decoder.get(), packet) < 0)
            return {}; // a damaged sound packet is silence
        while (true) {
            const int got = avcodec_receive_frame(track.decoder.get(), frame);
            if (got == AVERROR(EAGAIN))
                break;
            if (got == AVERROR_EOF) {
                track.finished = true;
                break;
            }
            if (got < 0)
                break;
            if (auto added = addSound(track, frame); !added)
                return added;
            av_frame_unref(frame);
        }
        return mixSound(false);
    }

    std::expected<void, MediaError> addSound(SoundTrack& track, const AVFrame* frame) {
        if (!track.resampler) {
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            SwrContext* raw = nullptr;
            if (int rc = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, kRate,
                                             const_cast<AVChannelLayout*>(&frame->ch_layout),
                                             AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
                rc < 0)
                return std::unexpected(avError("Cannot convert the sound", rc));
            track.resampler.reset(raw);
            if (int rc = swr_init(raw); rc < 0)
                return std::unexpected(avError("Cannot convert the sound", rc));
        }
        const int room = swr_get_out_samples(track.resampler.get(), frame->nb_samples);
        std::vector<float> out(size_t(std::max(room, 0)) * kChannels);
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
        const int made = swr_convert(track.resampler.get(), planes, room,
                                     const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (made < 0)
            return std::unexpected(avError("Cannot convert the sound", made));
        out.resize(size_t(made) * kChannels);
        const int64_t pts = frame->best_effort_timestamp;
        if (!track.started) {
            const int64_t at = pts == AV_NOPTS_VALUE ? 0 : micros(pts, track.timeBase);
            track.base = av_rescale(at - m_settings.startMicros, kRate, 1000000);
            track.started = true;
        }
        track.pending.insert(track.pending.end(), out.begin(), out.end());
        return {};
    }

    // Sums what every track holds up to the point all have reached (a finished track is silent
    // from its end), cut sample-exactly to the kept range.
    std::expected<void, MediaError> mixSound(bool last) {
        if (m_sound.empty())
            return {};
        int64_t until = last ? lengthSamples() : INT64_MAX;
        for (const SoundTrack& t : m_sound)
            if (!t.finished)
                until = std::min(until, t.started ? t.end() : m_mixed);
        until = std::min(until, lengthSamples());
        while (m_mixed < until) {
            const int64_t count = std::min(kChunkFrames, until - m_mixed);
            std::vector<float> mix(size_t(count) * kChannels, 0.0f);
            for (SoundTrack& t : m_sound) {
                if (!t.started)
                    continue;
                for (int64_t i = 0; i < count; ++i) {
                    const int64_t at = m_mixed + i - t.base;
                    if (at < 0 || at >= int64_t(t.pending.size() / kChannels))
                        continue;
                    mix[size_t(i) * 2] += t.pending[size_t(at) * 2] * t.gain;
                    mix[size_t(i) * 2 + 1] += t.pending[size_t(at) * 2 + 1] * t.gain;
                }
            }
            if (m_settings.limitsAudio)
                m_limiter.process(mix);
            const int64_t time = av_rescale(m_mixed, 1000000, kRate);
            while (!m_writer->appendAudio(0, MovieAudioChunk{mix}, time)) {
                if (m_writer->status() != MovieWriter::Status::writing)
                    return std::unexpected(
                        m_writer->error().value_or(MediaError{QStringLiteral("Cannot write the movie")}));
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            m_mixed += count;
        }
        // What every track has passed is dropped; a track past the kept range is done.
        for (SoundTrack& t : m_sound) {
            if (t.started && t.end() >= lengthSamples())
                t.finished = true;
            const int64_t drop =
                std::clamp<int64_t>(m_mixed - t.base, 0, int64_t(t.pending.size() / kChannels));
            t.pending.erase(t.pending.begin(), t.pending.begin() + drop * kChannels);
            t.base += drop;
        }
        return {};
    }

    std::expected<MovieExportResult, MediaError> finish() {
        if (m_framesWritten == 0)
            return std::unexpected(
                MediaError{QStringLiteral("The kept range holds no frame"), AVERROR_INVALIDDATA});
        // More than 1 % of the kept frames lost to damage fails the export.
        if (m_undecodable * 100 > m_framesWritten)
            return std::unexpected(
                MediaError{QStringLiteral("%1 frames of the movie could not be decoded").arg(m_undecodable),
                           AVERROR_INVALIDDATA});
        m_writer->finishInputs();
        auto finished = m_writer->finish(std::nullopt);
        m_finished = true;
        if (!finished)
            return std::unexpected(finished.error());
        return MovieExportResult{m_framesWritten, m_undecodable, !m_sound.empty()};
    }

    const MovieExportSettings& m_settings;
    const std::function<void(double)>& m_progress;
    std::stop_token m_stop;
    OpenedMovie m_movie;
    std::unique_ptr<AVCodecContext, CodecCloser> m_video;
    std::unique_ptr<SwsContext, ScaleCloser> m_scaler;
    std::vector<SoundTrack> m_sound;
    std::unique_ptr<FfmpegMovieWriter> m_writer;
    QSize m_outputSize;
    QRect m_content;
    PlanarCanvas m_canvas;
    PlanarCanvas m_turned; // the picture before its quarter turns
    std::optional<PlanarCanvas> m_held;
    Limiter m_limiter;
    int64_t m_lastVideoMicros = -1;
    int64_t m_lastSourceMicros = -1;
    int64_t m_framesWritten = 0;
    int64_t m_undecodable = 0;
    int64_t m_mixed = 0;
    bool m_videoDone = false;
    bool m_finished = false;
};

} // namespace FfmpegMovieExportPass

std::expected<MovieExportResult, MediaError> exportFfmpegMovie(const MovieExportSettings& settings,
                                                               const std::function<void(double)>& progress,
                                                               std::stop_token stop) {
    return FfmpegMovieExportPass::ExportPass(settings, progress, std::move(stop)).run();
}
