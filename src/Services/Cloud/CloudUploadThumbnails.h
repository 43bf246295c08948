#pragma once

#include <QFuture>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

class MediaFrameReader;

// Thumbnails of uploaded files, at most 200 × 200, JPEG, one a record in one folder. A video's
// first frame is read on a worker.
class CloudUploadThumbnails {
public:
    // `frameReader`: absent, the shared one, loaded with the first video.
    CloudUploadThumbnails(QString directory, MediaFrameReader* frameReader);
    ~CloudUploadThumbnails();

    void save(const QUrl& fileURL, const QUuid& recordId);
    void saveVideo(const QUrl& fileURL, const QUuid& recordId);
    void remove(const QUuid& recordId);
    QString path(const QUuid& recordId) const;
    // Waits for the video thumbnails still being made.
    void waitForPending();

private:
    void write(const QImage& image, const QUuid& recordId, const QString& fileName, bool video);

    QString m_directory;
    MediaFrameReader* m_frameReader;
    QList<QFuture<void>> m_pending;
};
