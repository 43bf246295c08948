#pragma once

#include "Features/QuickAccess/Models/QuickAccessActionSlot.h"
#include "Features/QuickAccess/Models/QuickAccessSwipe.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

class QMimeData;

// A card action dragged in the quick-access settings, with where it was picked up: a slot of the
// card preview, one of its swipe targets, or the action list. It travels as our own MIME format
// holding a short text ("<identifier>|preview|topTrailing|dismiss"); list reorders use a second
// format that only the list's rows accept.
struct QuickAccessActionDragPayload {
    struct ActionList {
        bool operator==(const ActionList&) const = default;
    };
    // preview(slot), swipePreview(direction) or actionList.
    using Source = std::variant<QuickAccessActionSlot, QuickAccessSwipeDirection, ActionList>;

    static inline const QString actionIdentifier = QStringLiteral("com.zurivedizoduvu.quick-access-action");
    static inline const QString reorderIdentifier = QStringLiteral("com.zurivedizoduvu.quick-access-reorder");

    QuickAccessActionKind action = QuickAccessActionKind::copy;
    Source source = ActionList{};

    bool operator==(const QuickAccessActionDragPayload&) const = default;

    // The formats a drop target of action drags accepts.
    static QStringList typeIdentifiers() { return {actionIdentifier}; }
    // A new drag item carrying the payload, owned by the caller (a QDrag takes it).
    static QMimeData* itemProvider(QuickAccessActionKind action, Source source);
    // A list reorder of `action`: its raw value under the reorder format.
    static QMimeData* reorderItem(QuickAccessActionKind action);
    // The payload of a drop, or nothing when it carries none that reads (foreign or malformed).
    static std::optional<QuickAccessActionDragPayload> load(const QMimeData* data);
    static bool isReorder(const QMimeData* data);

    QString encoded() const;
    static std::optional<QuickAccessActionDragPayload> parse(const QString& text);
};
