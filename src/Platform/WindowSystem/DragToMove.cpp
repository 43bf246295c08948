#include "DragToMove.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

DragToMove::DragToMove(QWidget* handle, std::function<bool(const QPointF&)> starts)
    : QObject(handle), m_handle(handle), m_starts(std::move(starts)) {}

void DragToMove::install(QWidget* handle, std::function<bool(const QPointF& position)> starts) {
    if (handle)
        handle->installEventFilter(new DragToMove(handle, std::move(starts)));
}

bool DragToMove::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_handle)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        m_pressedAt.reset();
        if (press->button() != Qt::LeftButton || (m_starts && !m_starts(press->position())))
            return false;
        m_pressedAt = press->globalPosition();
        return true;
    }
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (!m_pressedAt || !(move->buttons() & Qt::LeftButton) ||
            (move->globalPosition() - *m_pressedAt).manhattanLength() < QApplication::startDragDistance())
            return false;
        m_pressedAt.reset();
        if (QWindow* window = m_handle->window()->windowHandle())
            window->startSystemMove();
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pressedAt.reset();
        return false;
    default:
        return false;
    }
}
