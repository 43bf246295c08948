/*
 * Declares the sort orders with their raw strings, their labels and the list of all cases.
 */
#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QString>

// The sort orders of the upload history.
enum class HistorySortOrder { newestFirst, oldestFirst, largestFirst, smallestFirst };

QString toRaw(HistorySortOrder order);

// This list is kept by hand: a new order must be added here and in both switches.
template <> struct EnumCases<HistorySortOrder> {
    static constexpr std::array all{HistorySortOrder::newestFirst, HistorySortOrder::oldestFirst,
                                    HistorySortOrder::largestFirst, HistorySortOrder::smallestFirst};
};

namespace HistorySortOrders {
QString label(HistorySortOrder order);
} // namespace HistorySortOrders
