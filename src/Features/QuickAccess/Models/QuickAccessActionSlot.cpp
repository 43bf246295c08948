#include "QuickAccessActionSlot.h"

#include "Shared/Localization/Texts/PreferencesQuickAccess.h"

QString toRaw(QuickAccessActionSlot slot) {
    using S = QuickAccessActionSlot;
    switch (slot) {
    case S::centerTop:
        return QStringLiteral("centerTop");
    case S::centerBottom:
        return QStringLiteral("centerBottom");
    case S::topTrailing:
        return QStringLiteral("topTrailing");
    case S::topLeading:
        return QStringLiteral("topLeading");
    case S::bottomLeading:
        return QStringLiteral("bottomLeading");
    case S::bottomTrailing:
        return QStringLiteral("bottomTrailing");
    }
    return {};
}

namespace QuickAccessActionSlots {

QString settingsTitle(QuickAccessActionSlot slot) {
    using S = QuickAccessActionSlot;
    switch (slot) {
    case S::centerTop:
        return L10n::PreferencesQuickAccess::slotCenterTop();
    case S::centerBottom:
        return L10n::PreferencesQuickAccess::slotCenterBottom();
    case S::topTrailing:
        return L10n::PreferencesQuickAccess::slotTopRight();
    case S::topLeading:
        return L10n::PreferencesQuickAccess::slotTopLeft();
    case S::bottomLeading:
        return L10n::PreferencesQuickAccess::slotBottomLeft();
    case S::bottomTrailing:
        return L10n::PreferencesQuickAccess::slotBottomRight();
    }
    return {};
}

const QMap<QuickAccessActionSlot, QuickAccessActionKind>& defaultAssignments() {
    using S = QuickAccessActionSlot;
    using K = QuickAccessActionKind;
    static const QMap<S, K> assignments{{S::centerTop, K::copy},      {S::centerBottom, K::saveOrOpen},
                                        {S::topTrailing, K::dismiss}, {S::topLeading, K::delete_},
                                        {S::bottomLeading, K::edit},  {S::bottomTrailing, K::uploadToCloud}};
    return assignments;
}

} // namespace QuickAccessActionSlots
