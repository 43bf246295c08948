/*
 * Owns the panel that holds the card stack and moves it on and off the screen. show() builds a new
 * panel for the active screen and slides or fades it in; hide() animates it out and then deletes
 * it. Animated changes go through runTransition(), whose token makes sure that a superseded
 * animation cannot finish its work later. While a transition is active, resizing and repositioning
 * are ignored. The remembered display ID keeps the panel on its screen until it is moved or that
 * screen goes away.
 */
#include "QuickAccessPanelController.h"

#include "Platform/WindowSystem/ScreenChanges.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "QuickAccessPanel.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Extensions/ScreenUtility.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

QuickAccessPanelController::QuickAccessPanelController() = default;

QuickAccessPanelController::~QuickAccessPanelController() {
    if (m_animation)
        m_animation->stop();
    delete m_panel;
}

QRectF QuickAccessPanelController::visibleFrame(QScreen* screen) {
    return screen ? QRectF(screen->availableGeometry()) : QRectF(0, 0, 1920, 1080);
}

// Only the height is limited. The floor of 1 keeps it positive even if the padding uses up the
// whole visible height.
QSizeF QuickAccessPanelController::fitted(QSizeF size, const QRectF& visible) {
    // A short screen (1080 pixels at 2 are 540 points) holds fewer cards: the stack keeps inside it.
    return {size.width(), std::max(1.0, std::min(size.height(), visible.height() - 2 * padding))};
}

// Prefers the screen the panel was placed on, so that a resize or an exit does not jump to
// whichever screen is active now.
QScreen* QuickAccessPanelController::anchoredScreen() const {
    if (m_displayID)
        if (QScreen* screen = ScreenUtility::screen(*m_displayID))
            return screen;
    return ScreenUtility::activeScreen();
}

void QuickAccessPanelController::show(std::unique_ptr<QWidget> content, QSizeF wanted, int itemCount,
                                      double scale) {
    // An old panel is closed at once, so two stacks never slide over each other.
    if (m_panel || m_activeTransition)
        forceClosePanel(QStringLiteral("show superseded existing panel or transition"));
    m_visibleItemCount = itemCount;
    m_overlayScale = scale;
    QScreen* screen = ScreenUtility::activeScreen();
    if (screen)
        m_displayID = ScreenUtility::displayID(screen);
    const QSizeF size = fitted(wanted, visibleFrame(screen));
    const QPointF origin =
        QuickAccessPositions::calculateOrigin(m_position, size, visibleFrame(screen), padding);
    auto* panel = new QuickAccessPanel(QRectF(origin, size).toRect(), std::move(content));
    // Its corner of a screen that is there, should its own go away: nothing else moves it.
    panel->setProperty(placesItselfOnScreenChangesProperty, true);
    watchScreenChanges(panel, [this, panel] {
        // A replaced panel lives on until its deferred deletion, and its watcher must not move the
        // new one.
        if (m_panel == panel)
            followScreenChange();
    });
    if (screen && panel->windowHandle())
        panel->windowHandle()->setScreen(screen);
    panel->updatePassthroughRegion(m_visibleItemCount, m_overlayScale);
    m_panel = panel;
    const bool reduce = reduceMotion();
    // This fade does not go through runTransition(), so resizing and repositioning keep working
    // while it runs.
    if (reduce) {
        panel->setWindowOpacity(0);
        panel->show();
        auto* fade = new QPropertyAnimation(panel, "windowOpacity", panel);
        fade->setDuration(250);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        slideIn(panel, screen, size);
    }
    // Called as the entrance starts, not when the panel has settled.
    if (onAppear)
        onAppear(reduce);
}

void QuickAccessPanelController::slideIn(QuickAccessPanel* panel, QScreen* screen, QSizeF size) {
    const QRectF vf = visibleFrame(screen);
    const QPointF target = QuickAccessPositions::calculateOrigin(m_position, size, vf, padding);
    const QPointF start = QuickAccessPositions::offscreenOrigin(m_position, size, vf, padding);
    // The whole frame at each step, not only its place: with a scale per monitor the panel may be
    // taken for the other monitor's while it lies beyond the edge (or a manager brings it back
    // there), and came to rest at that monitor's size in points, twice its pixels, taking the
    // pointer nowhere.
    const QSize frameSize = panel->size();
    // Placed beyond the edge before it is shown, so it does not flash at its final place.
    panel->move(start.toPoint());
    panel->setWindowOpacity(1.0);
    panel->show();
    auto* animation = new QPropertyAnimation(panel, "geometry", panel);
    animation->setStartValue(QRect(start.toPoint(), frameSize));
    animation->setEndValue(QRect(target.toPoint(), frameSize));
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 1.0), QPointF(0.36, 1.0), QPointF(1.0, 1.0));
    animation->setEasingCurve(curve);
    QPointer<QuickAccessPanel> guarded(panel);
    // Said at both ends, so a click meant for a card can wait until the cards stop moving.
    logDebug(DiagnosticLogCategory::ui, QStringLiteral("Quick access panel sliding in"));
    runTransition(Transition::entering, 400, animation, [this, guarded] {
        // Reads the members again, because updateInteractionMetrics() may have changed them during
        // the slide.
        if (guarded) {
            guarded->updatePassthroughRegion(m_visibleItemCount, m_overlayScale);
            // A card that slid in under a resting pointer is hovered, its countdown held.
            WindowSystem::refreshPointerHover();
        }
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Quick access panel settled"));
    });
}

// Runs one animation and calls `completion` at most once, from its end or from the fallback timer.
// Callers stop or rule out an earlier transition first. The duration is set here, so they leave it
// out.
void QuickAccessPanelController::runTransition(Transition kind, int durationMs, QVariantAnimation* animation,
                                               const std::function<void()>& completion) {
    m_activeTransition = kind;
    const quint64 token = ++m_transitionToken;
    auto finish = std::make_shared<std::function<void()>>([this, token, completion] {
        // If a slide holds token 7, its end raises the count to 8, and the fallback timer then
        // sees 8 and returns. Code that abandons a transition raises the token for the same
        // reason.
        if (m_transitionToken != token)
            return;
        m_transitionToken = token + 1;
        // Cleared before the completion runs, so that code already sees the controller as idle.
        m_activeTransition.reset();
        completion();
    });
    animation->setDuration(durationMs);
    QObject::connect(animation, &QAbstractAnimation::finished, animation, [finish] { (*finish)(); });
    // The fallback for an animation whose end never arrives.
    QTimer::singleShot(durationMs + 500, animation->parent(), [finish] { (*finish)(); });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void QuickAccessPanelController::forceClosePanel(const QString& reason) {
    // Raised before the animation is stopped, so a late finish of the old transition does nothing.
    ++m_transitionToken;
    m_activeTransition.reset();
    if (m_animation)
        m_animation->stop();
    if (m_panel) {
        QuickAccessPanel* panel = m_panel;
        // Cleared before hiding, so code that runs in response finds no panel. Deletion is
        // deferred because the call may come from one of the panel's own event handlers.
        m_panel = nullptr;
        panel->hide();
        panel->deleteLater();
    }
    logWarning(DiagnosticLogCategory::ui, QStringLiteral("Quick access panel force-closed"),
               LogContext{{QStringLiteral("reason"), reason}});
}

void QuickAccessPanelController::hide() {
    if (!m_panel) {
        m_activeTransition.reset();
        return;
    }
    if (m_activeTransition == Transition::exiting)
        return;
    // A panel still on its way in is removed at once, without an exit animation.
    if (m_activeTransition == Transition::entering) {
        forceClosePanel(QStringLiteral("hide interrupted enter transition"));
        return;
    }
    // m_panel stays set until the exit completes, which is why other methods check for the exiting
    // state as well as for a null panel.
    QPointer<QuickAccessPanel> panel = m_panel;
    QVariantAnimation* animation = nullptr;
    if (reduceMotion()) {
        auto* fade = new QPropertyAnimation(panel, "windowOpacity", panel);
        fade->setEndValue(0.0);
        animation = fade;
    } else {
        const QPointF off = QuickAccessPositions::offscreenOrigin(m_position, panel->size(),
                                                                  visibleFrame(anchoredScreen()), padding);
        auto* slide = new QPropertyAnimation(panel, "geometry", panel);
        // Without a start value the animation begins at the current geometry.
        slide->setEndValue(QRect(off.toPoint(), panel->size()));
        animation = slide;
        panel->setWindowOpacity(0.5);
    }
    animation->setEasingCurve(QEasingCurve::InCubic);
    runTransition(Transition::exiting, 250, animation, [this, panel] {
        if (!panel)
            return;
        if (m_panel == panel)
            m_panel = nullptr;
        panel->hide();
        panel->deleteLater();
    });
}

void QuickAccessPanelController::updateSize(QSizeF wanted) {
    // During a transition the geometry belongs to the animation, which would overwrite a new size
    // at its next step.
    if (!m_panel || m_activeTransition)
        return;
    const QRectF visible = visibleFrame(anchoredScreen());
    const QSizeF size = fitted(wanted, visible);
    // The origin depends on the size, so a resized panel must be placed again to stay in its
    // corner.
    const QPointF origin = QuickAccessPositions::calculateOrigin(m_position, size, visible, padding);
    m_panel->setGeometry(QRectF(origin, size).toRect());
    m_panel->updatePassthroughRegion(m_visibleItemCount, m_overlayScale);
}

void QuickAccessPanelController::updateInteractionMetrics(int itemCount, double scale) {
    m_visibleItemCount = itemCount;
    m_overlayScale = scale;
    if (m_panel)
        m_panel->updatePassthroughRegion(itemCount, scale);
}

void QuickAccessPanelController::moveToActiveScreenIfNeeded() {
    if (!m_panel || m_activeTransition == Transition::exiting)
        return;
    QScreen* active = ScreenUtility::activeScreen();
    if (!active)
        return;
    const quint32 id = ScreenUtility::displayID(active);
    // Nothing happens on the same display, so repeated calls do not restart the slide.
    if (m_displayID == id)
        return;
    m_displayID = id;
    // An entrance on the old screen is abandoned here, and a new one may then start on the active
    // screen.
    ++m_transitionToken;
    m_activeTransition.reset();
    if (m_animation)
        m_animation->stop();
    const QSizeF size = m_panel->size();
    if (reduceMotion()) {
        m_panel->move(
            QuickAccessPositions::calculateOrigin(m_position, size, visibleFrame(active), padding).toPoint());
        m_panel->updatePassthroughRegion(m_visibleItemCount, m_overlayScale);
    } else {
        slideIn(m_panel, active, size);
    }
}

void QuickAccessPanelController::followScreenChange() {
    if (m_activeTransition == Transition::exiting)
        return;
    // With its screen gone the panel is anchored to the active one. The running transition has to
    // be dropped first, or repositionPanel() would return without moving it.
    if (m_displayID && !ScreenUtility::screen(*m_displayID)) {
        m_displayID.reset();
        ++m_transitionToken;
        m_activeTransition.reset();
        if (m_animation)
            m_animation->stop();
    }
    repositionPanel();
}

void QuickAccessPanelController::updatePosition(QuickAccessPosition position) {
    // Stored even when there is no panel or a transition is running; the next placement uses it.
    m_position = position;
    repositionPanel();
}

// Keeps the panel's size and changes only its origin; fitting to the screen is left to
// updateSize().
void QuickAccessPanelController::repositionPanel() {
    if (!m_panel || m_activeTransition)
        return;
    const QPointF origin = QuickAccessPositions::calculateOrigin(m_position, m_panel->size(),
                                                                 visibleFrame(anchoredScreen()), padding);
    m_panel->move(origin.toPoint());
    m_panel->updatePassthroughRegion(m_visibleItemCount, m_overlayScale);
}

// The suspended flag lives in the panel, so without one the call has no effect, and a panel
// created later starts unsuspended.
void QuickAccessPanelController::suspendMouseMonitors() {
    if (m_panel)
        m_panel->suspendMouseMonitors();
}

void QuickAccessPanelController::resumeMouseMonitors() {
    if (m_panel)
        m_panel->resumeMouseMonitors();
}

void QuickAccessPanelController::reinstallMouseMonitors() {
    if (m_panel)
        m_panel->reinstallMouseMonitors();
}
