/*
 * Keeps hot key registrations in a map and answers each request by comparing physical keys, first
 * with the other registered ids, then with the combinations in `heldElsewhere`.
 */
#include "FakeKeyboard.h"

std::expected<void, int> FakeGlobalHotkeys::registerHotkey(std::uint32_t id, const ShortcutConfig& shortcut) {
    ++registerCalls;
    // The id's own entry goes first, so registering it again can't clash with itself; a refusal
    // below therefore leaves the id unregistered.
    registered.erase(id);
    for (const auto& [other, config] : registered)
        if (sameKeys(config, ModifierDomain::systemWide, shortcut, ModifierDomain::systemWide))
            return std::unexpected(statusAlreadyRegistered);
    if (isHeldByAnotherClient(shortcut))
        return std::unexpected(statusHeldByAnotherClient);
    registered[id] = shortcut;
    return {};
}

void FakeGlobalHotkeys::unregisterHotkey(std::uint32_t id) {
    registered.erase(id);
}

bool FakeGlobalHotkeys::isHeldByAnotherClient(const ShortcutConfig& shortcut) {
    for (const ShortcutConfig& held : heldElsewhere)
        if (sameKeys(held, ModifierDomain::systemWide, shortcut, ModifierDomain::systemWide))
            return true;
    return false;
}
