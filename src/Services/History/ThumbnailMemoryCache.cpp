/*
 * Keeps images in a list ordered by use and finds them through a hash of list iterators, with
 * list, hash and running cost changed together under one mutex.
 */
#include "ThumbnailMemoryCache.h"

ThumbnailMemoryCache::ThumbnailMemoryCache(int countLimit, qint64 totalCostLimit)
    : m_countLimit(countLimit), m_totalCostLimit(totalCostLimit) {}

std::optional<QImage> ThumbnailMemoryCache::object(const QString& key) {
    QMutexLocker lock(&m_mutex);
    auto it = m_index.find(key);
    if (it == m_index.end())
        return std::nullopt;
    // Relinks the node at the front; the iterator stored in the index stays valid.
    m_order.splice(m_order.begin(), m_order, *it);
    return (*it)->image;
}

void ThumbnailMemoryCache::setObject(const QString& key, const QImage& image, qint64 cost) {
    QMutexLocker lock(&m_mutex);
    // A negative cost would lower the running total and weaken the limit.
    cost = std::max<qint64>(cost, 0);
    if (auto it = m_index.find(key); it != m_index.end()) {
        m_totalCost -= (*it)->cost;
        m_order.erase(*it);
        m_index.erase(it);
    }
    m_order.push_front(Entry{key, image, cost});
    m_index.insert(key, m_order.begin());
    m_totalCost += cost;
    evict();
}

void ThumbnailMemoryCache::removeObject(const QString& key) {
    QMutexLocker lock(&m_mutex);
    auto it = m_index.find(key);
    if (it == m_index.end())
        return;
    m_totalCost -= (*it)->cost;
    m_order.erase(*it);
    m_index.erase(it);
}

int ThumbnailMemoryCache::count() const {
    QMutexLocker lock(&m_mutex);
    return int(m_index.size());
}

qint64 ThumbnailMemoryCache::totalCost() const {
    QMutexLocker lock(&m_mutex);
    return m_totalCost;
}

// Runs with the mutex already held by setObject; locking it again here would deadlock.
void ThumbnailMemoryCache::evict() {
    // The newest entry stays even when it alone exceeds the cost limit.
    while (m_order.size() > 1 && (int(m_order.size()) > m_countLimit || m_totalCost > m_totalCostLimit)) {
        const Entry& last = m_order.back();
        m_totalCost -= last.cost;
        // `last` refers into the list node, so its key is used before the node goes.
        m_index.remove(last.key);
        m_order.pop_back();
    }
}
