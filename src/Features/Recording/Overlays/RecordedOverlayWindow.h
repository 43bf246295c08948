#pragma once

#include "Platform/Geometry/ScreenSpace.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <functional>

// A frameless, click-through window over the recorded rectangle whose drawings belong in the
// movie. With a compositing manager it is translucent, shaped to the box that holds its drawings
// (to all of itself while it takes input everywhere), and unmapped while it draws nothing, so the
// recorder never reads it back. Without one the screen cannot show through transparent pixels:
// the window is shaped to exactly what it draws after every repaint, and stays mapped with an
// empty shape while it draws nothing, so that the next click or key shows without a map to wait
// for. It follows a compositor that starts or stops while it is up (`environment.composited` is
// what runs at first). Time comes from an injected clock (seconds), and the window repaints itself
// while something of it moves.
class RecordedOverlayWindow : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<double()>;
    struct Environment {
        ScreenSpace space;
        bool composited = true;
        Clock now; // default: a monotonic clock
    };

    // `recordingRect` in global y-up points. A window that `mayTakeInput` can take the pointer and
    // the keyboard once it widens its input region; it starts click-through like the others.
    RecordedOverlayWindow(const QRectF& recordingRect, Environment environment, bool mayTakeInput = false);
    ~RecordedOverlayWindow() override;

    quint32 overlayWindowID() const;
    // Lets the window show without taking the focus, click-through, above normal windows, from
    // now on whenever it draws something.
    void orderFrontRegardless();

    // What the window shows at `time`, for tests and renders: the drawings over transparency.
    QImage renderAt(double time);
    // The window-coordinate point of a global y-up point.
    QPointF viewPosition(const QPointF& global) const;
    bool isComposited() const { return m_composited; }
    double now() const;

protected:
    // Draws the content at `time` in window coordinates (y down, origin top-left).
    virtual void paintContent(QPainter& painter, double time) = 0;
    // Whether the content still changes after `time`; the window ticks until it does not.
    virtual bool isAnimating(double time) const = 0;
    // Whether anything is drawn at `time`; the window is mapped only then.
    virtual bool showsSomething(double time) const = 0;
    // A rectangle (window coordinates) that holds all that is drawn from now until the content
    // next changes: only that part is repainted and, without a compositor, looked at for the shape.
    virtual QRectF contentBounds() const { return rect(); }
    // Whether the whole window takes the pointer now: under a compositor it then keeps its whole
    // shape, since input reaches a window only inside it.
    virtual bool takesInputEverywhere() const { return false; }
    // Schedules a repaint, maps or unmaps the window, and keeps ticking while the content moves.
    void contentChanged();
    // Maps the window once it draws something (above the others), unmaps it once it draws nothing.
    void updatePresence();
    // Called once the window has followed a compositor that started or stopped.
    virtual void compositingChanged() {}

    void paintEvent(QPaintEvent* event) override;

Q_SIGNALS:
    // The window went above the others: our controls go back above it.
    void presented();

private:
    void setComposited(bool composited);
    void tick();
    // Without a compositor: what is drawn in `bounds` at full strength, and the window shaped to it.
    QImage shapedContent(double time, const QRect& bounds);
    QRect paintBounds() const;
    // What the window shows under a compositor: its paint bounds, or all of it while it takes input.
    QList<QRect> compositedShape() const;
    // Gives the server `rects` as the window's shape, unless it has them already.
    void showShape(const QList<QRect>& rects);
    // Repaints the part that was drawn last and the part drawn now.
    void repaintContent();

    ScreenSpace m_space;
    QRectF m_rootFrame;
    bool m_composited;
    Clock m_now;
    QElapsedTimer m_monotonic;
    QTimer m_ticker;
    QList<QRect> m_shownShape; // the last shape given to the server
    bool m_hasShape = false;
    bool m_ordered = false;
    QRect m_paintedBounds;
};
