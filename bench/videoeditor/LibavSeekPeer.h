#pragma once

// ffmpeg's exact seek run through its own libraries in this process, so that it is timed the way
// our player is: the movie opened once, then per seek the demuxer sought to the key frame before
// t, the decoder flushed and run (its own threads, every picture decoded, as `ffmpeg -ss t`
// does) until the first picture at or after t, and that picture converted to RGB32 at the size
// ours hands out. No process start-up, no file opening, no probing in the figure.

#include <QElapsedTimer>
#include <QFile>
#include <QSize>
#include <QString>
#include <cstdio>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

class LibavSeekPeer {
public:
    explicit LibavSeekPeer(const QString& movie) {
        if (avformat_open_input(&m_format, QFile::encodeName(movie).constData(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(m_format, nullptr) < 0)
            return;
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_stream < 0)
            return;
        AVStream* s = m_format->streams[m_stream];
        const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
        m_decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(m_decoder, s->codecpar);
        m_decoder->pkt_timebase = s->time_base;
        m_decoder->thread_count = 0; // as the ffmpeg tool: as many as the machine has
        if (avcodec_open2(m_decoder, codec, nullptr) < 0)
            return;
        for (unsigned i = 0; i < m_format->nb_streams; ++i)
            m_format->streams[i]->discard = int(i) == m_stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
        m_ready = true;
    }
    ~LibavSeekPeer() {
        sws_freeContext(m_scaler);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_decoder);
        avformat_close_input(&m_format);
    }
    LibavSeekPeer(const LibavSeekPeer&) = delete;
    LibavSeekPeer& operator=(const LibavSeekPeer&) = delete;

    bool ready() const { return m_ready; }

    // Milliseconds from the seek to the picture at `seconds` in RGB32 at `size` (the movie's own
    // when empty); negative when no picture came.
    double seekMs(double seconds, QSize size = {}) {
        if (!m_ready)
            return -1;
        QElapsedTimer timer;
        timer.start();
        const AVStream* s = m_format->streams[m_stream];
        int64_t target = int64_t(seconds / av_q2d(s->time_base) + 0.5);
        if (s->start_time != AV_NOPTS_VALUE)
            target += s->start_time;
        av_seek_frame(m_format, m_stream, target, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(m_decoder);
        bool have = false, flushed = false;
        while (!have) {
            const int rc = avcodec_receive_frame(m_decoder, m_frame);
            if (rc == 0) {
                if (m_frame->best_effort_timestamp >= target)
                    have = true;
                else
                    av_frame_unref(m_frame);
                continue;
            }
            if (rc == AVERROR_EOF)
                break;
            if (flushed)
                break;
            if (av_read_frame(m_format, m_packet) < 0) {
                avcodec_send_packet(m_decoder, nullptr);
                flushed = true;
                continue;
            }
            if (m_packet->stream_index == m_stream)
                avcodec_send_packet(m_decoder, m_packet);
            av_packet_unref(m_packet);
        }
        if (!have)
            return -1;
        if (size.isEmpty())
            size = QSize(m_frame->width, m_frame->height);
        m_scaler = sws_getCachedContext(
            m_scaler, m_frame->width, m_frame->height, AVPixelFormat(m_frame->format), size.width(),
            size.height(), AV_PIX_FMT_RGB32, SWS_BICUBIC | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
        const int stride = FFALIGN(size.width() * 4, 64);
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(stride) * size_t(size.height() + 2)]);
        uint8_t* planes[4] = {pixels.get(), nullptr, nullptr, nullptr};
        int strides[4] = {stride, 0, 0, 0};
        sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, m_frame->height, planes, strides);
        av_frame_unref(m_frame);
        return double(timer.nsecsElapsed()) / 1e6;
    }

private:
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_decoder = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    SwsContext* m_scaler = nullptr;
    int m_stream = -1;
    bool m_ready = false;
};
