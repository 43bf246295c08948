/*
 * Reads a file's duration and the size of its first real picture stream without decoding for
 * output. Only a file that cannot be opened gives no result; one whose streams cannot be probed
 * gives default properties.
 */
#include "FfmpegMediaProperties.h"

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

std::optional<MediaProperties> readFfmpegMediaProperties(const QString& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    MediaProperties properties;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        if (format->duration != AV_NOPTS_VALUE) {
            // FFmpeg counts the duration in microseconds: 2500000 becomes 2.5 seconds.
            const double seconds = double(format->duration) / AV_TIME_BASE;
            if (std::isfinite(seconds) && seconds > 0)
                properties.durationSeconds = seconds;
        }
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVCodecParameters* p = format->streams[i]->codecpar;
            // Cover art is also a video stream, and its size must not pass for the movie's.
            if (p->codec_type == AVMEDIA_TYPE_VIDEO &&
                !(format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                properties.videoSize = QSize(p->width, p->height);
                break;
            }
        }
    }
    avformat_close_input(&format);
    return properties;
}
