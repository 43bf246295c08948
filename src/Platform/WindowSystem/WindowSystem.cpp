// What WindowSystem.h offers alike on every backend, built on what the backend defines.
#include "WindowSystem.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <QWindow>

namespace {

// Calls its function once its window is first exposed, in that exposure or from the event loop
// after it; nothing once its context is gone.
class OnceMapped final : public QObject {
public:
    OnceMapped(QWindow* window, std::function<void()> then, QObject* context, WindowSystem::MapTurn turn)
        : QObject(window), m_then(std::move(then)), m_context(context), m_hasContext(context), m_turn(turn) {
        window->installEventFilter(this);
        if (context)
            connect(context, &QObject::destroyed, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && m_then) {
            watched->removeEventFilter(this);
            if (m_turn == WindowSystem::MapTurn::inItsExposure)
                call();
            else
                QMetaObject::invokeMethod(this, &OnceMapped::call, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void call() {
        const auto then = std::move(m_then);
        deleteLater();
        if (m_context || !m_hasContext)
            then();
    }

    std::function<void()> m_then;
    QPointer<QObject> m_context;
    bool m_hasContext;
    WindowSystem::MapTurn m_turn;
};

} // namespace

namespace WindowSystem {

void whenMapped(QWindow* window, std::function<void()> then, QObject* context, MapTurn turn) {
    if (!window)
        return;
    if (!window->isExposed())
        new OnceMapped(window, std::move(then), context, turn);
    else if (turn == MapTurn::inItsExposure)
        then();
    else
        QMetaObject::invokeMethod(context ? context : window, std::move(then), Qt::QueuedConnection);
}

void makeTranslucent(QWidget* window, const std::function<void(bool composited)>& apply) {
    if (!window)
        return;
    // Asked for once the native window exists, the attribute would leave it a visual without
    // alpha: a compositor then shows black wherever it paints nothing.
    Q_ASSERT(!window->internalWinId());
    window->setAttribute(Qt::WA_TranslucentBackground);
    if (apply) {
        apply(hasCompositingManager());
        watchCompositing(window, apply);
    }
}

QRegion roundedShape(const QRect& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

void refreshPointerHover() {
    // Asked of the server: the window under the pointer where its input shape takes it.
    const QPoint global = QCursor::pos();
    QWidget* under = QApplication::widgetAt(global);
    QWidget* window = under ? under->window() : nullptr;
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle)
        return;
    // Sent through the window, which hands enter and leave on to its widgets as the server's
    // events are; a window the toolkit counts as left is entered first.
    const QPointF local = window->mapFromGlobal(QPointF(global));
    if (!window->underMouse()) {
        QEnterEvent enter(local, local, QPointF(global));
        QCoreApplication::sendEvent(handle, &enter);
    }
    QMouseEvent move(QEvent::MouseMove, local, local, QPointF(global), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
}

bool isOrdinaryWindow(const QWidget* w) {
    if (!w || !w->isWindow() || !w->isVisible())
        return false;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false; // tool panels, popups and tooltips float above the normal level
    return !w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
           !w->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
}

} // namespace WindowSystem
