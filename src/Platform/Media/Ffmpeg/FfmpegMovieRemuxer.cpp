/*
 * Rewrites a finished recording into its final container without decoding it. The source's streams
 * are mirrored one for one in the output, so a packet's stream index holds on both sides. Packets
 * are then copied in a single pass, with the video times moved back, and the trailer completes the
 * file. A failure returns early and leaves the target as it stands, so the caller has to deal with
 * what was written.
 */
#include "FfmpegMovieRemuxer.h"

#include "FfmpegSupport.h"

using namespace FfmpegSupport;

const char* FfmpegMovieRemuxer::formatName(MovieWriterSettings::Container container) {
    return container == MovieWriterSettings::Container::mp4 ? "mp4" : "mov";
}

std::expected<void, MediaError> FfmpegMovieRemuxer::remux(const QString& source, const QString& target,
                                                          MovieWriterSettings::Container container,
                                                          int64_t videoShiftMicros) {
    AVFormatContext* rawInput = nullptr;
    if (int rc = avformat_open_input(&rawInput, source.toUtf8().constData(), nullptr, nullptr); rc < 0)
        return std::unexpected(avError("Cannot read the recorded movie", rc));
    std::unique_ptr<AVFormatContext, FormatCloser> input(rawInput);
    if (int rc = avformat_find_stream_info(input.get(), nullptr); rc < 0)
        return std::unexpected(avError("Cannot read the recorded movie", rc));

    AVFormatContext* rawOutput = nullptr;
    if (int rc = avformat_alloc_output_context2(&rawOutput, nullptr, formatName(container),
                                                target.toUtf8().constData());
        rc < 0)
        return std::unexpected(avError("Cannot create the movie", rc));
    std::unique_ptr<AVFormatContext, OutputCloser> output(rawOutput);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* in = input->streams[i];
        AVStream* out = avformat_new_stream(output.get(), nullptr);
        if (!out)
            return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
        if (int rc = avcodec_parameters_copy(out->codecpar, in->codecpar); rc < 0)
            return std::unexpected(avError("Cannot create the movie", rc));
        // Tag 0 lets the muxer pick a tag that suits the new container. HEVC is set to hvc1, which
        // says that the parameter sets are in the sample description.
        out->codecpar->codec_tag = in->codecpar->codec_id == AV_CODEC_ID_HEVC ? MKTAG('h', 'v', 'c', '1') : 0;
        out->time_base = in->time_base;
    }
    if (int rc = avio_open(&output->pb, target.toUtf8().constData(), AVIO_FLAG_WRITE); rc < 0)
        return std::unexpected(avError("Cannot create the movie", rc));
    AVDictionary* options = nullptr;
    if (container == MovieWriterSettings::Container::mp4)
        av_dict_set(&options, "movflags", "+faststart", 0);
    // The muxer takes the options it knows out of the dictionary and may change the streams' time
    // bases. What is left of the dictionary is freed on success and failure alike.
    const int header = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    if (header < 0)
        return std::unexpected(avError("Cannot write the movie", header));
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    for (;;) {
        const int rc = av_read_frame(input.get(), packet.get());
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0)
            return std::unexpected(avError("Cannot read the recorded movie", rc));
        const AVStream* in = input->streams[packet->stream_index];
        if (in->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && videoShiftMicros > 0) {
            // The shift is turned into the stream's own ticks: 40000 microseconds at 1/90000 are
            // 3600 ticks. Both times move by the same amount, so the distance between decoding and
            // showing a frame stays as it was.
            const int64_t shift = av_rescale_q(videoShiftMicros, AVRational{1, 1000000}, in->time_base);
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts -= shift;
            if (packet->dts != AV_NOPTS_VALUE)
                packet->dts -= shift;
        }
        av_packet_rescale_ts(packet.get(), in->time_base, output->streams[packet->stream_index]->time_base);
        // The byte position belonged to the source file and means nothing in the target.
        packet->pos = -1;
        // This takes over the packet's data and leaves the packet blank for the next read.
        if (int w = av_interleaved_write_frame(output.get(), packet.get()); w < 0)
            return std::unexpected(avError("Cannot write the movie", w));
    }
    if (int rc = av_write_trailer(output.get()); rc < 0)
        return std::unexpected(avError("Cannot write the movie", rc));
    // Closed here, not left to the deleter, so that an error in the last flush reaches the caller.
    if (int rc = avio_closep(&output->pb); rc < 0)
        return std::unexpected(avError("Cannot write the movie", rc));
    return {};
}
