#pragma once

#include "ShortcutConfig.h"

#include <QObject>
#include <cstdint>
#include <expected>

// System-wide hot keys: combinations that reach us while another application is in front. The
// stored modifiers are read in the system-wide domain.
class GlobalHotkeys : public QObject {
    Q_OBJECT
public:
    // Statuses of a refused registration.
    static constexpr int statusHeldByAnotherClient = 10;  // X BadAccess: another client grabbed it
    static constexpr int statusAlreadyRegistered = -9878; // we hold the same keys under another id
    static constexpr int statusNoSuchKey = -50;           // the key has no X keycode
    static constexpr int statusNoDisplay = -1;            // no X server

    using QObject::QObject;
    ~GlobalHotkeys() override = default;

    // Grabs the combination for `id`; a registration under the same id is replaced.
    virtual std::expected<void, int> registerHotkey(std::uint32_t id, const ShortcutConfig& shortcut) = 0;
    virtual void unregisterHotkey(std::uint32_t id) = 0;
    // Whether another client holds the combination, so that a grab of it would be refused.
    virtual bool isHeldByAnotherClient(const ShortcutConfig& shortcut) = 0;

Q_SIGNALS:
    // Once per press; holding the keys does not repeat it. Emitted on the thread that owns this object.
    void hotkeyPressed(std::uint32_t id);
};
