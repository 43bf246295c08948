/*
 * Narrows a record list by type, time and file name in one pass that keeps its order, and picks
 * which record stays selected after a list changed. Both functions work from their arguments
 * alone, `now` included, so the filtering can run on another thread.
 */
#include "HistoryRecordFilter.h"

QList<CaptureHistoryRecord> HistoryRecordFilter::filteredRecords(const QList<CaptureHistoryRecord>& records,
                                                                 std::optional<CaptureHistoryType> type,
                                                                 const QString& searchText,
                                                                 HistoryFloatingTimeFilter timeFilter,
                                                                 std::optional<qint64> limit,
                                                                 const QDateTime& now) {
    const QString needle = searchText.trimmed();
    // No limit becomes the largest qint64, so the loop needs a single comparison; a negative one
    // becomes 0, which leaves the result empty.
    const qint64 max = limit ? std::max<qint64>(*limit, 0) : std::numeric_limits<qint64>::max();
    // Nothing to leave out: the list itself, shared, rather than a copy of every record.
    if (!type && needle.isEmpty() && timeFilter == HistoryFloatingTimeFilter::all &&
        max >= qint64(records.size()))
        return records;
    QList<CaptureHistoryRecord> result;
    for (const CaptureHistoryRecord& r : records) {
        // Counts matches and not records looked at, so a limit of 2 gives the first two that pass
        // all the tests.
        if (qint64(result.size()) >= max)
            break;
        if (type && r.captureType != *type)
            continue;
        if (!HistoryFloatingTimeFilters::includes(timeFilter, r.capturedAt, now))
            continue;
        if (!needle.isEmpty() && !r.fileName.contains(needle, Qt::CaseInsensitive))
            continue;
        result << r;
    }
    return result;
}

std::optional<QUuid> HistoryRecordFilter::syncedSelection(const QList<QUuid>& activeIds,
                                                          const std::optional<QUuid>& selectedId) {
    if (activeIds.isEmpty())
        return std::nullopt;
    if (selectedId && activeIds.contains(*selectedId))
        return selectedId;
    return activeIds.first();
}
