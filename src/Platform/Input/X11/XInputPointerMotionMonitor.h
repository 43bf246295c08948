#pragma once

#include "Platform/Input/PointerMotionMonitor.h"

#include <QObject>
#include <memory>

// PointerMotionMonitor through XInput2 raw motion on the root window, on an X connection of its
// own that is open only while it runs.
class XInputPointerMotionMonitor : public QObject, public PointerMotionMonitor {
    Q_OBJECT
public:
    explicit XInputPointerMotionMonitor(QObject* parent = nullptr);
    ~XInputPointerMotionMonitor() override;

    bool start(std::function<void()> onMotion) override;
    void stop() override;
    bool isRunning() const override;

private:
    struct Private;
    void readEvents();
    std::unique_ptr<Private> d;
};
