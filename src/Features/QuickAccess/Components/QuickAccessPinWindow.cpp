#include "QuickAccessPinWindow.h"

#include "Features/QuickAccess/Models/QuickAccessPinWindowState.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "QuickAccessPinWindowView.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QCursor>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

QuickAccessPinWindow::QuickAccessPinWindow(QuickAccessPinWindowState& state, const QRect& frame,
                                           QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_state(&state),
      m_pointerPoll(new QTimer(this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    WindowSystem::makeTranslucent(this, [this](bool composited) {
        m_composited = composited;
        applyShape();
        update();
    });
    // Placed before its native window is made (the level below makes it): one made at Qt's first
    // place, the first monitor's corner, was now and then reported there once shown, and the pin,
    // fitted to the monitor under that place when its image came, opened on the first monitor.
    setGeometry(frame);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    WindowSystem::setWindowLevel(this, WindowSystem::WindowLevel::floating,
                                 WindowSystem::WindowFocus::accepts);
    // Pointer motion outside our windows reaches us by polling, as a global monitor would.
    m_pointerPoll->setInterval(pointerPollMs);
    connect(m_pointerPoll, &QTimer::timeout, this, &QuickAccessPinWindow::updateMousePassthrough);
    m_pointerPoll->start();
    connect(&state, &QuickAccessPinWindowState::changed, this, [this] {
        if (m_view)
            m_view->update();
    });
}

QuickAccessPinWindow::~QuickAccessPinWindow() = default;

void QuickAccessPinWindow::setContentView(QuickAccessPinWindowView* view) {
    m_view = view;
    view->setParent(this);
    view->setGeometry(rect());
    view->show();
}

bool QuickAccessPinWindow::isLocked() const {
    return m_state && m_state->isLocked();
}

QRect QuickAccessPinWindow::inputRect() const {
    if (isLocked())
        return {width() - lockSquareSide, 0, lockSquareSide, lockSquareSide};
    return rect();
}

QRect QuickAccessPinWindow::lockButtonScreenRect() const {
    const QRect frame = geometry();
    return {frame.right() + 1 - lockSquareSide, frame.top(), lockSquareSide, lockSquareSide};
}

void QuickAccessPinWindow::updateMousePassthrough() {
    if (!m_state)
        return;
    const QPoint pointer = QCursor::pos();
    const bool inside = geometry().contains(pointer);
    const bool entered = inside && !m_state->isMouseInside();
    m_state->setMouseInside(inside);
    // Locked, clicks anywhere but the lock square fall through to the windows beneath.
    const QRect input = inputRect();
    if (isVisible() && input != m_appliedInput) {
        WindowSystem::setInputRegion(this, {input});
        m_appliedInput = input;
    }
    // Focus follows the pointer into the pin, so that Escape reaches it; only on entering, so
    // that switching to another window while the pointer rests here is not undone. Only where the
    // pin shows: activated under a question of ours, it came up over it.
    if (!isLocked() && entered && isVisible() && !isActiveWindow() && WindowSystem::isUnderPointer(this))
        activateWindow();
}

void QuickAccessPinWindow::suspendMouseMonitors() {
    if (m_suspended)
        return;
    m_suspended = true;
    m_pointerPoll->stop();
}

void QuickAccessPinWindow::resumeMouseMonitors() {
    if (!m_suspended)
        return;
    m_suspended = false;
    m_pointerPoll->start();
}

std::optional<double> QuickAccessPinWindow::scrollZoomStep(double dx, double dy, bool precise, bool locked) {
    if (locked)
        return std::nullopt;
    const double magnitude = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(magnitude) || magnitude == 0)
        return std::nullopt;
    const double direction = dy != 0 ? (dy > 0 ? 1 : -1) : (dx > 0 ? 1 : -1);
    return magnitude * direction * (precise ? 0.0015 : 0.02);
}

std::optional<double> QuickAccessPinWindow::magnifyZoomStep(double magnification, bool locked) {
    if (locked || !std::isfinite(magnification) || magnification == 0)
        return std::nullopt;
    return magnification * 0.2;
}

bool QuickAccessPinWindow::requestMagnifyZoom(double magnification) {
    const auto step = magnifyZoomStep(magnification, isLocked());
    if (!step || !onZoomStepRequested)
        return false;
    onZoomStepRequested(*step);
    return true;
}

void QuickAccessPinWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_state && !isLocked() && onEscapeRequested) {
        onEscapeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QuickAccessPinWindow::wheelEvent(QWheelEvent* event) {
    const bool precise = !event->pixelDelta().isNull();
    // A wheel notch is 120 eighths of a degree; line deltas count notches, as the wheel does.
    const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
    const auto step = scrollZoomStep(delta.x(), delta.y(), precise, isLocked());
    if (step && onZoomStepRequested) {
        onZoomStepRequested(*step);
        event->accept();
        return;
    }
    event->ignore();
}

bool QuickAccessPinWindow::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && requestMagnifyZoom(gesture->value()))
            return true;
    }
    if (event->type() == QEvent::WindowDeactivate)
        m_backgroundDrag.end();
    return QWidget::event(event);
}

void QuickAccessPinWindow::mousePressEvent(QMouseEvent* event) {
    m_backgroundDrag.end();
    if (event->button() == Qt::LeftButton && m_state && !isLocked() &&
        !(m_view && m_view->isOverInteractiveControl(m_view->mapFrom(this, event->position().toPoint()))))
        m_backgroundDrag.begin(event->globalPosition(), event->position(), pos());
    QWidget::mousePressEvent(event);
}

void QuickAccessPinWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        if (!std::holds_alternative<PinWindowDragDecider::Idle>(m_backgroundDrag.mode))
            logInfo(DiagnosticLogCategory::ui, QStringLiteral("Pin drag ownership changed"),
                    LogContext{{QStringLiteral("event"), QStringLiteral("missedMouseUp")}});
        m_backgroundDrag.end();
        return;
    }
    if (const auto origin = m_backgroundDrag.dragged(event->globalPosition(), pos())) {
        move(origin->toPoint());
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void QuickAccessPinWindow::mouseReleaseEvent(QMouseEvent* event) {
    const bool manual = m_backgroundDrag.isManual();
    m_backgroundDrag.end();
    if (manual) {
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void QuickAccessPinWindow::enterEvent(QEnterEvent* event) {
    updateMousePassthrough();
    QWidget::enterEvent(event);
}

void QuickAccessPinWindow::resizeEvent(QResizeEvent* event) {
    if (m_view)
        m_view->setGeometry(rect());
    m_appliedInput.reset();
    updateMousePassthrough();
    applyShape();
    QWidget::resizeEvent(event);
}

void QuickAccessPinWindow::applyShape() {
    // Without a compositor nothing shows through the rounded corners: the window is cut to them.
    if (m_composited) {
        clearMask();
        return;
    }
    setMask(WindowSystem::roundedShape(rect(), QuickAccessPinWindowView::cornerRadius));
}

void QuickAccessPinWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_appliedInput.reset();
    updateMousePassthrough();
}
