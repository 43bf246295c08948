// Opening the movie writer's encoders and muxer, the encoder chosen by whether it keeps up.
#include "FfmpegMovieWriterState.h"

bool FfmpegMovieWriter::State::encodesInRealTime(const AVCodec* codec) {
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
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return seconds < 0.2;
}

std::expected<void, MediaError> FfmpegMovieWriter::State::open() {
    if (settings.frameSize.isEmpty() || settings.fps <= 0 || settings.audioTracks < 0)
        return std::unexpected(withContext("Invalid recording settings", AVERROR(EINVAL)));
    if (av_log_get_level() > AV_LOG_ERROR)
        av_log_set_level(AV_LOG_ERROR);
    encodedSize = evenSize(settings.frameSize);
    AVFormatContext* raw = nullptr;
    if (int rc = avformat_alloc_output_context2(
            &raw, nullptr, FfmpegMovieRemuxer::formatName(settings.container), partial.toUtf8().constData());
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
    // in handing over than they gain. At 60 frames a second, where a frame has half the time,
    // the threads work on neighbouring frames instead: a tenth less work and half as long per
    // frame on a busy machine, for a packet held back by two frames (a second on a still screen,
    // which sends two frames a second).
    const bool large = int64_t(encodedSize.width()) * encodedSize.height() > 1920 * 1088;
    const bool acrossFrames = settings.lowLatency && settings.fps >= 60;
    video->thread_count = settings.threads > 0 || hevc || !settings.lowLatency ? settings.threads
                          : acrossFrames                                       ? (large ? 6 : 3)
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
        // and drop more frames in turn. No look-ahead, and below 60 frames a second threads
        // within a frame: a frame's packet leaves the encoder with the frame, so the file on disk
        // is never seconds behind (a still screen sends two frames a second, and a look-ahead of
        // thirty frames would hold fifteen seconds of it back from a kill).
        if (settings.lowLatency)
            av_opt_set(video->priv_data, "x264-params",
                       acrossFrames ? "force-cfr=1:rc-lookahead=0:sync-lookahead=0"
                                    : "force-cfr=1:rc-lookahead=0:sync-lookahead=0:sliced-threads=1",
                       0);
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
    // each half second of frames in between, whatever the screen did. The index goes out with the
    // first fragment, not before the first packet: it then holds the sound's priming as an edit,
    // where a track starting below zero would otherwise move every frame but the first later.
    if (settings.fragmented) {
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
        av_dict_set(&options, "frag_duration", "500000", 0);
    }
    const int header = avformat_write_header(format.get(), &options);
    av_dict_free(&options);
    if (header < 0)
        return std::unexpected(withContext("Cannot write the recording", header));
    return {};
}
