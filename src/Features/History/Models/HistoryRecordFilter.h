#pragma once

#include "HistoryFloatingTimeFilter.h"
#include "Services/History/CaptureHistoryRecord.h"

#include <QList>
#include <optional>

namespace HistoryRecordFilter {

// The records to show, in the given order (newest first): of `type` when one is given, inside the
// time window, whose file name contains the search text trimmed at both ends (case folded, so
// letters that differ only by case match; an empty text matches all), and then the first `limit` of them. A
// negative limit counts as 0.
QList<CaptureHistoryRecord> filteredRecords(const QList<CaptureHistoryRecord>& records,
                                            std::optional<CaptureHistoryType> type, const QString& searchText,
                                            HistoryFloatingTimeFilter timeFilter, std::optional<qint64> limit,
                                            const QDateTime& now);

// The single selection once the list changed: kept when still listed, else the first (newest)
// record, none for an empty list.
std::optional<QUuid> syncedSelection(const QList<QUuid>& activeIds, const std::optional<QUuid>& selectedId);

} // namespace HistoryRecordFilter
