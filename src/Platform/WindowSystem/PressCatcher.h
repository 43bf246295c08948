#pragma once

#include <QPointF>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// Takes the presses over one of our windows where that window's own shape lets them through: a
// window shaped to what it draws (no compositor) takes input only there, and a pointer grab asked
// for once the pointer comes over it loses to a press that lands first, which then goes to the
// window beneath. The X11 implementation is an invisible input-only window over the same
// rectangle, right under it, so a press there is ours however fast it comes; the drag and the
// release that follow come to it too. The handlers get points in the covered window's coordinates
// (logical pixels), on the main thread.
class PressCatcher {
public:
    struct Handlers {
        std::function<void(QPointF)> pressed; // the first button
        std::function<void(QPointF)> moved;   // while it is held
        std::function<void(QPointF)> released;
    };
    using Factory = std::function<std::unique_ptr<PressCatcher>(Handlers)>;

    virtual ~PressCatcher() = default;
    // Covers `window`'s rectangle, stacked right under it: call it again once `window` was raised
    // or moved. The catcher is in place on the server when this returns.
    virtual void cover(QWidget* window) = 0;
    // Lets the presses through again.
    virtual void uncover() = 0;
    virtual bool covers() const = 0;
    // The native window that takes the presses while it covers, for the stacking to follow it.
    virtual std::optional<quint32> nativeWindow() const { return std::nullopt; }

    // The window system's catcher; without X one that covers nothing.
    static std::unique_ptr<PressCatcher> create(Handlers handlers);
};
