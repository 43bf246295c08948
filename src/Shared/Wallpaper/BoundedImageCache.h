#pragma once

#include <QImage>
#include <QMutex>
#include <QString>
#include <list>
#include <optional>
#include <unordered_map>

// A least-recently-used image cache bounded both in entries and in bytes, safe from any thread.
class BoundedImageCache {
public:
    BoundedImageCache(qsizetype countLimit, qint64 byteLimit);

    std::optional<QImage> object(const QString& key);
    void insert(const QString& key, const QImage& image);
    void remove(const QString& key);
    void clear();

    qsizetype count() const;
    qint64 totalBytes() const;

private:
    struct Entry {
        QString key;
        QImage image;
        qint64 bytes;
    };
    void evict();

    const qsizetype m_countLimit;
    const qint64 m_byteLimit;
    mutable QMutex m_mutex;
    std::list<Entry> m_entries; // most recent first
    std::unordered_map<QString, std::list<Entry>::iterator> m_index;
    qint64 m_totalBytes = 0;
};
