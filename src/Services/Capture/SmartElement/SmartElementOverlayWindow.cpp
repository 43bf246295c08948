#include "SmartElementOverlayWindow.h"

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/WindowSystem/WindowSystem.h"

#include <QPointer>

#include <utility>

SmartElementOverlayWindow::SmartElementOverlayWindow(const CaptureScreen& screen,
                                                     std::function<QRect(const QRectF&)> toRoot,
                                                     StillTaking still)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      m_screen(screen), m_toRoot(std::move(toRoot)), m_view(new SmartElementOverlayView(this)),
      m_still(std::move(still)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Nearly clear, never fully: a fully clear pixel would still take the click on X11, but the
    // dim's own alpha is what a compositor blends.
    WindowSystem::makeTranslucent(this, [this](bool composited) { followCompositor(composited); });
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

void SmartElementOverlayWindow::followCompositor(bool composited) {
    m_stills.beginTurn();
    if (composited || !m_still) {
        // Under a compositor the near-clear overlay shows the live screen.
        if (std::exchange(m_view->backdrop, std::nullopt))
            m_view->update();
        return;
    }
    // Without one it would show black: it paints a still instead. Once shown, it stays up (the
    // pointer and the keyboard stay its) and is composed out of the still.
    const bool shown = isVisible();
    auto take = m_still(m_screen, shown ? std::vector<quint32>{quint32(winId())} : std::vector<quint32>{});
    if (!take)
        return;
    if (!shown) {
        m_view->backdrop = m_stills.takeNow(std::move(take));
        m_view->update();
        return;
    }
    m_stills.take(this, std::move(take), [this](const std::optional<QImage>& still) {
        m_view->backdrop = still;
        m_view->update();
    });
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

SmartElementCaptureController::WindowFactory
SmartElementOverlayWindow::factory(const std::function<QRect(const QRectF&)>& toRoot,
                                   const StillTaking& still) {
    return
        [toRoot, still](const CaptureScreen& screen) -> std::shared_ptr<SmartElementOverlayWindowProviding> {
            auto* window = new SmartElementOverlayWindow(screen, toRoot, still);
            // The window may be the one whose click is being handled when the controller lets it go.
            return std::shared_ptr<SmartElementOverlayWindowProviding>(
                window, [](SmartElementOverlayWindowProviding* w) {
                    static_cast<SmartElementOverlayWindow*>(w)->deleteLater();
                });
        };
}
