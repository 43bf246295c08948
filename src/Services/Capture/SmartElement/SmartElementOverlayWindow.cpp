#include "SmartElementOverlayWindow.h"

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/WindowSystem/WindowSystem.h"

#include <QPointer>

SmartElementOverlayWindow::SmartElementOverlayWindow(const CaptureScreen& screen,
                                                     std::function<QRect(const QRectF&)> toRoot)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      m_screen(screen), m_toRoot(std::move(toRoot)), m_view(new SmartElementOverlayView(this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Nearly clear, never fully: a fully clear pixel would still take the click on X11, but the
    // dim's own alpha is what a compositor blends.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("SmartElementOverlayWindow"));
    // Looked through by the element search, which finds the elements of our windows beneath.
    setWindowTitle(QString::fromLatin1(Accessibility::lookedThroughWindowName));
    m_view->delegate = this;
    m_view->windowFrame = [this]() -> std::optional<QRectF> { return m_frame; };
    updateBounds(screen.frame);
}

void SmartElementOverlayWindow::updateBounds(const QRectF& frame) {
    m_frame = frame;
    m_screen.frame = frame;
    const QRect root = m_toRoot ? m_toRoot(frame) : frame.toAlignedRect();
    // Minimum, maximum and frame stay equal, so a larger display is never clamped.
    setFixedSize(root.size());
    setGeometry(root);
    m_view->updateBounds(QRectF(QPointF(), root.size()));
}

void SmartElementOverlayWindow::orderFrontRegardless() {
    if (!isVisible())
        show();
    raise();
}

void SmartElementOverlayWindow::makeKey() {
    // Override-redirect windows get no focus from the window manager: take it directly.
    activateWindow();
    m_view->setFocus(Qt::OtherFocusReason);
}

void SmartElementOverlayWindow::orderOut() {
    // A commit grabs the screen next: X11 shows every mapped window in a grab.
    const bool shown = isVisible();
    hide();
    if (shown)
        WindowSystem::waitUntilUnmapped({this});
}

void SmartElementOverlayWindow::close() {
    hide();
    QWidget::close();
}

void SmartElementOverlayWindow::smartElementOverlayViewMouseMovedAt(SmartElementOverlayView*, QPointF point) {
    if (eventDelegate)
        eventDelegate->smartElementOverlayWindowMouseMovedAt(this, point);
}

void SmartElementOverlayWindow::smartElementOverlayViewMouseDownAt(SmartElementOverlayView*, QPointF point) {
    if (eventDelegate)
        eventDelegate->smartElementOverlayWindowMouseDownAt(this, point);
}

void SmartElementOverlayWindow::smartElementOverlayViewDidCancel(SmartElementOverlayView*) {
    if (eventDelegate)
        eventDelegate->smartElementOverlayWindowDidCancel(this);
}

SmartElementCaptureController::WindowFactory SmartElementOverlayWindow::factory(
    const std::function<QRect(const QRectF&)>& toRoot,
    const std::function<std::optional<QImage>(const CaptureScreen&)>& backdrop) {
    return [toRoot,
            backdrop](const CaptureScreen& screen) -> std::shared_ptr<SmartElementOverlayWindowProviding> {
        auto* window = new SmartElementOverlayWindow(screen, toRoot);
        if (backdrop)
            window->overlayView()->backdrop = backdrop(screen);
        // The window may be the one whose click is being handled when the controller lets it go.
        return std::shared_ptr<SmartElementOverlayWindowProviding>(
            window, [](SmartElementOverlayWindowProviding* w) {
                static_cast<SmartElementOverlayWindow*>(w)->deleteLater();
            });
    };
}
