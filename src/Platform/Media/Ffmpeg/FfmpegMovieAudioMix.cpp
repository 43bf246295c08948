/*
 * Rewrites a movie with its picture stream copied packet by packet and its sound tracks mixed into
 * one stereo AAC track; a second entry point only lists a movie's tracks. One pass object does the
 * rewrite: it opens the input, sets up the output, pumps packets through, then finishes and
 * publishes the file. Mixed samples wait in two channel buffers until they fill an encoder frame.
 * Each failure carries the stage it happened in, so the caller can tell reading from writing.
 */
#include "FfmpegMovieAudioMix.h"

#include "FfmpegSoundMix.h"
#include "FfmpegSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

using namespace FfmpegSupport;

namespace {

constexpr int kMixRate = FfmpegSoundMix::kRate;

using Stage = MovieAudioMixError::Stage;

MovieAudioMixError mixFailure(Stage stage, const char* what, int code) {
    return {stage, avError(what, code).message};
}

// Cover art is stored as a video stream too, but does not count as the movie's picture.
bool isPicture(const AVStream* stream) {
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// Held to the bounds every other reader of a movie keeps (how much is probed, the largest
// picture), so the mix and the track list open what the rest opens and nothing more.
std::expected<std::unique_ptr<AVFormatContext, FormatCloser>, MediaError> openInput(const QString& path) {
    auto opened = openMovieFile(path, false);
    if (!opened)
        return std::unexpected(opened.error());
    return std::move(opened->format);
}

// The file is written unnamed in the destination's folder and linked under its name only when
// complete, so a kill midway leaves nothing behind; file systems without unnamed files get the
// name from the start.
class MixOutputFile {
public:
    explicit MixOutputFile(QString path) : m_path(std::move(path)) {
        // Where O_TMPFILE is refused the descriptor stays negative, and that alone selects the
        // named-file route in the other methods.
        m_fd = ::open(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(),
                      O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    }
    ~MixOutputFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        // An unnamed file vanishes once its descriptors are closed; a file written under its own
        // name has to be deleted unless commit was reached.
        if (!m_linked && m_fd < 0)
            QFile::remove(m_path);
    }
    MixOutputFile(const MixOutputFile&) = delete;
    MixOutputFile& operator=(const MixOutputFile&) = delete;

    // What the muxer opens (and reopens to move the index in front).
    QByteArray url() const {
        // An unnamed file can be opened by path only through its /proc entry, for example
        // /proc/self/fd/7.
        return m_fd >= 0 ? QByteArray("/proc/self/fd/") + QByteArray::number(m_fd)
                         : QFile::encodeName(m_path);
    }

    std::expected<void, MovieAudioMixError> commit() {
        if (m_fd < 0) {
            m_linked = true;
            return {};
        }
        // The contents are synced before the name appears, so the name does not show up ahead of
        // its data. The /proc entry is a symbolic link, and AT_SYMLINK_FOLLOW makes linkat link
        // the file behind it. linkat does not replace an existing name: a destination that is
        // already there fails with EEXIST.
        if (::fsync(m_fd) != 0 || ::linkat(AT_FDCWD, url().constData(), AT_FDCWD,
                                           QFile::encodeName(m_path).constData(), AT_SYMLINK_FOLLOW) != 0)
            return std::unexpected(mixFailure(Stage::writer, "Cannot write the movie", AVERROR(errno)));
        m_linked = true;
        return {};
    }

private:
    QString m_path;
    int m_fd = -1;
    bool m_linked = false;
};

class AudioMixPass {
public:
    explicit AudioMixPass(const MovieAudioMixSettings& settings) : m_settings(settings) {}

    // The order matters: the output takes its picture parameters from the opened input, the
    // trailer needs every packet written, and the name is given only after the file is closed.
    std::expected<void, MovieAudioMixError> run() {
        if (auto opened = openSources(); !opened)
            return opened;
        MixOutputFile file(m_settings.output);
        if (auto opened = openOutput(file.url()); !opened)
            return opened;
        if (auto copied = pump(); !copied)
            return copied;
        if (int rc = av_write_trailer(m_output.get()); rc < 0)
            return std::unexpected(mixFailure(Stage::writer, "Cannot finish the movie", rc));
        // Closing flushes the last buffered bytes, so a full disk may show up only here; hence the
        // result is checked before commit.
        if (int rc = avio_closep(&m_output->pb); rc < 0)
            return std::unexpected(mixFailure(Stage::writer, "Cannot finish the movie", rc));
        return file.commit();
    }

private:
    std::expected<void, MovieAudioMixError> openSources() {
        auto input = openInput(m_settings.input);
        if (!input)
            return std::unexpected(MovieAudioMixError{Stage::readerStart, input.error().message});
        m_input = std::move(*input);
        for (unsigned i = 0; i < m_input->nb_streams; ++i) {
            AVStream* stream = m_input->streams[i];
            // The first picture stream wins. A later one fails this test, is not sound either, and
            // is left out of the output.
            if (isPicture(stream) && m_videoIndex < 0)
                m_videoIndex = int(i);
            else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                if (auto opened = m_sound.addTrack(stream, m_settings.inputVolume); !opened)
                    return std::unexpected(MovieAudioMixError{Stage::readerStart, opened.error().message});
        }
        // Only a missing picture is refused at this point; a movie without sound tracks gets past
        // it.
        if (m_videoIndex < 0)
            return std::unexpected(MovieAudioMixError{Stage::missingVideo, {}});
        return {};
    }

    std::expected<void, MovieAudioMixError> openOutput(const QByteArray& url) {
        const char* format = m_settings.container == MovieAudioMixSettings::Container::mp4 ? "mp4" : "mov";
        AVFormatContext* raw = nullptr;
        // The container is named outright because the url may be a /proc path, which has no
        // extension to guess it from.
        if (int rc = avformat_alloc_output_context2(&raw, nullptr, format, url.constData()); rc < 0)
            return std::unexpected(mixFailure(Stage::writerStart, "Cannot create the movie", rc));
        m_output.reset(raw);

        const AVStream* in = m_input->streams[m_videoIndex];
        m_videoOut = avformat_new_stream(m_output.get(), nullptr);
        if (!m_videoOut)
            return std::unexpected(mixFailure(Stage::writerStart, "Out of memory", AVERROR(ENOMEM)));
        if (int rc = avcodec_parameters_copy(m_videoOut->codecpar, in->codecpar); rc < 0)
            return std::unexpected(mixFailure(Stage::writerStart, "Cannot create the movie", rc));
        // The input's tag may not be valid in the new container, so 0 lets the muxer choose one.
        // HEVC is set to 'hvc1', the tag for streams whose parameter sets are kept in the sample
        // description.
        m_videoOut->codecpar->codec_tag =
            in->codecpar->codec_id == AV_CODEC_ID_HEVC ? MKTAG('h', 'v', 'c', '1') : 0;
        // Only a request: writing the header may change it, which is why pump rescales each
        // packet's timestamps.
        m_videoOut->time_base = in->time_base;
        m_videoOut->disposition = in->disposition;
        // The display matrix (rotation) and the rest of the track's side data.
        for (int i = 0; i < in->nb_side_data; ++i) {
            const AVPacketSideData& side = in->side_data[i];
            // The new buffer belongs to the output stream, so the input's side data is copied and
            // not shared.
            uint8_t* copy = av_stream_new_side_data(m_videoOut, side.type, side.size);
            if (!copy)
                return std::unexpected(mixFailure(Stage::writerStart, "Out of memory", AVERROR(ENOMEM)));
            std::memcpy(copy, side.data, side.size);
        }

        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac)
            return std::unexpected(
                mixFailure(Stage::writerStart, "No AAC encoder", AVERROR_ENCODER_NOT_FOUND));
        m_encoder.reset(avcodec_alloc_context3(aac));
        if (!m_encoder)
            return std::unexpected(mixFailure(Stage::writerStart, "Out of memory", AVERROR(ENOMEM)));
        // Planar float, one plane per channel, matches the separate left and right buffers that
        // encodePending copies from.
        m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_encoder->sample_rate = kMixRate;
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&m_encoder->ch_layout, &stereo);
        m_encoder->bit_rate = m_settings.bitrate;
        // One tick is one sample, so a frame's timestamp is the number of samples sent before it.
        m_encoder->time_base = AVRational{1, kMixRate};
        // Must be set before the encoder is opened: it puts the codec configuration in the
        // extradata, where the muxer looks for it when writing the header.
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int rc = avcodec_open2(m_encoder.get(), aac, nullptr); rc < 0)
            return std::unexpected(mixFailure(Stage::writerStart, "Cannot open the sound encoder", rc));
        m_audioOut = avformat_new_stream(m_output.get(), nullptr);
        if (!m_audioOut)
            return std::unexpected(mixFailure(Stage::writerStart, "Out of memory", AVERROR(ENOMEM)));
        // Taken after opening, since the encoder fills in its extradata only then.
        avcodec_parameters_from_context(m_audioOut->codecpar, m_encoder.get());
        m_audioOut->time_base = m_encoder->time_base;

        if (int rc = avio_open(&m_output->pb, url.constData(), AVIO_FLAG_WRITE); rc < 0)
            return std::unexpected(mixFailure(Stage::writerStart, "Cannot create the movie", rc));
        AVDictionary* options = nullptr;
        if (m_settings.container == MovieAudioMixSettings::Container::mp4)
            av_dict_set(&options, "movflags", "+faststart", 0);
        const int header = avformat_write_header(m_output.get(), &options);
        // avformat_write_header leaves the options it did not use in the dictionary, so it is
        // freed on success and failure alike.
        av_dict_free(&options);
        if (header < 0)
            return std::unexpected(mixFailure(Stage::writerStart, "Cannot create the movie", header));
        return {};
    }

    // Reads the input once from start to end. Packets of the chosen picture stream go straight to
    // the muxer, packets of mixed tracks go to the decoder, and others are dropped.
    std::expected<void, MovieAudioMixError> pump() {
        std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
        if (!packet)
            return std::unexpected(mixFailure(Stage::reader, "Out of memory", AVERROR(ENOMEM)));
        int rc = 0;
        while ((rc = av_read_frame(m_input.get(), packet.get())) >= 0) {
            std::expected<void, MovieAudioMixError> step;
            if (packet->stream_index == m_videoIndex) {
                av_packet_rescale_ts(packet.get(), m_input->streams[m_videoIndex]->time_base,
                                     m_videoOut->time_base);
                packet->stream_index = m_videoOut->index;
                // The byte position refers to the input file and means nothing in the output.
                packet->pos = -1;
                // The muxer takes over the packet's reference and leaves it blank, so the unref
                // below does no harm after a write.
                if (int w = av_interleaved_write_frame(m_output.get(), packet.get()); w < 0)
                    step = std::unexpected(mixFailure(Stage::writer, "Cannot write a video packet", w));
            } else if (m_sound.accepts(packet->stream_index)) {
                if (auto decoded = m_sound.decode(packet->stream_index, packet.get(), false); !decoded)
                    step = std::unexpected(MovieAudioMixError{Stage::reader, decoded.error().message});
            }
            // Released before the step is checked, so a failed step and a good one both leave the
            // packet empty.
            av_packet_unref(packet.get());
            if (!step)
                return step;
            // Mixing after each packet lets sound be encoded as it becomes available, instead of
            // after the whole movie has been read.
            if (auto mixed = mixAvailable(false); !mixed)
                return mixed;
        }
        // Only a true end of file counts as the end; any other code is a read failure and must not
        // yield a shortened movie.
        if (rc != AVERROR_EOF)
            return std::unexpected(mixFailure(Stage::reader, "Cannot read the movie", rc));
        // The end is drained from front to back: the track decoders, the mix, the last short
        // frame, then the encoder. Changing the order would lose samples still held in an earlier
        // step.
        if (auto drained = m_sound.finishAll(false); !drained)
            return std::unexpected(MovieAudioMixError{Stage::reader, drained.error().message});
        if (auto mixed = mixAvailable(true); !mixed)
            return mixed;
        if (auto encoded = encodePending(true); !encoded)
            return encoded;
        // A null frame tells the encoder that no more input comes, so the drain after it runs
        // until the encoder reports its end.
        if (int s = avcodec_send_frame(m_encoder.get(), nullptr); s < 0)
            return std::unexpected(mixFailure(Stage::writer, "Cannot encode the sound", s));
        return drainEncoder();
    }

    // Sums what every unfinished track already holds (at the end: everything) into the encoder's
    // planes.
    std::expected<void, MovieAudioMixError> mixAvailable(bool atEnd) {
        // The mixer's callback can return only a MediaError, which has no stage. The full error is
        // kept here so that an encoding or writing failure is not reported as a reading one.
        std::optional<MovieAudioMixError> failed;
        auto mixed = m_sound.mix(atEnd, INT64_MAX,
                                 [&](std::span<float> frames, int64_t) -> std::expected<void, MediaError> {
                                     // Samples arrive interleaved: L0 R0 L1 R1 becomes L0 L1 on
                                     // the left and R0 R1 on the right. The bound keeps the loop
                                     // to whole pairs and copes with an empty span.
                                     for (size_t i = 0; i + 1 < frames.size(); i += 2) {
                                         m_left.push_back(frames[i]);
                                         m_right.push_back(frames[i + 1]);
                                     }
                                     if (auto encoded = encodePending(false); !encoded) {
                                         failed = encoded.error();
                                         return std::unexpected(MediaError{encoded.error().message});
                                     }
                                     return {};
                                 });
        // Looked at before the mixer's own result, which would otherwise hide the stage.
        if (failed)
            return std::unexpected(*failed);
        if (!mixed)
            return std::unexpected(MovieAudioMixError{Stage::reader, mixed.error().message});
        return {};
    }

    // Sends whole encoder frames and keeps the rest for the next call; only at the end may a short
    // frame go out. With a frame size of 1024 and 2500 samples waiting, two frames are sent and
    // 452 samples stay, or go out as a third frame when atEnd is set.
    std::expected<void, MovieAudioMixError> encodePending(bool atEnd) {
        // A frame size of 0 means the encoder accepts any length, so a fixed one is used.
        const size_t frameSize = m_encoder->frame_size > 0 ? size_t(m_encoder->frame_size) : 1024;
        // Counts the samples sent from the front, so the buffers are shifted once after the loop
        // and not for each frame.
        size_t done = 0;
        while (m_left.size() - done >= frameSize || (atEnd && m_left.size() > done)) {
            const size_t n = std::min(frameSize, m_left.size() - done);
            std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
            if (!frame)
                return std::unexpected(mixFailure(Stage::writer, "Out of memory", AVERROR(ENOMEM)));
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = kMixRate;
            frame->nb_samples = int(n);
            av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout);
            // The format, sample count and channel layout must be set first, as the buffer's size
            // is worked out from them.
            if (int rc = av_frame_get_buffer(frame.get(), 0); rc < 0)
                return std::unexpected(mixFailure(Stage::writer, "Out of memory", rc));
            std::memcpy(frame->data[0], m_left.data() + done, n * sizeof(float));
            std::memcpy(frame->data[1], m_right.data() + done, n * sizeof(float));
            // Runs on across calls without gaps: 0, 1024, 2048 for full frames of 1024.
            frame->pts = m_encodedPts;
            m_encodedPts += int64_t(n);
            done += n;
            if (int rc = avcodec_send_frame(m_encoder.get(), frame.get()); rc < 0)
                return std::unexpected(mixFailure(Stage::writer, "Cannot encode the sound", rc));
            // Emptying the encoder after each frame keeps it ready to accept the next one.
            if (auto drained = drainEncoder(); !drained)
                return drained;
        }
        m_left.erase(m_left.begin(), m_left.begin() + ptrdiff_t(done));
        m_right.erase(m_right.begin(), m_right.begin() + ptrdiff_t(done));
        return {};
    }

    std::expected<void, MovieAudioMixError> drainEncoder() {
        std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
        if (!packet)
            return std::unexpected(mixFailure(Stage::writer, "Out of memory", AVERROR(ENOMEM)));
        while (true) {
            const int rc = avcodec_receive_packet(m_encoder.get(), packet.get());
            // Both are normal ends: EAGAIN means the encoder wants more input, EOF that it has
            // been flushed.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return {};
            if (rc < 0)
                return std::unexpected(mixFailure(Stage::writer, "Cannot encode the sound", rc));
            // From samples to the time base the muxer settled on when the header was written.
            av_packet_rescale_ts(packet.get(), m_encoder->time_base, m_audioOut->time_base);
            packet->stream_index = m_audioOut->index;
            if (int w = av_interleaved_write_frame(m_output.get(), packet.get()); w < 0)
                return std::unexpected(mixFailure(Stage::writer, "Cannot write a sound packet", w));
        }
    }

    // Held by reference, so the settings must outlive the pass.
    const MovieAudioMixSettings& m_settings;
    std::unique_ptr<AVFormatContext, FormatCloser> m_input;
    std::unique_ptr<AVFormatContext, OutputCloser> m_output;
    std::unique_ptr<AVCodecContext, CodecCloser> m_encoder;
    FfmpegSoundMix::Mixer m_sound{0, false};
    // Both output streams belong to m_output and are not freed separately.
    AVStream* m_videoOut = nullptr;
    AVStream* m_audioOut = nullptr;
    int m_videoIndex = -1;
    int64_t m_encodedPts = 0;
    std::vector<float> m_left, m_right; // mixed, not yet encoded
};

} // namespace

// Opens the movie just to list its tracks; a movie with neither picture nor sound gives an empty
// list, not an error.
std::expected<MovieTrackList, MediaError> readFfmpegMovieTracks(const QString& path) {
    auto format = openInput(path);
    if (!format)
        return std::unexpected(format.error());
    MovieTrackList tracks;
    for (unsigned i = 0; i < (*format)->nb_streams; ++i) {
        const AVStream* stream = (*format)->streams[i];
        if (isPicture(stream))
            tracks.hasVideo = true;
        else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            tracks.audioTrackIDs.push_back(stream->id);
    }
    return tracks;
}

std::expected<void, MovieAudioMixError> writeFfmpegMovieAudioMix(const MovieAudioMixSettings& settings) {
    // A pass serves one movie: its stream index, timestamps and buffers are not reset after a run.
    return AudioMixPass(settings).run();
}
