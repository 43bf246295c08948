/*
 * Reads a movie's packets without decoding them, noting size and time for the chosen picture
 * stream and the first listed sound track, plus the key flag for pictures. Both sets of times
 * count from the picture stream's start. A read error part way returns the error, not the packets
 * gathered so far.
 */
#include "FfmpegPictureBytes.h"

#include "FfmpegSupport.h"

using namespace FfmpegSupport;

std::expected<MoviePictureBytes, MediaError> readFfmpegPictureBytes(const QString& path) {
    auto opened = openMovieFile(path);
    if (!opened)
        return std::unexpected(opened.error());
    AVFormatContext* format = opened->format.get();
    const AVStream* stream = format->streams[opened->video];
    MoviePictureBytes result;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        result.durationSeconds = double(stream->duration) * av_q2d(stream->time_base);
    const int sound = opened->audio.empty() ? -1 : opened->audio.front();
    // Must be set before the loop, which adds to it through `*`.
    if (sound >= 0)
        result.soundBytes = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (int(i) != opened->video && int(i) != sound)
            format->streams[i]->discard = AVDISCARD_ALL;
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    if (!packet)
        return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    int read = 0;
    while ((read = av_read_frame(format, packet.get())) >= 0) {
        if (packet->stream_index == opened->video) {
            // Packets come in decoding order, so with reordered frames these times can step
            // backwards.
            const int64_t shown = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            const double seconds =
                shown != AV_NOPTS_VALUE ? double(shown - start) * av_q2d(stream->time_base) : 0;
            result.pictures.push_back({packet->size, (packet->flags & AV_PKT_FLAG_KEY) != 0, seconds});
        } else if (packet->stream_index == sound) {
            *result.soundBytes += packet->size;
            const int64_t heard = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            // The streams may differ in time base, so each side becomes seconds first: sound at
            // 9600/48000 less a start of 9000/90000 gives 0.1. Sound before the first picture is
            // negative.
            const double seconds = heard != AV_NOPTS_VALUE
                                       ? double(heard) * av_q2d(format->streams[sound]->time_base) -
                                             double(start) * av_q2d(stream->time_base)
                                       : 0;
            result.soundPackets.push_back({packet->size, seconds});
        }
        av_packet_unref(packet.get());
    }
    // Any negative code ends the loop; only end of file is success.
    if (read != AVERROR_EOF)
        return std::unexpected(avError("Cannot read the movie", read));
    return result;
}
