#pragma once

#include "QuickAccessActionKind.h"

#include <QMap>

// The six places of a card that can hold an action button. Declaration order is the slot order
// of look-ups, tie-breaks and normalisation.
enum class QuickAccessActionSlot {
    centerTop,
    centerBottom,
    topTrailing,
    topLeading,
    bottomLeading,
    bottomTrailing
};

template <> struct EnumCases<QuickAccessActionSlot> {
    using S = QuickAccessActionSlot;
    static constexpr std::array all{S::centerTop,  S::centerBottom,  S::topTrailing,
                                    S::topLeading, S::bottomLeading, S::bottomTrailing};
};

QString toRaw(QuickAccessActionSlot slot);

namespace QuickAccessActionSlots {
QString settingsTitle(QuickAccessActionSlot slot);
// Six entries; pinToScreen has no slot by default.
const QMap<QuickAccessActionSlot, QuickAccessActionKind>& defaultAssignments();
} // namespace QuickAccessActionSlots
