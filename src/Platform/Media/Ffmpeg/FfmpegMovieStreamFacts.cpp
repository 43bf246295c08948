/*
 * Collects facts about a movie file without decoding it. The opened file's headers give the audio
 * tracks, duration, codec, size and rates, with fallbacks where a header is silent. Frame count
 * and shortest frame duration come last, from the index or from a walk through the packets.
 * Without a video track the audio facts and duration are returned alone.
 */
#include "FfmpegMovieStreamFacts.h"

#include "FfmpegSupport.h"

#include <QFileInfo>
#include <algorithm>

using namespace FfmpegSupport;

namespace {

// The frame count and the shortest frame duration come from the container's sample table (an
// hour of movie holds gigabytes of packets); only a file without one is walked.
void readFrameTimes(AVFormatContext* format, int videoIndex, MovieStreamFacts& facts) {
    AVStream* stream = format->streams[videoIndex];
    std::vector<int64_t> times;
    const int entries = avformat_index_get_entries_count(stream);
    times.reserve(size_t(std::max(0, entries)));
    // Entries marked for discard are not shown, so they do not count as frames.
    for (int i = 0; i < entries; ++i)
        if (const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
            entry && !(entry->flags & AVINDEX_DISCARD_FRAME))
            times.push_back(entry->timestamp);
    if (times.empty()) {
        std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
        // The walk ends at the end of the file or at the first read error, so a cut-off file is
        // counted as far as it can be read.
        while (packet && av_read_frame(format, packet.get()) >= 0) {
            if (packet->stream_index == videoIndex && packet->pts != AV_NOPTS_VALUE)
                times.push_back(packet->pts);
            av_packet_unref(packet.get());
        }
    }
    // Packets come in decode order, where presentation times can step back; the differences below
    // need them ascending.
    std::sort(times.begin(), times.end());
    facts.videoFrames = int64_t(times.size());
    // Times 0, 1001, 2002 and 5005 give 1001, which at 1/30000 is about 33.37 ms. Equal times are
    // passed over, and with fewer than two different times the duration keeps its default.
    int64_t shortest = 0;
    for (size_t i = 1; i < times.size(); ++i)
        if (const int64_t d = times[i] - times[i - 1]; d > 0 && (shortest == 0 || d < shortest))
            shortest = d;
    if (shortest > 0)
        facts.videoFrameDurationMs = double(shortest) * av_q2d(stream->time_base) * 1000.0;
}

} // namespace

std::expected<MovieStreamFacts, MediaError> readFfmpegMovieStreamFacts(const QString& path) {
    auto opened = openMovieFile(path, false);
    if (!opened)
        return std::unexpected(opened.error());
    AVFormatContext* format = opened->format.get();
    MovieStreamFacts facts;
    for (const int index : opened->audio)
        facts.audioTrackIDs.push_back(format->streams[index]->id);
    facts.audioStreams = int(facts.audioTrackIDs.size());
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        facts.durationSeconds = double(format->duration) / AV_TIME_BASE;
    if (opened->video < 0)
        return facts;

    const AVStream* stream = format->streams[opened->video];
    const AVCodecParameters* p = stream->codecpar;
    facts.hasVideoTrack = true;
    // An unknown rate can have a denominator of zero, which must not be divided by.
    facts.videoAverageFps = stream->avg_frame_rate.den ? av_q2d(stream->avg_frame_rate) : 0;
    facts.videoCodec = QString::fromLatin1(avcodec_get_name(p->codec_id));
    facts.videoWidth = p->width;
    facts.videoHeight = p->height;
    facts.videoQuarterTurns = opened->quarterTurns;
    if (const AVRational sar = av_guess_sample_aspect_ratio(format, const_cast<AVStream*>(stream), nullptr);
        sar.num > 0 && sar.den > 0)
        facts.videoPixelAspect = av_q2d(sar);
    // The track's own rate is the most exact. The other two cover the whole file, sound included:
    // 10000000 bytes over 20 seconds give 4000000 bits a second.
    if (p->bit_rate > 0)
        facts.videoDataRate = double(p->bit_rate);
    else if (format->bit_rate > 0)
        facts.videoDataRate = double(format->bit_rate);
    else if (facts.durationSeconds > 0)
        facts.videoDataRate = double(QFileInfo(path).size()) * 8.0 / facts.durationSeconds;
    // Comes after the header facts because it may read the file to its end.
    readFrameTimes(format, opened->video, facts);
    return facts;
}
