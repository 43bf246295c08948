#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QSet>
#include <QString>

// The seven things a card can do with its capture. Declaration order is the default action
// order and the order in which shortcuts are read, reset and matched.
enum class QuickAccessActionKind { copy, saveOrOpen, dismiss, delete_, edit, uploadToCloud, pinToScreen };

template <> struct EnumCases<QuickAccessActionKind> {
    using K = QuickAccessActionKind;
    static constexpr std::array all{K::copy, K::saveOrOpen,    K::dismiss,    K::delete_,
                                    K::edit, K::uploadToCloud, K::pinToScreen};
};

QString toRaw(QuickAccessActionKind action);

namespace QuickAccessActionKinds {
QString systemImage(QuickAccessActionKind action);
QString settingsTitle(QuickAccessActionKind action);
bool isContextMenuDestructiveGroup(QuickAccessActionKind action);
QSet<QuickAccessActionKind> defaultEnabledActions();
} // namespace QuickAccessActionKinds
