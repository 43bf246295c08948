#include "DragToMove.h"

#include "WindowSystem.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

DragToMove::DragToMove(QWidget* handle, std::function<bool(const QPointF&)> starts)
    : QObject(handle), m_handle(handle), m_starts(std::move(starts)) {}

void DragToMove::install(QWidget* handle, std::function<bool(const QPointF& position)> starts) {
    if (handle)
        handle->installEventFilter(new DragToMove(handle, std::move(starts)));
}

void DragToMove::beginMove() {
    QWidget* window = m_handle->window();
    const QPointF pressedAt = *m_pressedAt;
    m_pressedAt.reset();
    // A flick (press, move and release in one burst) has its release at the server before its
    // move reaches us: a tap with a finger's jitter, which moves nothing (a move asked of the
    // window manager then would begin with the button up and never end). No window manager moves
    // an override-redirect window: it follows the pointer itself.
    if (window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint)) {
        if (WindowSystem::isButtonHeld(Qt::LeftButton))
            m_grip = pressedAt.toPoint() - window->pos();
        return;
    }
    m_askedWindowManager = WindowSystem::startSystemMove(window, m_pressedInWindow);
}

bool DragToMove::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_handle)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        m_pressedAt.reset();
        m_grip.reset();
        m_askedWindowManager = false;
        if (press->button() != Qt::LeftButton || (m_starts && !m_starts(press->position())))
            return false;
        m_pressedAt = press->globalPosition();
        // Through the widgets alone: where the toolkit thinks the window is may be out of date.
        m_pressedInWindow = m_handle->mapTo(m_handle->window(), press->position());
        return true;
    }
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (!(move->buttons() & Qt::LeftButton))
            return false;
        if (m_grip) {
            m_handle->window()->move(move->globalPosition().toPoint() - *m_grip);
            return true;
        }
        if (!m_pressedAt ||
            (move->globalPosition() - *m_pressedAt).manhattanLength() < QApplication::startDragDistance())
            return false;
        beginMove();
        if (m_grip)
            m_handle->window()->move(move->globalPosition().toPoint() - *m_grip);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const bool moving = m_grip || m_askedWindowManager;
        // Seen here, the release came before the window manager took the pointer, if it ever does.
        if (m_askedWindowManager)
            WindowSystem::cancelSystemMove(m_handle->window());
        m_pressedAt.reset();
        m_grip.reset();
        m_askedWindowManager = false;
        return moving;
    }
    default:
        return false;
    }
}
