#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// The file-system facts the details show: read off the main thread, since a slow or network mount
// may take seconds to answer.
struct VideoFileAttributes {
    QString sizeString; // "12.3 MB", or "—" when the size cannot be read
    std::optional<QDateTime> created, modified;

    bool operator==(const VideoFileAttributes&) const = default;

    // Blocks on the file system: call it on a worker.
    static VideoFileAttributes read(const QString& path);
    // What is shown before the first read returns.
    static VideoFileAttributes unknown();
};

using VideoFileAttributesReader = std::function<VideoFileAttributes(const QString& path)>;
