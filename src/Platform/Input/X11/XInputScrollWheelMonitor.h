#pragma once

#include "Platform/Input/ScrollWheelMonitor.h"

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>

// ScrollWheelMonitor through XInput2 raw button presses 4 to 7 on the root window (one line a
// click), on an X connection of its own that is open only while it runs, so nothing is selected
// between sessions.
class XInputScrollWheelMonitor : public QObject, public ScrollWheelMonitor {
    Q_OBJECT
public:
    explicit XInputScrollWheelMonitor(QObject* parent = nullptr);
    ~XInputScrollWheelMonitor() override;

    bool start(std::function<void(const Event&)> onScroll) override;
    void stop() override;
    bool isRunning() const override;

    // The event of a wheel button, none for other buttons.
    static std::optional<Event> eventForButton(std::uint32_t button);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
