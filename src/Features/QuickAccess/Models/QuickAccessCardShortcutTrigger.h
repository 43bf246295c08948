#pragma once

#include "QuickAccessActionKind.h"

#include <QMetaType>
#include <QUuid>

// One recognised per-action shortcut press: the card it was pressed over and what to do.
struct QuickAccessCardShortcutTrigger {
    QUuid itemID;
    QuickAccessActionKind action = QuickAccessActionKind::copy;
    bool operator==(const QuickAccessCardShortcutTrigger&) const = default;
};

Q_DECLARE_METATYPE(QuickAccessCardShortcutTrigger)
