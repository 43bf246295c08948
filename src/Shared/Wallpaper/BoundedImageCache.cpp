/*
 * Keeps images in a list ordered by last use, with a hash index from key to list position, so
 * lookup, reordering and removal need no scan. The list, the index and the byte total must change
 * together, which is why the public methods lock one mutex.
 */
#include "BoundedImageCache.h"

BoundedImageCache::BoundedImageCache(qsizetype countLimit, qint64 byteLimit)
    : m_countLimit(countLimit), m_byteLimit(byteLimit) {}

std::optional<QImage> BoundedImageCache::object(const QString& key) {
    QMutexLocker lock(&m_mutex);
    const auto it = m_index.find(key);
    if (it == m_index.end())
        return std::nullopt;
    // Splicing moves the node without invalidating iterators, so the index needs no update.
    m_entries.splice(m_entries.begin(), m_entries, it->second);
    return it->second->image;
}

void BoundedImageCache::insert(const QString& key, const QImage& image) {
    const qint64 bytes = image.sizeInBytes();
    QMutexLocker lock(&m_mutex);
    // The old image goes before the size check, so an oversized replacement still removes the
    // outdated entry.
    if (const auto it = m_index.find(key); it != m_index.end()) {
        m_totalBytes -= it->second->bytes;
        m_entries.erase(it->second);
        m_index.erase(it);
    }
    // An image larger than the whole budget is not kept at all.
    if (bytes > m_byteLimit)
        return;
    m_entries.push_front(Entry{key, image, bytes});
    m_index.emplace(key, m_entries.begin());
    m_totalBytes += bytes;
    evict();
}

void BoundedImageCache::remove(const QString& key) {
    QMutexLocker lock(&m_mutex);
    if (const auto it = m_index.find(key); it != m_index.end()) {
        m_totalBytes -= it->second->bytes;
        m_entries.erase(it->second);
        m_index.erase(it);
    }
}

void BoundedImageCache::clear() {
    QMutexLocker lock(&m_mutex);
    m_index.clear();
    m_entries.clear();
    m_totalBytes = 0;
}

// Expects the caller to hold the mutex. With a 100-byte limit, entries of 40, 40 and 30 bytes
// total 110, so the oldest 40 is dropped, leaving 70.
void BoundedImageCache::evict() {
    while (!m_entries.empty() && (qsizetype(m_entries.size()) > m_countLimit || m_totalBytes > m_byteLimit)) {
        m_totalBytes -= m_entries.back().bytes;
        // The key is read from the list entry, so the index is cleaned before the entry is popped.
        m_index.erase(m_entries.back().key);
        m_entries.pop_back();
    }
}

qsizetype BoundedImageCache::count() const {
    QMutexLocker lock(&m_mutex);
    return qsizetype(m_entries.size());
}

qint64 BoundedImageCache::totalBytes() const {
    QMutexLocker lock(&m_mutex);
    return m_totalBytes;
}
