// How the player reaches a seek's picture: from the key frame before it, or on from the picture
// shown; and reading and decoding the file on the way.
#include "FfmpegPlayerCore.h"

namespace FfmpegPlayer {

bool PlayerCore::readPacket() {
    if (m_drained)
        return false;
    if (av_read_frame(m_format.get(), m_packet.get()) < 0) {
        m_drained = true;
        if (soundWanted() && !m_mix.finishAll(false))
            ++m_decodeErrors;
        return false;
    }
    // How far the file has been read, by any track: a sound track left behind has a gap.
    if (const int64_t read = m_packet->dts != AV_NOPTS_VALUE ? m_packet->dts : m_packet->pts;
        read != AV_NOPTS_VALUE && !m_mix.isEmpty())
        m_demuxFrames =
            std::max(m_demuxFrames, int64_t((secondsOf(read, m_packet->stream_index) - m_soundBase) * kRate));
    if (m_packet->stream_index == m_stream) {
        recordRead(m_packet.get());
        if (m_skipBefore >= 0) { // packets come in decoding order: once one decodes after the
                                 // target, every picture up to it has been read
            if (m_packet->pts != AV_NOPTS_VALUE) {
                const double t = secondsOf(m_packet->pts, m_stream);
                if (t <= m_skipBefore + 1e-6)
                    m_latestToTarget = std::max(m_latestToTarget, t);
            }
            if (m_packet->dts != AV_NOPTS_VALUE && secondsOf(m_packet->dts, m_stream) > m_skipBefore + 1e-6)
                m_readPastTarget = true;
        }
        std::unique_ptr<AVPacket, PacketCloser> queued(av_packet_alloc());
        av_packet_move_ref(queued.get(), m_packet.get());
        m_videoPackets.push_back(std::move(queued));
    } else if (soundWanted() && m_mix.accepts(m_packet->stream_index)) {
        if (!m_mix.decode(m_packet->stream_index, m_packet.get(), false))
            ++m_decodeErrors;
    }
    av_packet_unref(m_packet.get());
    return true;
}

bool PlayerCore::decodeNext(AVFrame* frame) {
    int errors = 0;
    for (;;) {
        const int rc = avcodec_receive_frame(m_decoder.get(), frame);
        if (rc == 0) {
            ++m_framesDecoded;
            return true;
        }
        if (rc == AVERROR_EOF || m_stop)
            return false;
        if (rc != AVERROR(EAGAIN)) {
            ++m_decodeErrors;
            if (++errors > 1000) // a decoder that only fails
                return false;
            continue;
        }
        if (!m_videoPackets.empty()) {
            // On the way to a seek's target, pictures that nothing refers to and that end
            // before it are not decoded at all.
            const AVPacket* p = m_videoPackets.front().get();
            const bool before = m_skipBefore >= 0 && p->pts != AV_NOPTS_VALUE &&
                                secondsOf(p->pts, m_stream) < m_latestToTarget - 1e-6;
            m_decoder->skip_frame = before ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            const int sent = avcodec_send_packet(m_decoder.get(), p);
            if (sent < 0 && sent != AVERROR(EAGAIN))
                ++m_decodeErrors;
            m_videoPackets.pop_front();
            continue;
        }
        if (!readPacket() && m_videoPackets.empty()) {
            if (m_videoFlushed)
                return false;
            m_videoFlushed = true;
            avcodec_send_packet(m_decoder.get(), nullptr);
        }
    }
}

void PlayerCore::recordRead(const AVPacket* packet) {
    if (packet->pts != AV_NOPTS_VALUE) {
        if (m_runRead.size() >= 512) // what lies before the decoder's position is of no use
            std::erase_if(m_runRead, [&](double t) { return t < m_shownSeconds - 1e-6; });
        m_runRead.push_back(secondsOf(packet->pts, m_stream));
    }
    if (packet->dts != AV_NOPTS_VALUE)
        m_runReadDts = std::max(m_runReadDts, secondsOf(packet->dts, m_stream));
}

void PlayerCore::aimAt(double target) {
    m_skipBefore = target;
    m_latestToTarget = -1;
    for (double t : m_runRead)
        if (t <= target + 1e-6)
            m_latestToTarget = std::max(m_latestToTarget, t);
    m_readPastTarget = m_runReadDts > target + 1e-6;
}

double PlayerCore::keyFrameBefore(double target) const {
    const AVStream* s = m_format->streams[m_stream];
    int64_t ts = int64_t(std::llround(std::max(target, 0.0) / av_q2d(s->time_base)));
    if (s->start_time != AV_NOPTS_VALUE)
        ts += s->start_time;
    const int key = av_index_search_timestamp(const_cast<AVStream*>(s), ts, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry* entry = key >= 0 ? avformat_index_get_entry(const_cast<AVStream*>(s), key) : nullptr;
    return entry ? secondsOf(entry->timestamp, m_stream) : std::numeric_limits<double>::infinity();
}

bool PlayerCore::reachableOn(double at, double target) const {
    return target >= at - 1e-6 && keyFrameBefore(target) <= at + 1e-6;
}

bool PlayerCore::takeOver(double at, double& target, uint64_t& serial) {
    std::lock_guard lock(m_mutex);
    // Pictures that nothing refers to were left out up to the run's target: only a target
    // beyond it can be reached on.
    if (!m_seekRequest || m_fullSeek || *m_seekRequest < target - 1e-6 || !reachableOn(at, *m_seekRequest))
        return false;
    target = *m_seekRequest;
    serial = m_requestSerial;
    m_seekRequest.reset();
    m_decodedOn = true;
    aimAt(target);
    return true;
}

bool PlayerCore::decodeUpTo(double from, double& target, uint64_t& serial, AVFrame* frame, AVFrame* shown) {
    const AVStream* s = m_format->streams[m_stream];
    int64_t ts = int64_t(std::llround(std::max(from, 0.0) / av_q2d(s->time_base)));
    if (s->start_time != AV_NOPTS_VALUE)
        ts += s->start_time;
    av_seek_frame(m_format.get(), m_stream, ts, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(m_decoder.get());
    m_videoPackets.clear();
    m_drained = false;
    m_videoFlushed = false;
    m_pending.reset();
    m_runRead.clear();
    m_runReadDts = -1;
    return decodeOn(target, serial, frame, shown, false);
}

bool PlayerCore::decodeOn(double& target, uint64_t& serial, AVFrame* frame, AVFrame* shown, bool have) {
    aimAt(target);
    m_runLive = false;
    while (!m_stop && decodeNext(frame)) {
        const double t = secondsOf(frame, m_stream);
        if (superseded(serial) && !takeOver(have ? secondsOf(shown, m_stream) : t, target, serial)) {
            av_frame_unref(frame);
            m_skipBefore = -1;
            return false;
        }
        if (have && t > target + 1e-6) {
            m_pending.reset(av_frame_clone(frame)); // the next one to play
            av_frame_unref(frame);
            break;
        }
        av_frame_unref(shown);
        av_frame_move_ref(shown, frame);
        have = true;
        // Every picture up to the target has been read, and none after this one: it is the
        // one, and the next need not be waited for.
        if (m_readPastTarget && t >= m_latestToTarget - 1e-6)
            break;
    }
    m_skipBefore = -1;
    m_runLive = !m_stop;
    return have;
}

double PlayerCore::seekTo(double target, uint64_t serial, AVFrame* frame, bool full) {
    std::unique_ptr<AVFrame, FrameCloser> shown(av_frame_alloc());
    bool have = false;
    if (!full && m_runLive && m_shown->width > 0 && reachableOn(m_shownSeconds, target)) {
        // The sound's queues stand where the reading stands, not at the target.
        m_decodedOn = true;
        av_frame_ref(shown.get(), m_shown.get());
        if (m_pending && secondsOf(m_pending.get(), m_stream) <= target + 1e-6) {
            av_frame_unref(shown.get());
            av_frame_move_ref(shown.get(), m_pending.get());
            m_pending.reset();
        }
        const bool pendingPast = m_pending != nullptr;
        have = pendingPast || decodeOn(target, serial, frame, shown.get(), true);
    } else {
        ++m_seeks;
        resetSound(target);
        have = decodeUpTo(target, target, serial, frame, shown.get());
        double from = target;
        for (double back = 2; !have && !m_stop && !superseded(serial) && from > 0; back *= 4) {
            from = std::max(0.0, target - back);
            have = decodeUpTo(from, target, serial, frame, shown.get());
        }
    }
    if (!have)
        return target;
    const double t = secondsOf(shown.get(), m_stream);
    if (full || superseded(serial))
        keepShown(shown.get(), t);
    else
        publish(shown.get(), t, serial);
    if (t >= target - 1.0)
        return target;
    resetSound(t); // beyond the last picture: the movie stands there, and its sound starts there
    return t;
}

} // namespace FfmpegPlayer
