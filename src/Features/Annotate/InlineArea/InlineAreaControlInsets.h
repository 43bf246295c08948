#pragma once

#include <QRectF>
#include <algorithm>

// Margins of one display that the overlay's controls keep clear of (panels, docks). X11 has no
// camera housing, so there is no safe-area part.
struct InlineAreaControlInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;

    bool operator==(const InlineAreaControlInsets&) const = default;

    // From a monitor's frame and the part the desktop's panels leave free, both y up; a monitor
    // without a known free part has none.
    static InlineAreaControlInsets from(const QRectF& frame, const QRectF& visibleFrame) {
        if (visibleFrame.isEmpty())
            return {};
        return {std::max(frame.bottom() - visibleFrame.bottom(), 0.0),
                std::max(visibleFrame.left() - frame.left(), 0.0),
                std::max(visibleFrame.top() - frame.top(), 0.0),
                std::max(frame.right() - visibleFrame.right(), 0.0)};
    }
};
