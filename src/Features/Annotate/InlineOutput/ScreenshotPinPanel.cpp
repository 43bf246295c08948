/*
 * Turns window and pointer events on a pinned screenshot into callbacks and zoom calls. The panel
 * reports copy, move and close through optional callbacks, while the image view paints the picture
 * and passes wheel, pinch and context-menu input to the controller. Escape and a double click both
 * go through close(), so they end in the same closeEvent().
 */
#include "ScreenshotPinPanel.h"

#include "Platform/WindowSystem/DragToMove.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "ScreenshotPinController.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

ScreenshotPinPanel::ScreenshotPinPanel() : QWidget(nullptr) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Shown without taking the focus; a click makes it the key window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::ClickFocus);
    WindowSystem::setWindowLevel(this, WindowSystem::WindowLevel::floating,
                                 WindowSystem::WindowFocus::accepts);
    DragToMove::install(this);
}

void ScreenshotPinPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Exactly Command-C in Qt's mapping: Shift, Alt or Meta make it another shortcut.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_C && mods == Qt::ControlModifier && onCopy) {
        onCopy();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ScreenshotPinPanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (onMoved)
        onMoved();
}

void ScreenshotPinPanel::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Qt can deliver more than one close event to a widget. The flag limits onClose to one call,
    // and it is set before the call so that a close from inside the callback does not fire it
    // again.
    if (!m_closed) {
        m_closed = true;
        if (onClose)
            onClose();
    }
}

ScreenshotPinImageView::ScreenshotPinImageView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_AcceptTouchEvents);
}

void ScreenshotPinImageView::setImage(const QImage& image) {
    m_image = image;
    update();
}

void ScreenshotPinImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(rect()), m_image);
    p.setPen(QPen(QColor(0, 0, 0, int(std::lround(0.12 * 255))), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the 1-wide stroke inside the widget: at a width of 100 the line
    // is centred on 0.5 and 99.5 and covers 0 to 1 and 99 to 100.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void ScreenshotPinImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    window()->activateWindow();
    window()->setFocus(Qt::MouseFocusReason);
    // The panel's drag to move takes the press on from here.
    event->ignore();
}

void ScreenshotPinImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        window()->close();
}

void ScreenshotPinImageView::wheelEvent(QWheelEvent* event) {
    if (!m_controller)
        return;
    // Precise deltas (trackpads, smooth wheels) come in pixels; notched ones in 1/120 steps.
    const bool precise = !event->pixelDelta().isNull();
    const QPointF raw = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
    // Vertical movement wins; the horizontal delta counts only when there is no vertical one.
    const double delta = raw.y() != 0 ? raw.y() : raw.x();
    if (delta == 0)
        return;
    const double step = precise ? 0.01 : 0.1;
    // The exponential makes equal and opposite turns cancel out, and the factor can never reach
    // zero or below. One notch gives exp(1 * 0.1), about 1.105, and so do 10 precise pixels with
    // exp(10 * 0.01); the same turn backwards gives about 0.905. The pointer position goes along
    // as the second argument, converted by the controller.
    m_controller->zoom(std::exp(delta * step), m_controller->fromRoot(event->globalPosition()));
    event->accept();
}

bool ScreenshotPinImageView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && m_controller) {
            // The gesture reports a relative change, so a value of 0.05 becomes the factor 1.05.
            m_controller->zoom(1 + gesture->value(), m_controller->fromRoot(gesture->globalPosition()));
            return true;
        }
    }
    return QWidget::event(event);
}

void ScreenshotPinImageView::contextMenuEvent(QContextMenuEvent* event) {
    if (!m_controller)
        return;
    QMenu* menu = m_controller->makeContextMenu(this);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
