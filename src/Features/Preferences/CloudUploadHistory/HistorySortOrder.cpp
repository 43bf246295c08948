/*
 * Maps each sort order to its raw string and to its localized label.
 */
#include "HistorySortOrder.h"

#include "Shared/Localization/Texts/PreferencesCloudHistory.h"

QString toRaw(HistorySortOrder order) {
    switch (order) {
    case HistorySortOrder::oldestFirst:
        return QStringLiteral("oldest");
    case HistorySortOrder::largestFirst:
        return QStringLiteral("largest");
    case HistorySortOrder::smallestFirst:
        return QStringLiteral("smallest");
    case HistorySortOrder::newestFirst:
        // Leaves the switch for the return below, which thus also answers for a value outside the
        // enum. With no default case, a compiler can warn when a new order is not handled; label()
        // is built the same way.
        break;
    }
    return QStringLiteral("newest");
}

QString HistorySortOrders::label(HistorySortOrder order) {
    switch (order) {
    case HistorySortOrder::oldestFirst:
        return L10n::PreferencesCloudHistory::oldestFirst();
    case HistorySortOrder::largestFirst:
        return L10n::PreferencesCloudHistory::largestFirst();
    case HistorySortOrder::smallestFirst:
        return L10n::PreferencesCloudHistory::smallestFirst();
    case HistorySortOrder::newestFirst:
        break;
    }
    return L10n::PreferencesCloudHistory::newestFirst();
}
