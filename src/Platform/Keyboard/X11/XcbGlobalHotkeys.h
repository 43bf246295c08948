#pragma once

#include "Platform/Keyboard/GlobalHotkeys.h"

#include <memory>

// GlobalHotkeys through passive key grabs on the root window of its own X connection. Each
// combination is grabbed with every Caps Lock / Num Lock / Scroll Lock variant, so the keys work
// whatever lock is on; a grab another client holds fails with BadAccess and is reported, with the
// grabs already made undone.
class XcbGlobalHotkeys : public GlobalHotkeys {
    Q_OBJECT
public:
    // nullptr when the X server of $DISPLAY cannot be reached. Stored modifiers are read in
    // `domain`: system-wide hot keys, or our own windows' keys grabbed while another application
    // is in front (the quick-access card keys while a card is hovered).
    static std::unique_ptr<XcbGlobalHotkeys> connect(QObject* parent = nullptr,
                                                     ModifierDomain domain = ModifierDomain::systemWide);
    ~XcbGlobalHotkeys() override;

    std::expected<void, int> registerHotkey(std::uint32_t id, const ShortcutConfig& shortcut) override;
    void unregisterHotkey(std::uint32_t id) override;
    bool isHeldByAnotherClient(const ShortcutConfig& shortcut) override;

private:
    struct Private;
    explicit XcbGlobalHotkeys(std::unique_ptr<Private> d, QObject* parent);
    void readEvents();
    std::unique_ptr<Private> d;
};
