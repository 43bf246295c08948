#include "QuickAccessActionKind.h"

#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesQuickAccess.h"

QString toRaw(QuickAccessActionKind action) {
    using K = QuickAccessActionKind;
    switch (action) {
    case K::copy:
        return QStringLiteral("copy");
    case K::saveOrOpen:
        return QStringLiteral("saveOrOpen");
    case K::dismiss:
        return QStringLiteral("dismiss");
    case K::delete_:
        return QStringLiteral("delete");
    case K::edit:
        return QStringLiteral("edit");
    case K::uploadToCloud:
        return QStringLiteral("uploadToCloud");
    case K::pinToScreen:
        return QStringLiteral("pinToScreen");
    }
    return {};
}

namespace QuickAccessActionKinds {

QString systemImage(QuickAccessActionKind action) {
    using K = QuickAccessActionKind;
    switch (action) {
    case K::copy:
        return QStringLiteral("doc.on.doc");
    case K::saveOrOpen:
        return QStringLiteral("square.and.arrow.down");
    case K::dismiss:
        return QStringLiteral("xmark");
    case K::delete_:
        return QStringLiteral("trash");
    case K::edit:
        return QStringLiteral("pencil");
    case K::uploadToCloud:
        return QStringLiteral("icloud.and.arrow.up");
    case K::pinToScreen:
        return QStringLiteral("pin");
    }
    return {};
}

QString settingsTitle(QuickAccessActionKind action) {
    using K = QuickAccessActionKind;
    switch (action) {
    case K::copy:
        return L10n::Common::copy();
    case K::saveOrOpen:
        return L10n::PreferencesQuickAccess::saveOrOpenAction();
    case K::dismiss:
        return L10n::Common::close();
    case K::delete_:
        return L10n::Common::deleteAction();
    case K::edit:
        return L10n::PreferencesQuickAccess::editAction();
    case K::uploadToCloud:
        return L10n::AnnotateUI::uploadToCloud();
    case K::pinToScreen:
        return L10n::PreferencesQuickAccess::pinToScreenAction();
    }
    return {};
}

bool isContextMenuDestructiveGroup(QuickAccessActionKind action) {
    return action == QuickAccessActionKind::dismiss || action == QuickAccessActionKind::delete_;
}

QSet<QuickAccessActionKind> defaultEnabledActions() {
    const auto& all = allCases<QuickAccessActionKind>();
    return QSet<QuickAccessActionKind>(all.begin(), all.end());
}

} // namespace QuickAccessActionKinds
