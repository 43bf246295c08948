#include "FfmpegMediaFrameReader.h"

#include <QTransform>
#include <cmath>
#include <memory>

#include "FfmpegSupport.h"

extern "C" {
#include <libavutil/imgutils.h>
}

using namespace FfmpegSupport;

std::expected<QImage, MediaError> FfmpegMediaFrameReader::frameAt(const QString& path, double seconds,
                                                                  const QSize& maximumSize) {
    AVFormatContext* rawFormat = nullptr;
    if (int rc = avformat_open_input(&rawFormat, path.toUtf8().constData(), nullptr, nullptr); rc < 0)
        return std::unexpected(avError("Cannot open movie", rc));
    std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    if (int rc = avformat_find_stream_info(format.get(), nullptr); rc < 0)
        return std::unexpected(avError("Cannot read movie streams", rc));

    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return std::unexpected(avError("No video track", index < 0 ? index : AVERROR_DECODER_NOT_FOUND));
    AVStream* stream = format->streams[index];

    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder)
        return std::unexpected(avError("Cannot create decoder", AVERROR(ENOMEM)));
    if (int rc = avcodec_parameters_to_context(decoder.get(), stream->codecpar); rc < 0)
        return std::unexpected(avError("Cannot configure decoder", rc));
    if (int rc = avcodec_open2(decoder.get(), codec, nullptr); rc < 0)
        return std::unexpected(avError("Cannot open decoder", rc));

    const AVRational base = stream->time_base;
    const double wanted = std::max(0.0, seconds);
    const int64_t target = int64_t(std::llround(wanted * base.den / std::max(1, base.num)));
    if (wanted > 0.0) {
        // Seek to the key frame before the time, then decode forward to it.
        if (av_seek_frame(format.get(), index, target, AVSEEK_FLAG_BACKWARD) >= 0)
            avcodec_flush_buffers(decoder.get());
    }

    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameCloser> chosen(av_frame_alloc());
    if (!packet || !frame || !chosen)
        return std::unexpected(avError("Out of memory", AVERROR(ENOMEM)));
    bool haveFrame = false;
    bool reachedTarget = false;
    bool flushing = false;
    int lastError = 0;
    while (!reachedTarget) {
        int rc = avcodec_receive_frame(decoder.get(), frame.get());
        if (rc == 0) {
            av_frame_unref(chosen.get());
            av_frame_move_ref(chosen.get(), frame.get());
            haveFrame = true;
            const int64_t pts = chosen->best_effort_timestamp;
            reachedTarget = pts == AV_NOPTS_VALUE || pts >= target;
            continue;
        }
        if (rc == AVERROR_EOF)
            break;
        if (rc != AVERROR(EAGAIN)) {
            lastError = rc;
            break;
        }
        if (flushing)
            break;
        rc = av_read_frame(format.get(), packet.get());
        if (rc < 0) {
            flushing = true;
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        if (packet->stream_index == index) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                lastError = sent;
        }
        av_packet_unref(packet.get());
    }
    if (!haveFrame)
        return std::unexpected(
            avError("No frame could be decoded", lastError ? lastError : AVERROR_INVALIDDATA));

    // The size as shown: stored size with the pixel aspect applied, then turned.
    QSize display(chosen->width, chosen->height);
    const AVRational sar = av_guess_sample_aspect_ratio(format.get(), stream, chosen.get());
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        display.setWidth(std::max(1, int(std::lround(double(chosen->width) * sar.num / sar.den))));
    const int turns = quarterTurns(stream);
    const QSize turned = (turns % 2) ? display.transposed() : display;
    QSize scaled = fittedSize(turned, maximumSize);
    if (turns % 2)
        scaled.transpose();

    std::unique_ptr<SwsContext, ScaleCloser> scaler;
    auto scaledFrame = scaledImage(scaler, chosen.get(), scaled);
    if (!scaledFrame)
        return std::unexpected(scaledFrame.error());
    QImage image = std::move(*scaledFrame);
    if (turns != 0)
        image = image.transformed(QTransform().rotate(90.0 * turns));
    return image;
}
