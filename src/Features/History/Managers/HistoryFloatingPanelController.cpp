/*
 * Shows and hides the history panel by building a fresh window for each show and tearing it down
 * after each slide-out. Requests pass through a visibility state: one that arrives at rest acts at
 * once, one that arrives during a slide-in or slide-out is parked and picked up by that
 * animation's completion callback. The content widget outlives these windows, so it is moved into
 * a new one on show and taken out again before the old one is destroyed. Frames are computed in a
 * y-up space and converted to root coordinates, where y grows downward.
 */
#include "HistoryFloatingPanelController.h"

#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/WindowSystem/WindowSystem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <cmath>

// No start values are set, so Qt starts from the panel's geometry and opacity at the moment of
// starting; callers therefore place the panel at its starting frame first. The group is a child of
// the panel and the panel is also the connection's context, so deleting the panel midway ends the
// animation without calling `done`.
void QtHistoryPanelAnimator::animate(QWidget* panel, std::optional<QRect> frame, double opacity,
                                     int durationMs, const QEasingCurve& curve, std::function<void()> done) {
    auto* group = new QParallelAnimationGroup(panel);
    if (frame) {
        auto* move = new QPropertyAnimation(panel, "geometry", group);
        move->setDuration(durationMs);
        move->setEasingCurve(curve);
        move->setEndValue(*frame);
        group->addAnimation(move);
    }
    if (WindowSystem::hasCompositingManager()) {
        auto* fade = new QPropertyAnimation(panel, "windowOpacity", group);
        fade->setDuration(durationMs);
        fade->setEasingCurve(curve);
        fade->setEndValue(opacity);
        group->addAnimation(fade);
    } else {
        panel->setWindowOpacity(opacity);
    }
    // Reached when there is neither a frame nor a compositing manager, as in a reduced-motion show
    // on a plain X desktop.
    if (group->animationCount() == 0) {
        // Nothing to animate: the step still takes its time, so the state machine keeps its order.
        auto* pause = new QPropertyAnimation(panel, "windowOpacity", group);
        pause->setDuration(durationMs);
        pause->setEndValue(opacity);
        group->addAnimation(pause);
    }
    QObject::connect(group, &QAbstractAnimation::finished, panel, [group, done = std::move(done)] {
        // The group is still emitting its signal here, so it is deleted later instead of directly.
        group->deleteLater();
        done();
    });
    group->start();
}

namespace {

// The curve runs from (0, 0) to (1, 1); the arguments are the two control points between them.
QEasingCurve cubic(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

} // namespace

// Fills in the animator and both frame callbacks, which are later used without a check. The
// remaining callbacks may stay empty and are tested at each use. An animator passed in is not
// owned and must outlive the controller.
HistoryFloatingPanelController::HistoryFloatingPanelController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    if (!m_deps.animator) {
        m_ownAnimator = std::make_unique<QtHistoryPanelAnimator>();
        m_deps.animator = m_ownAnimator.get();
    }
    if (!m_deps.activeVisibleFrame)
        m_deps.activeVisibleFrame = &HistoryFloatingPanelController::defaultActiveVisibleFrame;
    if (!m_deps.primaryInRoot)
        m_deps.primaryInRoot = [] {
            QScreen* screen = QGuiApplication::primaryScreen();
            return screen ? screen->geometry() : QRect(0, 0, 1280, 800);
        };
}

HistoryFloatingPanelController::~HistoryFloatingPanelController() {
    if (m_panel) {
        // The content is a child of the window and would be deleted with it.
        m_panel->takeContent();
        delete m_panel;
    }
}

QRect HistoryFloatingPanelController::defaultActiveVisibleFrame() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

// `visibleFrameInRoot` and `primaryInRoot` must share the same root coordinates. Position and size
// are rounded separately, so the size does not vary with the fraction of the origin: a width of
// 400.4 gives 400 wherever the panel lies.
QRect HistoryFloatingPanelController::frameFor(QSizeF size, HistoryPanelPosition position,
                                               const QRect& visibleFrameInRoot, const QRect& primaryInRoot) {
    const ScreenSpace space(primaryInRoot);
    const QRectF visible = space.fromRoot(QRectF(visibleFrameInRoot));
    const QPointF origin = calculateOrigin(position, size, visible, padding);
    const QRectF root = space.toRoot(QRectF(origin, size));
    return QRect(QPoint(int(std::lround(root.x())), int(std::lround(root.y()))),
                 QSize(int(std::lround(size.width())), int(std::lround(size.height()))));
}

// Asks for both frames on each call, so with the default callback a refresh or position change
// follows the pointer to another screen.
QRect HistoryFloatingPanelController::targetFrame(QSizeF size, HistoryPanelPosition position) const {
    return frameFor(size, position, m_deps.activeVisibleFrame(), m_deps.primaryInRoot());
}

// A frame at y 100 with an offset of 12 lands at y 88; with -12 it lands at y 112.
QRect HistoryFloatingPanelController::shifted(const QRect& frame, double yUpOffset) {
    return frame.translated(0, -int(std::lround(yUpOffset)));
}

bool HistoryFloatingPanelController::reduceMotion() const {
    return m_deps.reduceMotion && m_deps.reduceMotion();
}

void HistoryFloatingPanelController::show(QWidget* content, QSizeF size, HistoryPanelPosition position,
                                          double cornerRadius) {
    requestShow(Presentation{content, size, position, cornerRadius});
}

void HistoryFloatingPanelController::requestShow(const Presentation& presentation) {
    // The latest request wins: a show during the slide-in cancels a hide that was waiting, just as
    // hide() drops a waiting show. The two are therefore never pending together.
    m_pendingHide = false;
    switch (m_state) {
    case VisibilityState::hidden:
        performShow(presentation);
        break;
    case VisibilityState::visible:
        applyPresentation(presentation, !reduceMotion());
        break;
    case VisibilityState::showing:
    case VisibilityState::hiding:
        // Only the content pointer is stored, so the widget must stay alive until the running
        // animation ends.
        m_pendingPresentation = presentation;
        break;
    }
}

void HistoryFloatingPanelController::performShow(const Presentation& p) {
    m_position = p.position;
    const QRect target = targetFrame(p.size, p.position);
    auto* panel = new HistoryFloatingPanel(target, m_deps.keys);
    panel->setPinned(m_deps.isPinned && m_deps.isPinned());
    QPointer<HistoryFloatingPanelController> self(this);
    panel->onDidResignKey = [self] {
        // Hiding the window makes it lose the keyboard as well; the state check keeps that from
        // being reported as the user leaving the panel.
        if (self && self->isPresenting() && self->onPanelDidResignKey)
            self->onPanelDidResignKey();
    };
    connect(panel, &HistoryFloatingPanel::copySelection, this,
            &HistoryFloatingPanelController::copySelection);
    connect(panel, &HistoryFloatingPanel::selectAll, this, &HistoryFloatingPanelController::selectAll);
    connect(panel, &HistoryFloatingPanel::deleteSelection, this,
            &HistoryFloatingPanelController::deleteSelection);
    connect(panel, &HistoryFloatingPanel::activateSelection, this,
            &HistoryFloatingPanelController::activateSelection);
    panel->setContent(p.content);
    panel->setCornerRadius(p.cornerRadius);
    m_panel = panel;
    m_state = VisibilityState::showing;

    // Opacity and starting frame are set before show(), so the panel does not flash at its final
    // place.
    panel->setWindowOpacity(0);
    const bool still = reduceMotion();
    panel->setGeometry(still ? target : shifted(target, transitionOffset(p.position)));
    panel->show();
    panel->raise();
    panel->activateWindow();
    WindowSystem::requestActivation(panel);
    const auto finished = [self] {
        if (self)
            self->finishShow();
    };
    if (still)
        m_deps.animator->animate(panel, std::nullopt, 1, 180, QEasingCurve(QEasingCurve::OutQuad), finished);
    else
        m_deps.animator->animate(panel, target, 1, 220, cubic(0.22, 1.0, 0.36, 1.0), finished);
}

void HistoryFloatingPanelController::finishShow() {
    if (m_state != VisibilityState::showing)
        return;
    // Set before the pending requests are handled: requestShow() would otherwise still see
    // `showing` and park the presentation again, with no callback left to pick it up.
    m_state = VisibilityState::visible;
    if (m_pendingHide) {
        m_pendingHide = false;
        performHide();
        return;
    }
    if (m_pendingPresentation) {
        const Presentation p = *m_pendingPresentation;
        m_pendingPresentation.reset();
        requestShow(p);
    }
}

// Changes the radius and frame of the existing window; `p.content` is not used, and the window
// keeps the widget it was given in performShow().
void HistoryFloatingPanelController::applyPresentation(const Presentation& p, bool animated) {
    if (!m_panel)
        return;
    m_position = p.position;
    m_panel->setCornerRadius(p.cornerRadius);
    const QRect target = targetFrame(p.size, p.position);
    if (!animated) {
        m_panel->setGeometry(target);
        return;
    }
    // The current opacity is passed as the end value, so only the frame moves. The state stays
    // `visible`, so there is nothing to do on completion.
    m_deps.animator->animate(m_panel, target, m_panel->windowOpacity(), 180, cubic(0.2, 0.9, 0.3, 1.0),
                             [] {});
}

void HistoryFloatingPanelController::hide() {
    m_pendingPresentation.reset();
    switch (m_state) {
    case VisibilityState::showing:
        m_pendingHide = true;
        break;
    case VisibilityState::visible:
        performHide();
        break;
    case VisibilityState::hidden:
    case VisibilityState::hiding:
        break;
    }
}

void HistoryFloatingPanelController::performHide() {
    // The pointer clears itself if the window was destroyed elsewhere; only the state is left to
    // reset.
    if (!m_panel) {
        m_state = VisibilityState::hidden;
        return;
    }
    m_state = VisibilityState::hiding;
    const bool still = reduceMotion();
    // The offset is negated, so the panel leaves in the direction it was moving when it came in.
    // With an offset of 12 and a target at y 100, it enters from 88 and leaves towards 112.
    const QRect end =
        still ? m_panel->geometry() : shifted(m_panel->geometry(), -transitionOffset(m_position));
    QPointer<HistoryFloatingPanelController> self(this);
    QPointer<HistoryFloatingPanel> panel(m_panel);
    m_deps.animator->animate(m_panel, still ? std::nullopt : std::optional<QRect>(end), 0, still ? 140 : 180,
                             QEasingCurve(QEasingCurve::InQuad), [self, panel] {
                                 if (panel) {
                                     // The content must be out before the window goes. The window
                                     // is deleted later because this callback can run inside a
                                     // signal of an animation that is its child.
                                     panel->takeContent();
                                     panel->hide();
                                     panel->deleteLater();
                                 }
                                 if (!self)
                                     return;
                                 // Cleared now, since the old window lives until the event loop
                                 // deletes it and must not be reached meanwhile.
                                 self->m_panel = nullptr;
                                 self->m_state = VisibilityState::hidden;
                                 if (self->m_pendingPresentation) {
                                     const Presentation p = *self->m_pendingPresentation;
                                     self->m_pendingPresentation.reset();
                                     // A show requested during the slide-out starts only here,
                                     // once the content is free for a new window.
                                     self->performShow(p);
                                 }
                             });
}

void HistoryFloatingPanelController::updatePosition(HistoryPanelPosition position) {
    // Stored even when nothing moves; performHide() derives its slide direction from it.
    m_position = position;
    if (!m_panel || m_state == VisibilityState::hiding || m_state == VisibilityState::hidden)
        return;
    const QRect target = targetFrame(m_panel->size(), position);
    if (reduceMotion()) {
        m_panel->move(target.topLeft());
        return;
    }
    m_deps.animator->animate(m_panel, target, m_panel->windowOpacity(), 250,
                             QEasingCurve(QEasingCurve::InOutQuad), [] {});
}

// Without a window nothing needs storing: performShow() asks `isPinned` for each new one.
void HistoryFloatingPanelController::updatePinnedState(bool pinned) {
    if (m_panel)
        m_panel->setPinned(pinned);
}

void HistoryFloatingPanelController::focus() {
    if (!m_panel || m_panel->isActiveWindow())
        return;
    m_panel->raise();
    m_panel->activateWindow();
    WindowSystem::requestActivation(m_panel);
}
