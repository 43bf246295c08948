#pragma once

#include "Features/History/Models/HistoryFloatingTimeFilter.h"
#include "Services/History/CaptureHistoryType.h"

#include <optional>

// The floating panel's filter pills: the capture types in order, and the least width of each
// pill in points.
struct HistoryFloatingFilterPills {
    struct Entry {
        const char* title;
        std::optional<CaptureHistoryType> type;
    };
    static const Entry captureTypes[4];

    static double typeMinWidth(std::optional<CaptureHistoryType> type);
    static double timeMinWidth(HistoryFloatingTimeFilter filter);
};
