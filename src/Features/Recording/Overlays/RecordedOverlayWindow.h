#pragma once

#include "Platform/Geometry/ScreenSpace.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <functional>

// A frameless, click-through window over the recorded rectangle whose drawings belong in the
// movie. With a compositing manager it is translucent; without one the screen cannot show through
// transparent pixels, so the window is shaped to what it draws after every repaint and shows
// nothing at all once its drawings are gone. Time comes from an injected clock (seconds), and the
// window repaints itself while something of it moves.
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
    // Shows the window without taking the focus, click-through, above normal windows.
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
    // Schedules a repaint and keeps ticking while the content moves.
    void contentChanged();

    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    ScreenSpace m_space;
    QRectF m_rootFrame;
    bool m_composited;
    Clock m_now;
    QElapsedTimer m_monotonic;
    QTimer m_ticker;
    QList<QRect> m_shownShape; // the last shape given to the server
    bool m_hasShape = false;
};
