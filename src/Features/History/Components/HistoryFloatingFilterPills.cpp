/*
 * Plain lookups without state, in which a null capture type stands for the "All" entry both in the
 * list and in typeMinWidth, so an entry's type can be passed to that method as it is.
 */
#include "HistoryFloatingFilterPills.h"

const HistoryFloatingFilterPills::Entry HistoryFloatingFilterPills::captureTypes[4] = {
    {"All", std::nullopt},
    {"Screenshots", CaptureHistoryType::screenshot},
    {"Videos", CaptureHistoryType::video},
    {"GIFs", CaptureHistoryType::gif}};

double HistoryFloatingFilterPills::typeMinWidth(std::optional<CaptureHistoryType> type) {
    if (!type)
        return 62;
    switch (*type) {
    case CaptureHistoryType::screenshot:
        return 108;
    case CaptureHistoryType::video:
        return 78;
    case CaptureHistoryType::gif:
        return 70;
    }
    // A value that matches no case gets the same width as the null type.
    return 62;
}

double HistoryFloatingFilterPills::timeMinWidth(HistoryFloatingTimeFilter filter) {
    switch (filter) {
    case HistoryFloatingTimeFilter::all:
        return 84;
    case HistoryFloatingTimeFilter::last24Hours:
        return 58;
    case HistoryFloatingTimeFilter::last7Days:
    case HistoryFloatingTimeFilter::last30Days:
        return 54;
    }
    return 54;
}
