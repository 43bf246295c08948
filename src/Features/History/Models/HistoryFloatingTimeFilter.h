#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QDateTime>

// The time windows of the history filters.
enum class HistoryFloatingTimeFilter { all, last24Hours, last7Days, last30Days };
QString toRaw(HistoryFloatingTimeFilter filter);
template <> struct EnumCases<HistoryFloatingTimeFilter> {
    static constexpr std::array all{HistoryFloatingTimeFilter::all, HistoryFloatingTimeFilter::last24Hours,
                                    HistoryFloatingTimeFilter::last7Days,
                                    HistoryFloatingTimeFilter::last30Days};
};

namespace HistoryFloatingTimeFilters {
// The pill's label; fixed English, as the panel shows it.
QString title(HistoryFloatingTimeFilter filter);
// True when `date` is not older than the window before `now` (the cutoff itself and future dates
// included); always true for `all`.
bool includes(HistoryFloatingTimeFilter filter, const QDateTime& date, const QDateTime& now);
} // namespace HistoryFloatingTimeFilters
