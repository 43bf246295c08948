#pragma once

#include "ScrollingCaptureChromePanel.h"
#include "ScrollingCaptureCoordinator.h"

#include <QPointer>
#include <array>

// The six panels of a session, in the order start, help, help card, pill, result bar, message.
struct ScrollingCaptureCoordinator::Chrome {
    enum Index { start, help, helpCard, pill, resultBar, message };
    std::array<QPointer<ScrollingCaptureChromePanel>, 6> all;
    ScrollingCaptureChromePanel* operator[](Index i) const { return all[size_t(i)]; }
};
