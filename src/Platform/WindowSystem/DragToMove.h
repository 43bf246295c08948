#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <functional>
#include <optional>

class QWidget;

// Moves a window by dragging a part of it with no other use (a frameless window's background, a
// drag band), as a title bar does: the move starts only once the press has become a drag, the
// drag distance away with the button held. Started on the press, a tap left the move to the window
// manager, which then had the window follow the pointer with the button up. A managed window is
// moved by its window manager; one it does not manage (override-redirect) moves itself.
class DragToMove : public QObject {
public:
    // Watches the left presses that reach `handle` itself (those its children leave to it) and that
    // `starts` takes (every one without it; `handle`'s coordinates).
    static void install(QWidget* handle, std::function<bool(const QPointF& position)> starts = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DragToMove(QWidget* handle, std::function<bool(const QPointF&)> starts);
    void beginMove();

    QWidget* m_handle;
    std::function<bool(const QPointF&)> m_starts;
    std::optional<QPointF> m_pressedAt; // global, until the press becomes a drag
    QPointF m_pressedInWindow;          // the same press in the window's coordinates
    std::optional<QPoint> m_grip;       // an unmanaged window's moving: pointer less window position
    bool m_askedWindowManager = false;  // its move asked for, the release not seen yet
};
