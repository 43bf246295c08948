#include "AreaSelectionWindow.h"

#include "Platform/WindowSystem/WindowSystem.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>

AreaSelectionWindow::AreaSelectionWindow(const CaptureScreen& screen, bool pooled, const QRect& rootGeometry,
                                         UserDefaults& defaults)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      m_screen(screen), m_view(new AreaSelectionOverlayView(defaults, this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    WindowSystem::followPointerRootPositions();
    // An alpha visual whatever runs now: a pooled window outlives a compositor that starts or
    // stops, and the session shows the screen through it or a still as the compositor goes.
    WindowSystem::makeTranslucent(this, {});
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("AreaSelectionWindow"));
    setWindowTitle(QStringLiteral("Area selection"));
    m_view->delegate = this;
    m_view->windowOrigin = [this] { return m_screen.frame.topLeft(); };
    m_view->globalMouseLocation = [this] { return globalPoint(mapFromGlobal(QCursor::pos()).toPointF()); };
    m_view->windowIsVisible = [this] { return isVisible(); };
    m_view->keyEventHandler = [this](const KeyEvent& event) {
        return selectionDelegate && selectionDelegate->areaSelectionWindowDidReceiveKeyEvent(this, event);
    };
    m_view->installEventFilter(this);
    // The window holding the grab hears the pointer over the other monitors too: Qt hands such
    // an event, outside the view, to the window itself.
    installEventFilter(this);
    setGeometry(rootGeometry);
    setFixedSize(rootGeometry.size());
    placeOnDisplayPixels();
    m_view->updateBounds(QRectF(0, 0, rootGeometry.width(), rootGeometry.height()));
    if (!pooled)
        orderFrontRegardless();
}

QPointF AreaSelectionWindow::globalPoint(QPointF qtPosition) const {
    return m_screen.frame.topLeft() + QPointF(qtPosition.x(), height() - qtPosition.y());
}

// Qt hands the moves and the release of a press to the widget that took the press, even when
// they come from another overlay's window (the grab moved there meanwhile), with that window's
// position of the pointer: the overlay whose place that position fits is the one it belongs to.
// A pointer over another monitor that a grabbing window reports itself comes in that window's
// points, which on a scaled desktop say nothing of the other monitor's points (Qt's global
// position of it is rounded to whole points): its root pixel, the reporting window's pixels
// reaching there, is taken on the overlay of the monitor holding it, the one whose place for it
// Qt's global position rounds to. The root pixel the server sent says it without a guess; the
// rebuild stays for events the server did not send.
QPointF AreaSelectionWindow::globalPointOf(const QSinglePointEvent& event) const {
    if (const auto pixel = WindowSystem::pointerRootPixel(event, this)) {
        const QPoint column(int(std::floor(pixel->x())), int(std::floor(pixel->y())));
        const auto pointOn = [&](const AreaSelectionWindow* there) {
            const CaptureScreen& screen = there->m_screen;
            const double s = screen.backingScaleFactor > 0 ? screen.backingScaleFactor : 1;
            return there->globalPoint((*pixel - QPointF(screen.rootPixels.topLeft())) / s);
        };
        // This overlay first (most events fall on it), then those shown: a pooled one may still
        // hold a monitor gone since.
        if (m_screen.rootPixels.contains(column))
            return pointOn(this);
        QList<const AreaSelectionWindow*> overlays;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* other = qobject_cast<AreaSelectionWindow*>(w); other && other != this)
                overlays.insert(other->isVisible() ? 0 : overlays.size(), other);
        for (const AreaSelectionWindow* there : overlays)
            if (there->m_screen.rootPixels.contains(column))
                return pointOn(there);
    }
    const QPointF scene = event.scenePosition();
    const QPointF global = event.globalPosition();
    const auto near = [&](QPointF a) {
        return std::abs(a.x() - global.x()) < 1 && std::abs(a.y() - global.y()) < 1;
    };
    const auto fits = [&](const QWidget* w) { return near(w->geometry().topLeft() + scene); };
    if (fits(this))
        return globalPoint(scene);
    QList<const AreaSelectionWindow*> overlays{this};
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* other = qobject_cast<AreaSelectionWindow*>(w); other && other != this)
            overlays << other;
    for (const AreaSelectionWindow* other : overlays)
        if (other->isVisible() && fits(other))
            return other->globalPoint(scene);
    // The overlay there may not be shown yet (a display frozen once the pointer reaches it): its
    // place is known all the same.
    for (const AreaSelectionWindow* from : overlays) {
        const CaptureScreen& source = from->m_screen;
        if (source.rootPixels.isEmpty())
            continue;
        const QPointF pixel = QPointF(source.rootPixels.topLeft()) + scene * source.backingScaleFactor;
        for (const AreaSelectionWindow* to : overlays) {
            const CaptureScreen& there = to->m_screen;
            if (there.rootPixels.isEmpty() || !QRectF(there.rootPixels).contains(pixel))
                continue;
            const double s = there.backingScaleFactor > 0 ? there.backingScaleFactor : 1;
            const QPointF local = (pixel - QPointF(there.rootPixels.topLeft())) / s;
            if (near(QPointF(to->geometry().topLeft()) + local))
                return to->globalPoint(local);
        }
    }
    return globalPoint(scene);
}

void AreaSelectionWindow::setFrame(const CaptureScreen& screen, const QRect& rootGeometry) {
    m_screen = screen;
    // The fixed size follows the new frame first, so a larger display is never clamped.
    setFixedSize(rootGeometry.size());
    setGeometry(rootGeometry);
    placeOnDisplayPixels();
}

void AreaSelectionWindow::placeOnDisplayPixels() {
    // Qt lays the window on its points times the scale: on a scaled display whose pixels are no
    // whole number of points, that misses the last row or column of the display or reaches past it.
    if (!m_screen.rootPixels.isEmpty() && m_screen.backingScaleFactor != 1)
        WindowSystem::placeOnRootPixels(this, m_screen.rootPixels);
}

void AreaSelectionWindow::setReceivesKeyboardInput(bool receives) {
    m_receivesKeyboardInput = receives;
    if (!receives) {
        m_view->hideSizeIndicator();
        m_view->hideMagnifier();
        return;
    }
    orderFrontRegardless();
    activateKeyboardInputIfNeeded();
}

void AreaSelectionWindow::activateKeyboardInputIfNeeded() {
    if (!m_receivesKeyboardInput)
        return;
    // Override-redirect windows get no focus from the window manager: ask for it directly.
    activateWindow();
    m_view->setFocus(Qt::OtherFocusReason);
}

void AreaSelectionWindow::updateSelectionMode(SelectionMode mode) {
    m_view->selectionMode = mode;
    m_view->update();
}

void AreaSelectionWindow::setLivePassthroughInputEnabled(bool enabled) {
    const bool changed = enabled != m_isLivePassthroughInput;
    m_isLivePassthroughInput = enabled;
    setAttribute(Qt::WA_TransparentForMouseEvents, enabled);
    // The session's tap takes the pointer; an empty input shape keeps the overlay out of its way
    // should the tap's grab lapse for a moment.
    if (changed || enabled)
        WindowSystem::setInputRegion(this,
                                     enabled ? QList<QRect>{} : QList<QRect>{QRect(0, 0, 32767, 32767)});
    m_view->setLivePassthroughInput(enabled);
}

void AreaSelectionWindow::orderFrontRegardless() {
    if (!isVisible())
        show();
    raise();
}

void AreaSelectionWindow::orderOut() {
    if (QWindow* w = windowHandle()) {
        w->setMouseGrabEnabled(false);
        w->setKeyboardGrabEnabled(false);
    }
    hide();
}

bool AreaSelectionWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched != m_view && watched != this) || !selectionDelegate || m_isLivePassthroughInput)
        return QWidget::eventFilter(watched, event);
    using P = AreaSelectionWindowDelegate::Pointer;
    // The view fills the window, so the window's own position of the pointer is the view's: Qt
    // rounds the one it hands a child widget to whole points, which on a scaled display is not the
    // pixel under the pointer (pixel 301 is 200.67 points at 1.5, and 201 points lie in pixel 301.5).
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPointF p = globalPointOf(*e);
        if (e->button() == Qt::LeftButton)
            selectionDelegate->areaSelectionWindowPointerEvent(this, P::down, p);
        else if (e->button() == Qt::RightButton)
            selectionDelegate->areaSelectionWindowPointerEvent(this, P::rightDown, p);
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        selectionDelegate->areaSelectionWindowPointerEvent(
            this, (e->buttons() & Qt::LeftButton) ? P::dragged : P::moved, globalPointOf(*e));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton)
            selectionDelegate->areaSelectionWindowPointerEvent(this, P::up, globalPointOf(*e));
        return true;
    }
    case QEvent::Leave:
        // The view's own leave says it: the window's would say it twice.
        if (watched == m_view)
            selectionDelegate->areaSelectionWindowPointerEvent(this, P::left, QPointF());
        return false;
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        const bool precise = !e->pixelDelta().isNull();
        const double delta = precise ? e->pixelDelta().y() : e->angleDelta().y() / 120.0;
        selectionDelegate->areaSelectionWindowScroll(this, globalPointOf(*e), delta, precise,
                                                     e->modifiers() & Qt::ControlModifier);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void AreaSelectionWindow::overlayViewDidRequestDisplayActivation(AreaSelectionOverlayView*) {
    if (selectionDelegate)
        selectionDelegate->areaSelectionWindowDidRequestDisplayActivation(this);
}

void AreaSelectionWindow::overlayViewDidRequestImmediateManualSelection(AreaSelectionOverlayView*) {
    if (selectionDelegate)
        selectionDelegate->areaSelectionWindowDidRequestImmediateManualSelection(this);
}

void AreaSelectionWindow::overlayViewManualSelectionBeganAt(AreaSelectionOverlayView*, QPointF p) {
    if (selectionDelegate)
        selectionDelegate->areaSelectionWindowManualSelectionBeganAt(this, convertToScreenPoint(p));
}

void AreaSelectionWindow::overlayViewManualSelectionChangedTo(AreaSelectionOverlayView*, QPointF p) {
    if (selectionDelegate)
        selectionDelegate->areaSelectionWindowManualSelectionChangedTo(this, convertToScreenPoint(p));
}

void AreaSelectionWindow::overlayViewManualSelectionEndedAt(AreaSelectionOverlayView*, QPointF p) {
    if (selectionDelegate)
        selectionDelegate->areaSelectionWindowManualSelectionEndedAt(this, convertToScreenPoint(p));
}

void AreaSelectionWindow::overlayViewDidSelectRect(AreaSelectionOverlayView*, QRectF r) {
    if (selectionDelegate)
        selectionDelegate->areaSelectionWindowDidSelectRect(this, convertToScreenCoordinates(r));
}

void AreaSelectionWindow::overlayViewDidSelectWindow(AreaSelectionOverlayView*,
                                                     const WindowCaptureTarget& t) {
    if (selectionDelegate)
        selectionDelegate->areaSelectionWindowDidSelectWindow(this, t);
}

void AreaSelectionWindow::overlayViewDidCancel(AreaSelectionOverlayView*) {
    if (selectionDelegate)
        selectionDelegate->areaSelectionWindowDidCancel(this);
}
