#pragma once

#include "Features/QuickAccess/Models/QuickAccessActionKind.h"

#include <QImage>
#include <QPalette>

// The picture under the pointer while an action is dragged to the card preview: its symbol and
// title on a rounded plate with a soft shadow.
namespace QuickAccessActionDragPreview {
QImage image(QuickAccessActionKind action, const QPalette& palette, qreal devicePixelRatio = 1);
} // namespace QuickAccessActionDragPreview
