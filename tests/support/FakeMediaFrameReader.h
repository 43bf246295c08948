/*
 * Serves the same picture or error whatever path and time are asked for, after logging the
 * request. The mutex guards only the log, so requests may arrive on one thread while a test reads
 * `requests()`, which returns a copy, on another.
 */
#pragma once

#include "Platform/Media/MediaFrameReader.h"

#include <QMutex>
#include <vector>

// Hands out a fixed frame (scaled to fit as the real reader does) or a fixed error, and records
// the requests.
class FakeMediaFrameReader : public MediaFrameReader {
public:
    struct Request {
        QString path;
        double seconds;
        QSize maximumSize;
    };

    QImage frame = QImage(QSize(640, 360), QImage::Format_RGB32);
    std::optional<MediaError> error;

    std::expected<QImage, MediaError> frameAt(const QString& path, double seconds,
                                              const QSize& maximumSize) override {
        {
            QMutexLocker lock(&m_mutex);
            m_requests.push_back({path, seconds, maximumSize});
        }
        if (error)
            return std::unexpected(*error);
        // An empty maximum means no limit, and a frame that already fits is never enlarged. The
        // default 640x360 frame with a 320x320 maximum comes back as 320x180.
        if (maximumSize.isEmpty() ||
            (frame.width() <= maximumSize.width() && frame.height() <= maximumSize.height()))
            return frame;
        return frame.scaled(maximumSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    std::vector<Request> requests() const {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

private:
    mutable QMutex m_mutex;
    std::vector<Request> m_requests;
};
