/*
 * Turns the store's records into the list to show: a record is dropped as soon as it fails the
 * search or one of the set filters, and what is left is sorted. With the defaults nothing is
 * dropped. Expiry is judged against the time passed in, not a clock of its own.
 */
#include "CloudUploadHistoryFilter.h"

#include <algorithm>

bool CloudUploadHistoryFilter::matches(const CloudUploadRecord& record, const QString& text) {
    // The address is searched in encoded and readable form, so both `a%20b` and `a b` find a link
    // with a space in it.
    return record.fileName.contains(text, Qt::CaseInsensitive) ||
           record.publicURL.toString(QUrl::FullyEncoded).contains(text, Qt::CaseInsensitive) ||
           record.publicURL.toString().contains(text, Qt::CaseInsensitive);
}

QList<CloudUploadRecord> CloudUploadHistoryFilter::filteredRecords(const QList<CloudUploadRecord>& records,
                                                                   const QDateTime& now) const {
    QList<CloudUploadRecord> list;
    for (const CloudUploadRecord& r : records) {
        if (!searchText.isEmpty() && !matches(r, searchText))
            continue;
        if (statusFilter == HistoryStatusFilter::active && r.isExpired(now))
            continue;
        if (statusFilter == HistoryStatusFilter::expired && !r.isExpired(now))
            continue;
        if (providerFilter && r.providerType != *providerFilter)
            continue;
        if (expireFilter && r.expireTime != *expireFilter)
            continue;
        list.append(r);
    }
    // No second key: equal dates or sizes keep the store's newest-first order.
    const auto by = [&](auto less) { std::stable_sort(list.begin(), list.end(), less); };
    // Strict comparisons, as std::stable_sort requires: with >= two equal records would each count
    // as before the other.
    switch (sortOrder) {
    case HistorySortOrder::newestFirst:
        by([](const auto& a, const auto& b) { return a.uploadedAt > b.uploadedAt; });
        break;
    case HistorySortOrder::oldestFirst:
        by([](const auto& a, const auto& b) { return a.uploadedAt < b.uploadedAt; });
        break;
    case HistorySortOrder::largestFirst:
        by([](const auto& a, const auto& b) { return a.fileSize > b.fileSize; });
        break;
    case HistorySortOrder::smallestFirst:
        by([](const auto& a, const auto& b) { return a.fileSize < b.fileSize; });
        break;
    }
    return list;
}

int CloudUploadHistoryFilter::activeFilterCount() const {
    return int(providerFilter.has_value()) + int(expireFilter.has_value()) +
           int(sortOrder != HistorySortOrder::newestFirst);
}

// The status counts here though not in activeFilterCount: with only the expired status set, the
// count is 0 and this is true.
bool CloudUploadHistoryFilter::hasActiveFilters() const {
    return statusFilter != HistoryStatusFilter::all || activeFilterCount() > 0;
}

void CloudUploadHistoryFilter::resetFilters() {
    statusFilter = HistoryStatusFilter::all;
    providerFilter.reset();
    expireFilter.reset();
    sortOrder = HistorySortOrder::newestFirst;
}

void CloudUploadHistoryFilter::resetAll() {
    resetFilters();
    searchText.clear();
}
