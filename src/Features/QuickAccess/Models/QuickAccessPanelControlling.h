#pragma once

#include "QuickAccessPosition.h"

#include <QSizeF>
#include <memory>

class QWidget;

// The floating panel that shows the stack, as the stack drives it.
class QuickAccessPanelControlling {
public:
    virtual ~QuickAccessPanelControlling() = default;
    // Puts a new panel hosting `content` on screen, replacing one that is there.
    virtual void show(std::unique_ptr<QWidget> content, QSizeF size, int itemCount, double scale) = 0;
    virtual void hide() = 0;
    virtual void updateSize(QSizeF size) = 0;
    virtual void updateInteractionMetrics(int itemCount, double scale) = 0;
    virtual void moveToActiveScreenIfNeeded() = 0;
    virtual void updatePosition(QuickAccessPosition position) = 0;
    virtual void suspendMouseMonitors() = 0;
    virtual void resumeMouseMonitors() = 0;
    virtual void reinstallMouseMonitors() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isDismissing() const = 0;
};
