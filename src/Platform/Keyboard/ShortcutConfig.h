#pragma once

#include "KeyEvent.h"
#include "ModifierDomain.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class KeyboardLayout;

// A keyboard shortcut: a stored key code and stored modifier bits (ModifierBits). What the bits
// mean physically depends on where the shortcut acts (ModifierDomain).
struct ShortcutConfig {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    bool operator==(const ShortcutConfig&) const = default;

    // The defaults of the global shortcuts.
    static const ShortcutConfig defaultFullscreen, defaultArea, defaultRepeatArea, defaultAreaAnnotate,
        defaultRecording, legacyDefaultRecording, defaultPauseResumeRecording, defaultScrollingCapture,
        defaultOCR, defaultSmartElement, defaultObjectCutout, defaultActiveWindowCapture, defaultAnnotate,
        defaultVideoEditor, defaultCloudUploads, defaultShortcutList, defaultHistory;

    // The shortcut a key-down event is, or nothing: a shortcut needs a modifier or the function flag.
    static std::optional<ShortcutConfig> fromEvent(const KeyEvent& event);
    // Same key code and exactly the same command, shift, option, control and function flags.
    bool matches(const KeyEvent& event) const;

    // {"keyCode":0,"modifiers":768}
    QByteArray toJson() const;
    // Both members as integers in the unsigned 32-bit range, else nothing.
    static std::optional<ShortcutConfig> fromJson(const QByteArray& data);

    // Modifier names in the fixed order (command, shift, option, control) as the keys they are in
    // `domain` ("Super", "Shift", "Alt", "Ctrl"), then the key name. The function bit has no key of
    // its own on this system and is not shown.
    QStringList displayParts(ModifierDomain domain) const;
    // The modifier names alone, in the same order.
    static QStringList modifierNames(std::uint32_t modifiers, ModifierDomain domain);
    // The words of the modifier caps, in the interface language ("Strg" in German); English until
    // the application sets them at start, before any shortcut is shown.
    struct ModifierCapNames {
        QString control = QStringLiteral("Ctrl");
        QString shift = QStringLiteral("Shift");
        QString alt = QStringLiteral("Alt");
        QString super = QStringLiteral("Super");
    };
    static void setModifierCapNames(ModifierCapNames names);
    QString displayString(ModifierDomain domain) const; // parts joined by one space

    // Fixed name of a key code ("A", "Space", "F5", "\u21A9"); "?" when it has none. Also the
    // key name of the configuration file.
    static QString keyCodeToString(std::uint32_t keyCode);
    // The key's cap (KeyCodeTable::capName), or for single-character names the current layout's
    // character.
    static QString keyCodeToDisplayString(std::uint32_t keyCode);
    // The lower-cased character the key types on the current layout, or nothing.
    static std::optional<QString> currentLayoutPrintableKeyEquivalent(std::uint32_t keyCode);
    static std::optional<QString> currentLayoutPrintableKeyDisplayString(std::uint32_t keyCode);
    static std::optional<QString> resolvePrintableKeyEquivalent(const KeyboardLayout* layout,
                                                                std::uint32_t keyCode);

    // The key equivalent of a menu item, or nothing when the key has no menu form.
    std::optional<QString> menuKeyEquivalent() const;
    // Event flags of command, shift, option and control; the function bit has no menu form.
    std::uint64_t menuModifierFlags() const;
};

// The physical X combination of a shortcut in its domain.
struct PhysicalKeys {
    std::uint32_t xKeycode = 0; // 0 for a key without an X keycode; then `keyCode` decides
    std::uint32_t keyCode = 0;
    std::uint16_t xModifiers = 0;
    bool operator==(const PhysicalKeys&) const = default;
};

PhysicalKeys physicalKeys(const ShortcutConfig& shortcut, ModifierDomain domain);

// Whether two shortcuts are the same keys on this system, each read in its own domain. Every
// conflict check compares through this, never through the stored bits.
bool sameKeys(const ShortcutConfig& a, ModifierDomain domainA, const ShortcutConfig& b,
              ModifierDomain domainB);
