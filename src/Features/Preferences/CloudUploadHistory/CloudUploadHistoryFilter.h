#pragma once

#include "HistorySortOrder.h"
#include "HistoryStatusFilter.h"
#include "Services/Cloud/CloudUploadRecord.h"

#include <QList>
#include <optional>

// The search, filters and sort order of the upload-history window, and the list they make of the
// store's records. Nothing of it is saved: each window starts from these defaults.
class CloudUploadHistoryFilter {
public:
    QString searchText;
    HistoryStatusFilter statusFilter = HistoryStatusFilter::all;
    std::optional<CloudProviderType> providerFilter;
    std::optional<CloudExpireTime> expireFilter;
    HistorySortOrder sortOrder = HistorySortOrder::newestFirst;

    // `records` as the store publishes them (newest first), searched, filtered and stably sorted.
    QList<CloudUploadRecord> filteredRecords(const QList<CloudUploadRecord>& records,
                                             const QDateTime& now) const;
    // Provider, expiry and a sort other than newest first; the status and the search do not count.
    int activeFilterCount() const;
    bool hasActiveFilters() const;
    // The popover's reset keeps the search; the empty state's clears it too.
    void resetFilters();
    void resetAll();

    // Case-insensitive containment that keeps accents distinct.
    static bool matches(const CloudUploadRecord& record, const QString& text);
};
