#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

// One accessibility element as the smart-element capture sees it. Geometry is in the top-left
// global space (origin at the primary display's top-left, y down), points. The role is the
// AT-SPI role name ("push button").
struct AXElementSnapshot {
    std::optional<QString> role;
    QPointF position;
    QSizeF size;
    std::optional<QSizeF> containingWindowSize;
    // Asks the application each time it is called.
    std::function<std::optional<AXElementSnapshot>()> parent = [] {
        return std::optional<AXElementSnapshot>();
    };

    QRectF rect() const { return QRectF(position, size); }
};

class AXSnapshotProviding {
public:
    virtual ~AXSnapshotProviding() = default;
    virtual std::optional<AXElementSnapshot> snapshot(QPointF topLeftPoint, std::optional<qint32> pid) = 0;
};
