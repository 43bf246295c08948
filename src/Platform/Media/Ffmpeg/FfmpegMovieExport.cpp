#include "FfmpegMovieExport.h"

#include "FfmpegComposeStage.h"
#include "FfmpegFrameSteps.h"
#include "FfmpegMovieWriter.h"
#include "FfmpegSoundMix.h"
#include "FfmpegSpanStretch.h"
#include "FfmpegSupport.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

using namespace FfmpegSupport;

// Named: the module is built as one unit, beside other files' own helpers.
namespace FfmpegMovieExportPass {

using FfmpegSoundMix::kRate;

int64_t micros(int64_t pts, AVRational timeBase) {
    return av_rescale_q(pts, timeBase, AVRational{1, 1000000});
}

// A rate a header may give that a movie can play at: above 0 and at most 240 frames a second.
std::optional<double> plausibleRate(AVRational rate) {
    if (rate.num <= 0 || rate.den <= 0)
        return std::nullopt;
    const double value = av_q2d(rate);
    return value > 0 && value <= 240 ? std::optional(value) : std::nullopt;
}

// The stream's base rate when it is one of the standard ones (a recorder's 30, film's 24000/1001).
std::optional<double> declaredStandardRate(const AVStream* stream) {
    const auto rate = plausibleRate(stream->r_frame_rate);
    if (!rate)
        return std::nullopt;
    constexpr double standard[] = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 48, 50, 60000.0 / 1001, 60};
    for (const double s : standard)
        if (std::abs(*rate - s) <= s * 1e-3)
            return s;
    return std::nullopt;
}

double roundedFrame(double rate) {
    return std::round(60000.0 / rate) / 60000.0;
}

struct SourceFrame {
    double seconds = 1.0 / 30;
    // Evenly spaced at a rate of its own: a movie, not a recording whose frames came as the
    // screen changed.
    bool regular = true;
};

// The presentation times (seconds, sorted, each once) of the first `count` pictures of stream
// `video` of the file at `path`, read from the container without decoding. Empty when the file or
// that stream cannot be read.
std::vector<double> leadingFrameTimes(const QString& path, int video, int count) {
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "probesize", kProbeSize, 0);
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return {};
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (video < 0 || unsigned(video) >= raw->nb_streams ||
        raw->streams[video]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return {};
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        if (int(i) != video)
            raw->streams[i]->discard = AVDISCARD_ALL;
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    std::vector<double> times;
    const double tick = av_q2d(raw->streams[video]->time_base);
    // Bounded by packets read, too: a file whose other streams are not discarded by its demuxer.
    for (int read = 0; packet && int(times.size()) < count && read < 16 * count; ++read) {
        if (av_read_frame(raw, packet.get()) < 0)
            break;
        const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (packet->stream_index == video && time != AV_NOPTS_VALUE)
            times.push_back(double(time) * tick);
        av_packet_unref(packet.get());
    }
    std::ranges::sort(times);
    times.erase(std::ranges::unique(times).begin(), times.end());
    return times;
}

// Frames enough to tell a steady rate from an uneven one.
constexpr int kLeadingFrames = 240;

// The rate the first frames of a movie keep (FfmpegFrameSteps::steadyRate), given as the header's
// exact rate where it agrees: a film's 24000/1001 stays that.
std::optional<double> steadyRate(const AVStream* stream, std::span<const double> times) {
    if (times.size() < 2)
        return std::nullopt;
    std::vector<double> steps;
    steps.reserve(times.size() - 1);
    for (size_t i = 1; i < times.size(); ++i)
        steps.push_back(times[i] - times[i - 1]);
    const auto rate = FfmpegFrameSteps::steadyRate(steps);
    if (!rate)
        return std::nullopt;
    for (const AVRational stated : {stream->r_frame_rate, stream->avg_frame_rate})
        if (const auto header = plausibleRate(stated); header && std::abs(*header - *rate) <= *rate * 5e-3)
            return header;
    return rate;
}

// One frame at the nominal rate (rounded to 1/60000 s). A movie whose first frames come evenly
// spaced keeps that rate, whatever it is. Otherwise the nominal rate is the average, unless the
// stream declares a standard rate that the average lies within 3 % of: a recording that missed a
// few frames is still a 30 fps movie, and its frames keep their places instead of a few repeating
// and others dropping. One that missed more (a 60 fps recording made under load, 52 on average)
// keeps its declared rate too, as uneven: its frames sit on that rate's steps, which a coarser
// average would move and drop. A still recording, whose frames come seconds apart and whose
// header declares no standard rate, keeps its average. A header whose average is missing, zero or
// absurd gives way to the rate the recording was made at (`recordedRate`, 0: none), else to the
// shortest frame the stream declares, else 1/30 s.
SourceFrame sourceFrame(const AVStream* stream, double recordedRate, std::span<const double> times = {}) {
    if (const auto average = plausibleRate(stream->avg_frame_rate)) {
        if (const auto steady = steadyRate(stream, times))
            return {roundedFrame(*steady), true};
        const auto declared = declaredStandardRate(stream);
        if (declared && std::abs(*average - *declared) <= 0.03 * *declared)
            return {roundedFrame(*declared), true};
        return {roundedFrame(declared ? std::max(*declared, *average) : *average), false};
    }
    if (recordedRate > 0 && recordedRate <= 240)
        return {roundedFrame(recordedRate), true};
    if (const auto shortest = plausibleRate(stream->r_frame_rate))
        return {roundedFrame(*shortest), true};
    return {};
}

// The output's frame duration: the source's, or shorter where moving pictures need their own
// frames. A still recording's frames come seconds apart, and a zoom's ease would fall between two;
// a movie with a regular rate keeps it, since frames repeated in between make its motion judder.
// `times`: the first frames' presentation times (leadingFrameTimes).
double exportFrameDuration(const AVStream* stream, const MovieExportSettings& settings,
                           std::span<const double> times) {
    if (settings.motionFrameRate <= 0)
        return sourceFrame(stream, settings.recordedFrameRate).seconds;
    const SourceFrame source = sourceFrame(stream, settings.recordedFrameRate, times);
    if (source.regular)
        return source.seconds;
    return std::min(source.seconds, roundedFrame(settings.motionFrameRate));
}

// A black 4:2:0 picture in three planes (chroma rounded up for odd sizes).
struct PlanarCanvas {
    QSize size;
    std::array<std::vector<uint8_t>, 3> bytes;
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

using SharedCanvas = std::shared_ptr<const PlanarCanvas>;

// Source pictures in flight to the compositor, reused once written: a fresh 1080p picture per frame
// costs its pages' faults and zeroing every time.
class CanvasPool {
public:
    std::shared_ptr<PlanarCanvas> take(QSize size) {
        std::unique_ptr<PlanarCanvas> canvas;
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->free.empty()) {
                canvas = std::move(m_state->free.back());
                m_state->free.pop_back();
            }
        }
        if (!canvas)
            canvas = std::make_unique<PlanarCanvas>();
        canvas->reset(size);
        // The pool's state outlives the pass while pictures are still held elsewhere.
        return std::shared_ptr<PlanarCanvas>(canvas.release(), [state = m_state](PlanarCanvas* done) {
            std::lock_guard lock(state->mutex);
            if (state->free.size() < 32)
                state->free.emplace_back(done);
            else
                delete done;
        });
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::unique_ptr<PlanarCanvas>> free;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

MovieComposedFrame composedOf(SharedCanvas canvas) {
    MovieComposedFrame composed;
    composed.frame = canvas->frame();
    composed.owner = std::move(canvas);
    return composed;
}

// A scaler and the picture before its quarter turns: one per thread that draws.
struct Drawer {
    std::unique_ptr<SwsContext, ScaleCloser> scaler;
    PlanarCanvas turned;
};

class DrawerPool {
public:
    std::unique_ptr<Drawer> take() {
        std::lock_guard lock(m_mutex);
        if (m_free.empty())
            return std::make_unique<Drawer>();
        auto drawer = std::move(m_free.back());
        m_free.pop_back();
        return drawer;
    }
    void give(std::unique_ptr<Drawer> drawer) {
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(drawer));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Drawer>> m_free;
};

// A decoded frame that several output frames show, drawn once.
struct LazyPicture {
    std::unique_ptr<AVFrame, FrameCloser> frame;
    std::once_flag once;
    std::expected<MovieComposedFrame, MediaError> drawn;
};

class ExportPass {
public:
    ExportPass(const MovieExportSettings& settings, const std::function<void(double)>& progress,
               std::stop_token stop)
        : m_settings(settings), m_progress(progress), m_stop(std::move(stop)) {}

    ~ExportPass() {
        m_stage.reset(); // its threads write through the writer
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
        if (!m_held)
            return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
        AVStream* video = m_movie.format->streams[m_movie.video];
        m_video = openDecoder(video,
                              m_settings.decoderThreads > 0 ? m_settings.decoderThreads : m_settings.threads);
        if (!m_video)
            return std::unexpected(avError("Cannot open the video decoder", AVERROR_DECODER_NOT_FOUND));
        QSize upright(video->codecpar->width, video->codecpar->height);
        if (m_movie.quarterTurns % 2)
            upright.transpose();
        m_outputSize = m_settings.outputSize.isEmpty() ? upright : m_settings.outputSize;
        // Composed frames start from the whole source picture; the compositor places it.
        const QSize canvas = m_settings.compose ? upright : m_outputSize;
        m_content = m_settings.contentRect.isEmpty() || m_settings.compose ? QRect(QPoint(), canvas)
                                                                           : m_settings.contentRect;
        m_content &= QRect(QPoint(), canvas);
        if (m_content.isEmpty() || m_outputSize.isEmpty())
            return std::unexpected(
                MediaError{QStringLiteral("The picture has no room in the movie"), AVERROR(EINVAL)});
        // Made when first drawn into: a band's rows go to the writer from the decoded picture.
        m_canvasSize = canvas;
        if (m_settings.compose || m_settings.retiming) {
            const std::vector<double> times =
                leadingFrameTimes(m_settings.input, video->index, kLeadingFrames);
            m_frameDuration = exportFrameDuration(video, m_settings, times);
            if (const auto steady = steadyRate(video, times))
                m_sourceStepMicros = std::llround(1e6 / *steady);
            m_retiming = m_settings.retiming.value_or(MovieExportSettings::Retiming{
                [](double seconds) { return seconds; }, double(lengthMicros()) / 1e6, {}});
            if (!m_retiming.sourceSeconds)
                m_retiming.sourceSeconds = [](double seconds) { return seconds; };
            m_frameCount = std::max<int64_t>(0, std::llround(m_retiming.outputSeconds / m_frameDuration));
            if (m_frameCount == 0)
                return std::unexpected(
                    MediaError{QStringLiteral("The kept range holds no frame"), AVERROR_INVALIDDATA});
            m_pending.reset(av_frame_alloc());
        }
        if (!m_settings.includeAudio)
            return {};
        for (size_t i = 0; i < m_movie.audio.size(); ++i)
            if (auto added =
                    m_sound.addTrack(m_movie.format->streams[m_movie.audio[i]],
                                     i < m_settings.trackGains.size() ? m_settings.trackGains[i] : 1.0f);
                !added)
                return added;
        return {};
    }

    std::expected<void, MediaError> openWriter() {
        MovieWriterSettings w;
        w.path = m_settings.output;
        w.container = m_settings.container;
        const bool band = m_settings.bandHeight > 0;
        if (band && (m_settings.bandTop < 0 || m_settings.bandTop % 2 || m_settings.bandHeight % 2 ||
                     m_settings.bandTop + m_settings.bandHeight > m_outputSize.height()))
            return std::unexpected(
                MediaError{QStringLiteral("The band lies outside the picture"), AVERROR(EINVAL)});
        w.frameSize = band ? QSize(m_outputSize.width(), m_settings.bandHeight) : m_outputSize;
        const double frameSeconds =
            retimes()
                ? m_frameDuration
                : sourceFrame(m_movie.format->streams[m_movie.video], m_settings.recordedFrameRate).seconds;
        w.fps = std::clamp(int(std::lround(1.0 / frameSeconds)), 1, 240);
        w.audioTracks = m_sound.isEmpty() ? 0 : 1;
        w.audioBitrate = m_settings.audioBitrate;
        w.x264Preset = m_settings.x264Preset;
        w.constantRateFactor = m_settings.constantRateFactor;
        w.threads = m_settings.encoderThreads > 0 ? m_settings.encoderThreads : m_settings.threads;
        // An encoder of few threads takes few frames at once: more waiting would only hold pages.
        if (w.threads > 0)
            w.videoQueueDepth = std::min(w.videoQueueDepth, w.threads + 1);
        w.lowLatency = false;
        w.fragmented = false;
        // The picture ends where the sound does: at the kept length, or the re-timed one.
        w.pictureEndMicros = retimes() ? std::llround(m_retiming.outputSeconds * 1e6) : lengthMicros();
        // Frames composed on a background are BT.709, its colours included.
        w.colorMatrix = convertsToBt709() || m_movie.format->streams[m_movie.video]->codecpar->color_space ==
                                                 AVCOL_SPC_BT709
                            ? MovieWriterSettings::ColorMatrix::bt709
                            : MovieWriterSettings::ColorMatrix::bt601;
        m_writer = std::make_unique<FfmpegMovieWriter>(w);
        if (auto started = m_writer->startWriting(); !started)
            return started;
        m_writer->startSession(0);
        if (m_settings.compose) {
            const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
            int workers =
                m_settings.composeThreads > 0 ? m_settings.composeThreads : std::clamp(int(cores / 4), 2, 4);
            if (m_settings.threads > 0)
                workers = std::min(workers, m_settings.threads);
            m_stage = std::make_unique<FfmpegComposeStage>(
                m_settings.compose,
                [this](const MoviePlanarFrame& frame, int64_t time) { return writeVideo(frame, time); },
                workers);
        }
        if (retimes() && !m_sound.isEmpty())
            m_stretch = std::make_unique<FfmpegSpanStretch>(
                m_retiming.spans, lengthSamples(), m_retiming.outputSeconds, m_settings.limitsAudio,
                [this](std::span<float> frames, int64_t first) { return appendSound(frames, first); });
        return {};
    }

    bool retimes() const { return m_frameCount > 0; }
    bool convertsToBt709() const { return m_settings.compose && m_settings.composesInBt709; }
    int64_t targetMicros(int64_t k) const {
        return m_settings.startMicros +
               std::llround(m_retiming.sourceSeconds(double(k) * m_frameDuration) * 1e6);
    }
    int64_t outputMicros(int64_t k) const { return std::llround(double(k) * m_frameDuration * 1e6); }

    // The held frame goes out for every output frame whose source time comes before `time`. The
    // last output frame waits for the end of the kept range (`time` INT64_MAX), so the movie ends on
    // the source's last picture, however far it lies past that frame's own time.
    std::expected<void, MediaError> emitHeldBefore(int64_t time) {
        SharedCanvas drawn;
        std::shared_ptr<LazyPicture> lazy;
        const int64_t before = time == INT64_MAX ? m_frameCount : m_frameCount - 1;
        for (; m_nextFrame < before && m_hasPending && targetMicros(m_nextFrame) < time; ++m_nextFrame) {
            if (m_stage) {
                if (!lazy) {
                    lazy = std::make_shared<LazyPicture>();
                    lazy->frame.reset(av_frame_clone(m_pending.get()));
                    if (!lazy->frame)
                        return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
                }
                if (auto sent = m_stage->submit([this, lazy] { return drawShared(*lazy); },
                                                outputMicros(m_nextFrame));
                    !sent)
                    return sent;
            } else if (!drawn) {
                auto canvas = m_pool.take(m_canvasSize);
                if (auto ok = draw(m_pending.get(), *canvas, m_drawer); !ok)
                    return ok;
                drawn = std::move(canvas);
            }
            if (drawn)
                if (auto sent = writeVideo(drawn->frame(), outputMicros(m_nextFrame)); !sent)
                    return sent;
            if (m_progress)
                m_progress(double(m_nextFrame + 1) / double(m_frameCount));
        }
        return {};
    }

    // Frames come in presentation order: each one shows until the next one's time.
    std::expected<void, MediaError> retime(AVFrame* frame, int64_t time) {
        if (auto sent = emitHeldBefore(time); !sent)
            return sent;
        if (time >= m_settings.endMicros) {
            av_frame_unref(frame);
            m_videoDone = true;
            return {};
        }
        av_frame_unref(m_pending.get());
        av_frame_move_ref(m_pending.get(), frame);
        m_hasPending = true;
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
        while (!m_videoDone || !m_sound.isDone()) {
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
                skipUnshown(*packet, video->time_base);
                noteVideoPacket(*packet, video->time_base);
                if (auto sent = decodeVideo(packet.get(), frame.get()); !sent)
                    return sent;
            } else if (m_sound.accepts(packet->stream_index)) {
                if (auto sent = m_sound.decode(packet->stream_index, packet.get(), true); !sent)
                    return sent;
                if (auto mixed = mixSound(false); !mixed)
                    return mixed;
            }
            av_packet_unref(packet.get());
        }
        if (!m_videoDone) {
            if (auto sent = decodeVideo(nullptr, frame.get()); !sent)
                return sent;
            if (auto whole = checkWhole(); !whole)
                return whole;
        }
        if (auto drained = m_sound.finishAll(true); !drained)
            return drained;
        if (m_holding)
            if (auto sent = emitHeld(); !sent)
                return sent;
        releaseHeld();
        if (retimes()) {
            if (auto sent = emitHeldBefore(INT64_MAX); !sent)
                return sent;
            if (m_stage)
                if (auto done = m_stage->finish(); !done)
                    return done;
        }
        if (auto mixed = mixSound(true); !mixed)
            return mixed;
        if (m_stretch)
            return m_stretch->finish();
        return {};
    }

    // Before the start only the last picture shows: one that no other picture refers to is not
    // decoded once a later one before the start has been read (half of a movie's pictures, decoded
    // from the key frame seconds before a trimmed start).
    void skipUnshown(const AVPacket& packet, AVRational timeBase) {
        if (packet.pts == AV_NOPTS_VALUE)
            return;
        const int64_t time = micros(packet.pts, timeBase);
        const bool unshown =
            time < m_latestBeforeStartMicros || dropsUnshown(time, packet.duration, timeBase);
        if (time < m_settings.startMicros)
            m_latestBeforeStartMicros = std::max(m_latestBeforeStartMicros, time);
        const AVDiscard wanted = unshown ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        if (m_video->skip_frame != wanted)
            m_video->skip_frame = wanted;
    }

    // Whether a re-timed movie shows the picture from `time` on no output frame (a span at 2× steps
    // over every other one): not decoded unless another picture refers to it. Only for a movie whose
    // first frames come a steady step apart, where the next picture comes a step later, and away
    // from the kept range's ends, where the held frame and the last one stand in for their
    // neighbours.
    bool dropsUnshown(int64_t time, int64_t duration, AVRational timeBase) const {
        if (!retimes() || m_sourceStepMicros <= 0 || time <= m_settings.startMicros)
            return false;
        const int64_t until =
            time + std::max(m_sourceStepMicros, micros(std::max<int64_t>(duration, 0), timeBase));
        if (until >= m_settings.endMicros)
            return false;
        // The first output frame from `time` on (output frames only move forward through the source).
        int64_t low = m_nextFrame, high = m_frameCount - 1;
        if (low >= high || targetMicros(high) < time)
            return false;
        while (low < high) {
            const int64_t middle = low + (high - low) / 2;
            if (targetMicros(middle) < time)
                low = middle + 1;
            else
                high = middle;
        }
        return targetMicros(low) >= until;
    }

    // Where the picture read so far ends: its last packet's time plus that packet's own length, so
    // a last frame that stays on screen long (a still recording) counts whole.
    void noteVideoPacket(const AVPacket& packet, AVRational timeBase) {
        const int64_t pts = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
        if (pts == AV_NOPTS_VALUE)
            return;
        m_videoReadEndMicros =
            std::max(m_videoReadEndMicros, micros(pts + std::max<int64_t>(packet.duration, 0), timeBase));
    }

    // The end the picture's own stream declares; the file's length covers the sound too, which may
    // run on past the picture.
    int64_t declaredVideoEndMicros() const {
        const AVStream* video = m_movie.format->streams[m_movie.video];
        if (video->duration > 0 && video->duration != AV_NOPTS_VALUE) {
            const int64_t start = video->start_time != AV_NOPTS_VALUE ? video->start_time : 0;
            return micros(start + video->duration, video->time_base);
        }
        const AVFormatContext* format = m_movie.format.get();
        return format->duration > 0 ? av_rescale(format->duration, 1000000, AV_TIME_BASE) : 0;
    }

    // A picture that stops well before the end its stream declares, inside the kept range, is
    // truncated or damaged: what it holds is not the movie the user kept.
    std::expected<void, MediaError> checkWhole() const {
        const AVFormatContext* format = m_movie.format.get();
        if (format->pb && format->pb->error < 0)
            return std::unexpected(avError("Cannot read the movie", format->pb->error));
        const int64_t declared = declaredVideoEndMicros();
        if (declared <= 0)
            return {};
        constexpr int64_t kSlack = 250000;
        if (m_videoReadEndMicros + kSlack < std::min(declared, m_settings.endMicros))
            return std::unexpected(
                MediaError{QStringLiteral("The movie ends at %1 s of %2 s: it is truncated or damaged")
                               .arg(double(m_videoReadEndMicros) / 1e6, 0, 'f', 2)
                               .arg(double(declared) / 1e6, 0, 'f', 2),
                           AVERROR_INVALIDDATA});
        return {};
    }

    std::expected<void, MediaError> decodeVideo(const AVPacket* packet, AVFrame* frame) {
        const int sendStatus = avcodec_send_packet(m_video.get(), packet);
        if (sendStatus < 0 && sendStatus != AVERROR_EOF) {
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
            if (retimes()) {
                if (auto sent = retime(frame, time); !sent)
                    return sent;
                if (m_videoDone)
                    return {};
                continue;
            }
            if (time >= m_settings.endMicros) {
                av_frame_unref(frame);
                m_videoDone = true;
                return {};
            }
            if (time < m_settings.startMicros) {
                // The frame on screen at the start, should none start exactly there: kept as
                // decoded and drawn only if it shows, since the frames from the key frame on are
                // many (a movie's key frames lie seconds apart) and a 4K picture is 12 MB.
                av_frame_unref(m_held.get());
                av_frame_move_ref(m_held.get(), frame);
                m_holding = true;
                continue;
            }
            if (m_holding && time > m_settings.startMicros)
                if (auto sent = emitHeld(); !sent)
                    return sent;
            releaseHeld();
            auto sent = emitDrawn(frame, time - m_settings.startMicros);
            av_frame_unref(frame);
            if (!sent)
                return sent;
            if (m_progress)
                m_progress(
                    std::clamp(double(time - m_settings.startMicros) / double(lengthMicros()), 0.0, 1.0));
        }
    }

    // The frame scaled into the content rectangle of the 4:2:0 canvas, upright, without a trip
    // through RGB.
    std::expected<void, MediaError> draw(const AVFrame* frame) {
        m_canvas.reset(m_canvasSize);
        return draw(frame, m_canvas, m_drawer);
    }

    // The frame drawn and written at `time`. A band's rows go from the decoded picture itself to
    // the writer, which copies them: a 4K sample's passes held a whole picture's canvas each.
    std::expected<void, MediaError> emitDrawn(const AVFrame* frame, int64_t time) {
        if (copiesBandAlone(*frame)) {
            MoviePlanarFrame decoded;
            decoded.size = QSize(frame->width, frame->height);
            for (int plane = 0; plane < 3; ++plane) {
                decoded.planes[plane] = frame->data[plane];
                decoded.strides[plane] = frame->linesize[plane];
            }
            return writeVideo(decoded, time);
        }
        if (auto drawn = draw(frame); !drawn)
            return drawn;
        return emitVideo(m_canvas, time);
    }

    std::expected<void, MediaError> draw(const AVFrame* frame, PlanarCanvas& canvas, Drawer& drawer) const {
        const int turns = m_movie.quarterTurns;
        QSize scaled = m_content.size();
        if (turns % 2)
            scaled.transpose();
        auto& scaler = drawer.scaler;
        scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height,
                                          AVPixelFormat(frame->format), scaled.width(), scaled.height(),
                                          AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!scaler)
            return std::unexpected(avError("Cannot convert frame", AVERROR(EINVAL)));
        const int* matrix =
            sws_getCoefficients(frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
        const int* target = convertsToBt709() ? sws_getCoefficients(SWS_CS_ITU709) : matrix;
        sws_setColorspaceDetails(scaler.get(), matrix, frame->color_range == AVCOL_RANGE_JPEG, target, 0, 0,
                                 1 << 16, 1 << 16);
        // Chroma sits on even luma positions.
        const int x0 = m_content.x() & ~1, y0 = m_content.y() & ~1;
        if (turns == 0) {
            uint8_t* planes[4] = {canvas.plane(0, x0, y0), canvas.plane(1, x0 / 2, y0 / 2),
                                  canvas.plane(2, x0 / 2, y0 / 2), nullptr};
            int strides[4] = {canvas.stride[0], canvas.stride[1], canvas.stride[2], 0};
            sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
            return {};
        }
        PlanarCanvas& turned = drawer.turned;
        turned.reset(scaled);
        uint8_t* planes[4] = {turned.plane(0, 0, 0), turned.plane(1, 0, 0), turned.plane(2, 0, 0), nullptr};
        int strides[4] = {turned.stride[0], turned.stride[1], turned.stride[2], 0};
        sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            const int sw = (scaled.width() + shift) >> shift, sh = (scaled.height() + shift) >> shift;
            const int dw = turns == 2 ? sw : sh, dh = turns == 2 ? sh : sw;
            const uint8_t* from = turned.plane(plane, 0, 0);
            const int fromStride = turned.stride[plane];
            for (int y = 0; y < dh; ++y) {
                uint8_t* to = canvas.plane(plane, x0 >> shift, (y0 >> shift) + y);
                for (int x = 0; x < dw; ++x) {
                    const int col = turns == 1 ? y : turns == 2 ? sw - 1 - x : sw - 1 - y;
                    const int row = turns == 1 ? sh - 1 - x : turns == 2 ? sh - 1 - y : x;
                    to[x] = from[ptrdiff_t(row) * fromStride + col];
                }
            }
        }
        return {};
    }

    // Whether the band's rows of the decoded picture are the canvas's as they are: no scale, turn or
    // change of colours between them.
    bool copiesBandAlone(const AVFrame& frame) const {
        return m_settings.bandHeight > 0 && !m_settings.compose && m_movie.quarterTurns == 0 &&
               frame.format == AV_PIX_FMT_YUV420P && frame.color_range != AVCOL_RANGE_JPEG &&
               m_content == QRect(QPoint(), m_canvasSize) && frame.width == m_canvasSize.width() &&
               frame.height == m_canvasSize.height();
    }

    // Whether the compositor may read the decoded picture as it is: 4:2:0 in limited range, upright,
    // of the canvas's size and in the colours the frames leave in.
    bool showsAsDecoded(const AVFrame& frame) const {
        return m_settings.compose && m_movie.quarterTurns == 0 && frame.format == AV_PIX_FMT_YUV420P &&
               frame.width == m_canvasSize.width() && frame.height == m_canvasSize.height() &&
               frame.color_range != AVCOL_RANGE_JPEG &&
               (!convertsToBt709() || frame.colorspace == AVCOL_SPC_BT709);
    }

    // The held frame drawn by the first compositing thread that needs it, with a scaler of the
    // pool's: the conversion (a change of colour matrix costs a full pass) runs beside the next
    // frame's decoding instead of before it, once however many output frames show it.
    std::expected<MovieComposedFrame, MediaError> drawShared(LazyPicture& picture) {
        std::call_once(picture.once, [&] {
            if (showsAsDecoded(*picture.frame)) {
                // The compositor reads the decoder's picture itself: no copy of it is made.
                std::shared_ptr<AVFrame> decoded(picture.frame.release(), FrameCloser{});
                MovieComposedFrame composed;
                composed.frame.size = m_canvasSize;
                for (int plane = 0; plane < 3; ++plane) {
                    composed.frame.planes[plane] = decoded->data[plane];
                    composed.frame.strides[plane] = decoded->linesize[plane];
                }
                composed.owner = std::move(decoded);
                picture.drawn = std::move(composed);
                return;
            }
            auto canvas = m_pool.take(m_canvasSize);
            std::unique_ptr<Drawer> drawer = m_drawers.take();
            auto drawn = draw(picture.frame.get(), *canvas, *drawer);
            m_drawers.give(std::move(drawer));
            picture.frame.reset(); // the decoder's buffer goes back
            if (drawn)
                picture.drawn = composedOf(std::move(canvas));
            else
                picture.drawn = std::unexpected(drawn.error());
        });
        return picture.drawn;
    }

    // The frame before the start, shown from it.
    std::expected<void, MediaError> emitHeld() {
        auto sent = emitDrawn(m_held.get(), 0);
        releaseHeld();
        return sent;
    }
    void releaseHeld() {
        av_frame_unref(m_held.get());
        m_holding = false;
    }

    std::expected<void, MediaError> emitVideo(const PlanarCanvas& canvas, int64_t time) {
        return writeVideo(canvas.frame(), time);
    }

    std::expected<void, MediaError> writeVideo(const MoviePlanarFrame& frame, int64_t time) {
        if (time <= m_lastVideoMicros)
            return {};
        if (frame.size != m_outputSize)
            return std::unexpected(MediaError{
                QStringLiteral("A composed frame does not have the movie's size"), AVERROR(EINVAL)});
        const MoviePlanarFrame encoded = banded(frame);
        while (!m_writer->appendVideoFrame(encoded, time)) {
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

    // The rows the writer takes: the band alone, its planes read where they lie.
    MoviePlanarFrame banded(const MoviePlanarFrame& frame) const {
        if (m_settings.bandHeight <= 0)
            return frame;
        MoviePlanarFrame band = frame;
        band.size.setHeight(m_settings.bandHeight);
        for (int plane = 0; plane < 3; ++plane)
            band.planes[plane] +=
                ptrdiff_t(frame.strides[plane]) * (plane == 0 ? m_settings.bandTop : m_settings.bandTop / 2);
        return band;
    }

    // The sum of every track, cut sample-exactly to the kept range.
    std::expected<void, MediaError> mixSound(bool atEnd) {
        return m_sound.mix(atEnd, lengthSamples(), [this](std::span<float> frames, int64_t first) {
            if (m_stretch)
                return m_stretch->take(frames, first);
            return appendSound(frames, first);
        });
    }

    std::expected<void, MediaError> appendSound(std::span<const float> frames, int64_t first) {
        const int64_t time = av_rescale(first, 1000000, kRate);
        while (!m_writer->appendAudio(0, MovieAudioChunk{frames}, time)) {
            if (m_writer->status() != MovieWriter::Status::writing)
                return std::unexpected(
                    m_writer->error().value_or(MediaError{QStringLiteral("Cannot write the movie")}));
            std::this_thread::sleep_for(std::chrono::microseconds(500));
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
        return MovieExportResult{m_framesWritten.load(), m_undecodable, m_stretch ? m_stretch->written() : 0,
                                 !m_sound.isEmpty()};
    }

    const MovieExportSettings& m_settings;
    const std::function<void(double)>& m_progress;
    std::stop_token m_stop;
    OpenedMovie m_movie;
    std::unique_ptr<AVCodecContext, CodecCloser> m_video;
    Drawer m_drawer; // the reading thread's
    // Re-timed sound is limited after its tempo stage.
    FfmpegSoundMix::Mixer m_sound{m_settings.startMicros,
                                  m_settings.limitsAudio && !m_settings.retiming && !m_settings.compose};
    std::unique_ptr<FfmpegMovieWriter> m_writer;
    QSize m_outputSize;
    QRect m_content;
    QSize m_canvasSize;
    PlanarCanvas m_canvas;                                          // the reading thread's
    std::unique_ptr<AVFrame, FrameCloser> m_held{av_frame_alloc()}; // the frame before the start
    bool m_holding = false;
    int64_t m_lastVideoMicros = -1;
    int64_t m_videoReadEndMicros = -1;
    int64_t m_latestBeforeStartMicros = INT64_MIN; // the latest picture read before the start
    std::atomic<int64_t> m_framesWritten = 0;
    MovieExportSettings::Retiming m_retiming;
    double m_frameDuration = 0;
    int64_t m_sourceStepMicros = 0; // a steady source's frame step, 0: uneven
    int64_t m_frameCount = 0;       // 0: frames keep their own times
    int64_t m_nextFrame = 0;
    std::unique_ptr<AVFrame, FrameCloser> m_pending; // the decoded frame on screen
    bool m_hasPending = false;
    std::unique_ptr<FfmpegSpanStretch> m_stretch;
    CanvasPool m_pool;
    DrawerPool m_drawers;
    std::unique_ptr<FfmpegComposeStage> m_stage;
    int64_t m_undecodable = 0;
    bool m_videoDone = false;
    bool m_finished = false;
};

} // namespace FfmpegMovieExportPass

std::expected<MovieExportResult, MediaError> exportFfmpegMovie(const MovieExportSettings& settings,
                                                               const std::function<void(double)>& progress,
                                                               std::stop_token stop) {
    return FfmpegMovieExportPass::ExportPass(settings, progress, std::move(stop)).run();
}
