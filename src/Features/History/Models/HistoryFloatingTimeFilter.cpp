/*
 * Gives each time window its raw name, its label and its test against a date. The three switches
 * each list all four values, so a new window needs a case in each of them.
 */
#include "HistoryFloatingTimeFilter.h"

QString toRaw(HistoryFloatingTimeFilter filter) {
    switch (filter) {
    case HistoryFloatingTimeFilter::all:
        return QStringLiteral("all");
    case HistoryFloatingTimeFilter::last24Hours:
        return QStringLiteral("last24Hours");
    case HistoryFloatingTimeFilter::last7Days:
        return QStringLiteral("last7Days");
    case HistoryFloatingTimeFilter::last30Days:
        return QStringLiteral("last30Days");
    }
    // Reached only by a value outside the enum, which yields a null string.
    return {};
}

QString HistoryFloatingTimeFilters::title(HistoryFloatingTimeFilter filter) {
    switch (filter) {
    case HistoryFloatingTimeFilter::all:
        return QStringLiteral("Any Time");
    case HistoryFloatingTimeFilter::last24Hours:
        return QStringLiteral("24H");
    case HistoryFloatingTimeFilter::last7Days:
        return QStringLiteral("7D");
    case HistoryFloatingTimeFilter::last30Days:
        return QStringLiteral("30D");
    }
    return {};
}

bool HistoryFloatingTimeFilters::includes(HistoryFloatingTimeFilter filter, const QDateTime& date,
                                          const QDateTime& now) {
    qint64 window = 0;
    switch (filter) {
    case HistoryFloatingTimeFilter::all:
        return true;
    case HistoryFloatingTimeFilter::last24Hours:
        window = 86'400;
        break;
    case HistoryFloatingTimeFilter::last7Days:
        window = 604'800;
        break;
    case HistoryFloatingTimeFilter::last30Days:
        window = 2'592'000;
        break;
    }
    // The window is in seconds and the times are in milliseconds since the epoch, hence the factor
    // 1000: 24 hours give 86,400,000, so a date exactly that far back passes and one a millisecond
    // older fails.
    return date.toMSecsSinceEpoch() >= now.toMSecsSinceEpoch() - window * 1000;
}
