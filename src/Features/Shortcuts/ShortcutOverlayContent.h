#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

// One row of the shortcut cheat sheet.
struct ShortcutOverlayItem {
    // What stands at the right of a row: key caps, or one text pill ("None", the arrow rows).
    struct Keycaps {
        QStringList parts;
        bool operator==(const Keycaps&) const = default;
    };
    struct Text {
        QString value;
        bool operator==(const Text&) const = default;
    };
    using ShortcutDisplay = std::variant<Keycaps, Text>;

    QString id;
    QString icon;
    QString title;
    std::optional<QString> subtitle;
    bool isEnabled = true;
    ShortcutDisplay display;
};

struct ShortcutOverlaySection {
    QString id;
    QString title;
    std::vector<ShortcutOverlayItem> items;
};

class KeyboardShortcutManager;
class ShortcutOwners;

// Builds the cheat sheet's sections from the current settings of every shortcut owner.
namespace ShortcutOverlayContentBuilder {
std::vector<ShortcutOverlaySection> buildSections(const KeyboardShortcutManager& manager,
                                                  const ShortcutOwners& owners);
}
