#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>
#include <list>
#include <optional>

// Images by key, bounded by a count and a total cost; the least recently used entries leave
// first. Safe to use from several threads.
class ThumbnailMemoryCache {
public:
    ThumbnailMemoryCache(int countLimit, qint64 totalCostLimit);

    std::optional<QImage> object(const QString& key);
    void setObject(const QString& key, const QImage& image, qint64 cost);
    void removeObject(const QString& key);

    int count() const;
    qint64 totalCost() const;
    int countLimit() const { return m_countLimit; }
    qint64 totalCostLimit() const { return m_totalCostLimit; }

private:
    struct Entry {
        QString key;
        QImage image;
        qint64 cost;
    };
    void evict();

    const int m_countLimit;
    const qint64 m_totalCostLimit;
    mutable QMutex m_mutex;
    std::list<Entry> m_order; // most recently used first
    QHash<QString, std::list<Entry>::iterator> m_index;
    qint64 m_totalCost = 0;
};
