#pragma once

#include "Platform/Keyboard/KeyEventMonitor.h"

#include <QObject>
#include <memory>

// KeyEventMonitor through XInput2 raw key events on the root window. Its X connection is opened
// on start and closed on stop, so nothing is observed while no one needs it.
class XInputKeyEventMonitor : public QObject, public KeyEventMonitor {
    Q_OBJECT
public:
    explicit XInputKeyEventMonitor(QObject* parent = nullptr);
    ~XInputKeyEventMonitor() override;

    bool start(std::function<void(const KeyEvent&)> onKeyDown) override;
    void stop() override;
    bool isRunning() const override;

private:
    struct Private;
    void readEvents();
    std::unique_ptr<Private> d;
};
