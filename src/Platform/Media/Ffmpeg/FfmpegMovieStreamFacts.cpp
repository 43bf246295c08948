#include "FfmpegMovieStreamFacts.h"

#include "FfmpegSupport.h"

using namespace FfmpegSupport;

std::expected<MovieStreamFacts, MediaError> readFfmpegMovieStreamFacts(const QString& path) {
    AVFormatContext* raw = nullptr;
    if (int rc = avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr); rc < 0)
        return std::unexpected(avError("Cannot open the movie", rc));
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (int rc = avformat_find_stream_info(format.get(), nullptr); rc < 0)
        return std::unexpected(avError("Cannot read the movie", rc));
    MovieStreamFacts facts;
    int videoIndex = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++facts.audioStreams;
        } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0) {
            videoIndex = int(i);
            facts.videoAverageFps = stream->avg_frame_rate.den ? av_q2d(stream->avg_frame_rate) : 0;
            facts.videoCodec = QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id));
            facts.videoWidth = stream->codecpar->width;
            facts.videoHeight = stream->codecpar->height;
        }
    }
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        facts.durationSeconds = double(format->duration) / AV_TIME_BASE;
    if (videoIndex >= 0) {
        // The frame count and the shortest frame duration come from the container's sample table
        // (an hour of movie holds gigabytes of packets); only a file without one is walked.
        AVStream* stream = format->streams[videoIndex];
        std::vector<int64_t> times;
        const int entries = avformat_index_get_entries_count(stream);
        times.reserve(size_t(std::max(0, entries)));
        for (int i = 0; i < entries; ++i)
            if (const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
                entry && !(entry->flags & AVINDEX_DISCARD_FRAME))
                times.push_back(entry->timestamp);
        if (times.empty()) {
            std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
            while (av_read_frame(format.get(), packet.get()) >= 0) {
                if (packet->stream_index == videoIndex && packet->pts != AV_NOPTS_VALUE)
                    times.push_back(packet->pts);
                av_packet_unref(packet.get());
            }
        }
        std::sort(times.begin(), times.end());
        facts.videoFrames = int64_t(times.size());
        int64_t shortest = 0;
        for (size_t i = 1; i < times.size(); ++i)
            if (const int64_t d = times[i] - times[i - 1]; d > 0 && (shortest == 0 || d < shortest))
                shortest = d;
        if (shortest > 0)
            facts.videoFrameDurationMs = double(shortest) * av_q2d(stream->time_base) * 1000.0;
    }
    return facts;
}
