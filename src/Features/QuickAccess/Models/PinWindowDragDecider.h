#pragma once

#include <QPointF>
#include <optional>
#include <variant>

// Decides who moves a pinned window during a background drag: the window manager, when it moved
// the window first, or the window itself once the pointer has gone 4 points.
struct PinWindowDragDecider {
    static constexpr double movementThreshold = 4;
    static constexpr double systemMoveTolerance = 2;

    struct Tracking {
        QPointF startScreenPoint;
        QPointF grabOffset;
        QPointF initialFrameOrigin;
        bool operator==(const Tracking&) const = default;
    };
    struct Manual {
        QPointF grabOffset;
        QPointF appliedFrameOrigin;
        bool operator==(const Manual&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Native {
        bool operator==(const Native&) const = default;
    };
    using Mode = std::variant<Tracking, Manual, Idle, Native>;

    Mode mode = Idle{};

    void begin(QPointF startScreenPoint, QPointF grabOffset, QPointF initialFrameOrigin);
    // The origin to move the window to, or none.
    std::optional<QPointF> dragged(QPointF screenPoint, QPointF currentFrameOrigin);
    void end() { mode = Idle{}; }
    bool isManual() const { return std::holds_alternative<Manual>(mode); }
    bool operator==(const PinWindowDragDecider&) const = default;
};
