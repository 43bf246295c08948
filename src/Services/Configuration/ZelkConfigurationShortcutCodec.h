#pragma once

#include "Platform/Keyboard/ModifierDomain.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Converts between a shortcut as the configuration file writes it (a key name and modifier
// names) and the stored form: the stored formats' virtual key code and modifier bits, which the
// settings keep on every platform. Key names are those of the one key table of
// Platform/Keyboard. Pure functions.
struct ZelkConfigurationShortcutCodec {
    // The key code and modifier mask of a stored shortcut (a global one or a capture-overlay key).
    struct KeyCombination {
        quint32 keyCode = 0;
        quint32 modifiers = 0;
        friend bool operator==(const KeyCombination&, const KeyCombination&) = default;
    };

    struct KeyName {
        const char* name; // UTF-8, upper case
        quint32 keyCode;
    };
    struct ModifierName {
        const char* name;
        quint32 bit;
        bool written; // false for an alias that is only read
    };

    // The names read back, in the order they are tried.
    static const QList<KeyName>& keyNames();
    static const QList<ModifierName>& modifierNames();

    // Trimmed, upper-cased and looked up in the names above, then in the key table's names; no
    // code for a name outside both.
    static std::optional<quint32> keyCode(const QString& name);
    // Lower-cased (not trimmed) names and aliases; one unknown name makes the whole list unreadable.
    static std::optional<quint32> carbonModifiers(const QStringList& names);

    // A global, quick-access or editor shortcut; with requireModifier, a bare key is refused.
    static std::optional<KeyCombination> shortcut(const QString& key, const QStringList& modifiers,
                                                  bool requireModifier);
    // A key inside the capture overlay, which may have no modifier.
    static std::optional<KeyCombination> overlayShortcut(const QString& key, const QStringList& modifiers);

    // The display name of the key code ("?" for a code without one).
    static QString exportKey(KeyCombination shortcut);
    // "command", "shift", "option", "control", in that order, for the bits that are set.
    static QStringList exportModifiers(KeyCombination shortcut);

    // The fixed name of a key code in the key table, as the shortcut settings show it.
    static QString keyCodeToString(quint32 keyCode);
};
