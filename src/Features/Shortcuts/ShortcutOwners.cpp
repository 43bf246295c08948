/*
 * Turns shortcut owners' actions into stored names, icon names and titles, and answers two
 * questions on top of the virtual getters: which tool already uses a key, and how an in-overlay
 * key reads on the cheat sheet. It keeps no state, so each answer reflects what the getters return
 * at that moment.
 */
#include "ShortcutOwners.h"

#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesHistory.h"
#include "Shared/Localization/Texts/PreferencesQuickAccess.h"

namespace ShortcutOwner {

QString rawValue(EditorAction action) {
    // Indexed by the enumerator's value, so the order must match the declaration of the enum:
    // cloudUpload is 3 and picks the fourth name. The tables below follow the same rule.
    static const char* names[] = {"copyAndClose", "toggleSidebar", "togglePin", "cloudUpload",
                                  "autoRedactSensitiveData"};
    return QString::fromLatin1(names[int(action)]);
}

QString rawValue(CardAction action) {
    static const char* names[] = {"copy", "saveOrOpen",    "dismiss",    "delete",
                                  "edit", "uploadToCloud", "pinToScreen"};
    return QString::fromLatin1(names[int(action)]);
}

QString systemImage(CardAction action) {
    static const char* names[] = {"doc.on.doc", "square.and.arrow.down", "xmark", "trash",
                                  "pencil",     "icloud.and.arrow.up",   "pin"};
    return QString::fromLatin1(names[int(action)]);
}

QString settingsTitle(CardAction action) {
    switch (action) {
    case CardAction::copy:
        return L10n::Common::copy();
    case CardAction::saveOrOpen:
        return L10n::PreferencesQuickAccess::saveOrOpenAction();
    case CardAction::dismiss:
        return L10n::Common::close();
    case CardAction::delete_:
        return L10n::Common::deleteAction();
    case CardAction::edit:
        return L10n::PreferencesQuickAccess::editAction();
    case CardAction::uploadToCloud:
        return L10n::PreferencesHistory::uploadToCloud();
    case CardAction::pinToScreen:
        return L10n::PreferencesQuickAccess::pinToScreenAction();
    }
    return {};
}

} // namespace ShortcutOwner

std::optional<ShortcutOwner::Tool>
ShortcutOwners::conflictingTool(const QString& key, std::optional<ShortcutOwner::Tool> excluding) const {
    for (ShortcutOwner::Tool tool : ShortcutOwner::allTools) {
        // An empty `excluding` equals no tool, so then none is skipped on that account.
        if (tool == excluding || !isToolKeyEnabled(tool))
            continue;
        // A tool without a key compares unequal to every string, the empty one included. The first
        // match in the order of allTools wins.
        if (toolKey(tool) == key)
            return tool;
    }
    return std::nullopt;
}

QString ShortcutOwners::effectiveOverlayDisplay(ShortcutOwner::OverlayKey key,
                                                const std::optional<ShortcutConfig>& parent) const {
    const auto overlay = overlayShortcut(key);
    // Removal shows as an empty optional, not as key code 0, which is a valid key.
    if (!overlay)
        return L10n::Common::none();
    // In-overlay keys act in our own overlay; with modifiers of their own they are system-wide.
    if (overlay->isIndependent())
        return overlay->config().displayParts(ModifierDomain::systemWide).join(QLatin1Char('+'));
    QString keyText = ShortcutConfig::keyCodeToDisplayString(overlay->keyCode);
    if (!parent)
        return keyText;
    // A parent with the parts X and Y and a key shown as A give "X+Y A".
    return parent->displayParts(ModifierDomain::systemWide).join(QLatin1Char('+')) + QLatin1Char(' ') +
           keyText;
}
