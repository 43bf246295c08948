/*
 * Maps each status filter to its raw string and to its localized label.
 */
#include "HistoryStatusFilter.h"

#include "Shared/Localization/Texts/PreferencesCloudHistory.h"

QString toRaw(HistoryStatusFilter filter) {
    switch (filter) {
    case HistoryStatusFilter::active:
        return QStringLiteral("active");
    case HistoryStatusFilter::expired:
        return QStringLiteral("expired");
    // Falls to the return after the switch, so an out-of-range value reads as "all" too. label()
    // does the same with its text.
    case HistoryStatusFilter::all:
        break;
    }
    return QStringLiteral("all");
}

QString HistoryStatusFilters::label(HistoryStatusFilter filter) {
    switch (filter) {
    case HistoryStatusFilter::active:
        return L10n::PreferencesCloudHistory::statusActive();
    case HistoryStatusFilter::expired:
        return L10n::PreferencesCloudHistory::statusExpired();
    case HistoryStatusFilter::all:
        break;
    }
    return L10n::PreferencesCloudHistory::statusAll();
}
