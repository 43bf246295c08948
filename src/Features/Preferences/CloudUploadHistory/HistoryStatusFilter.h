/*
 * Declares the status filters with their raw strings, their labels and the list of all cases.
 */
#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QString>

// The status pills of the upload history.
enum class HistoryStatusFilter { all, active, expired };

QString toRaw(HistoryStatusFilter filter);

// A new filter must be entered here by hand as well.
template <> struct EnumCases<HistoryStatusFilter> {
    static constexpr std::array all{HistoryStatusFilter::all, HistoryStatusFilter::active,
                                    HistoryStatusFilter::expired};
};

namespace HistoryStatusFilters {
QString label(HistoryStatusFilter filter);
} // namespace HistoryStatusFilters
