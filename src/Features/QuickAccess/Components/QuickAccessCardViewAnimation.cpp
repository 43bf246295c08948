/*
 * Turns swipe input into a horizontal offset and runs the card's timed changes from one frame
 * timer. During a swipe the offset follows the input directly; at its end, two thresholds and the
 * configured action decide whether the card springs back or leaves, and the action then runs.
 * Movements and fades keep only a start value and a clock, so a frame computes its value from
 * elapsed time instead of adding up steps. The timer starts when something begins to move and is
 * stopped by the frame that finds the offset, the fades and the shown buttons' reveal at rest.
 */
#include "QuickAccessCardView.h"

// The card's movements: the swipe, its spring back or flight off the stack, and the frames of
// the fades and reveals.

#include "Features/QuickAccess/Models/QuickAccessAnimations.h"
#include "Features/QuickAccess/Models/QuickAccessCardHost.h"
#include "Features/QuickAccess/Models/QuickAccessLayout.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessActionShortcutStore.h"
#include "Features/QuickAccess/Services/QuickAccessSound.h"
#include "Features/QuickAccess/Services/QuickAccessSwipeActionStore.h"
#include "Features/QuickAccess/Services/QuickAccessTrackpadSwipeModeStore.h"
#include "QuickAccessCardShadowView.h"
#include "QuickAccessDragMonitorView.h"
#include "QuickAccessIconButton.h"
#include "QuickAccessImageBlur.h"
#include "QuickAccessProgressView.h"
#include "QuickAccessTextButton.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Models/QuickAccessCloudUploading.h"
#include "Shared/Models/SpringMotion.h"

#include <QContextMenuEvent>
#include <QCoroTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>

namespace {

constexpr double swipeFlyOffExtra = 200;

} // namespace

void QuickAccessCardView::onSwipeChanged(double x) {
    if (m_reduceMotion)
        return;
    const auto* swipes = environment().swipeActions;
    // Without a store, without an action on that side or at exactly zero the card stays at rest,
    // so it cannot be pulled toward a side that does nothing.
    const bool noAction = !swipes || (x > 0 && !swipes->action(QuickAccessSwipeDirection::right)) ||
                          (x < 0 && !swipes->action(QuickAccessSwipeDirection::left)) || x == 0;
    m_offsetAnimation.reset(); // the card follows the pointer or fingers directly
    m_swipeOffset = noAction ? 0 : x;
    m_isSwiping = !noAction;
    refreshOverlay();
    presentationChanged();
}

void QuickAccessCardView::onSwipeEnded(double t, double v) {
    // Cleared before the outcome is decided: the overlay counts as hidden while this flag is set,
    // and snapBack() evaluates it again.
    m_isSwiping = false;
    const auto* swipes = environment().swipeActions;
    const bool noAction = !swipes || (t > 0 && !swipes->action(QuickAccessSwipeDirection::right)) ||
                          (t < 0 && !swipes->action(QuickAccessSwipeDirection::left));
    // Zeros lie within both thresholds, so a swipe without an action takes the spring back path.
    if (noAction)
        handleSwipeEnded(0, 0);
    else
        handleSwipeEnded(t, v);
}

void QuickAccessCardView::handleSwipeEnded(double translation, double velocity) {
    // Passing either threshold is enough, so a short, fast flick counts too. The side is read from
    // the sign of the translation, not of the velocity.
    if (std::abs(translation) <= QuickAccessCardDragPolicy::dismissDistanceThreshold &&
        std::abs(velocity) <= QuickAccessCardDragPolicy::dismissVelocityThreshold) {
        snapBack();
        return;
    }
    const auto direction =
        translation > 0 ? QuickAccessSwipeDirection::right : QuickAccessSwipeDirection::left;
    const auto* swipes = environment().swipeActions;
    const auto action = swipes ? swipes->action(direction) : std::nullopt;
    if (!action || !isActionEnabled(*action)) {
        snapBack();
        return;
    }
    const bool removes =
        *action == QuickAccessActionKind::dismiss || *action == QuickAccessActionKind::delete_;
    // Pinning and editing send the card away only if the host hides cards while a window is open;
    // otherwise it springs back like after other actions.
    const bool hides =
        m_host && m_host->hideCardWhenWindowOpen() &&
        (*action == QuickAccessActionKind::pinToScreen || *action == QuickAccessActionKind::edit);
    if (removes || hides) {
        if (removes)
            m_isDismissing = true;
        flyOff(translation > 0 ? 1 : -1);
    } else {
        snapBack();
    }
    // The action runs as soon as the movement has been set up, without waiting for it to end.
    performAction(*action);
}

void QuickAccessCardView::snapBack() {
    animateOffset(0, true);
    refreshOverlay();
}

void QuickAccessCardView::flyOff(double towards) {
    // At a scale of 1, also assumed without a host, the card travels cardWidth + 200; flying left
    // uses the same distance negated.
    const double distance =
        (m_host ? m_host->overlayScale() : 1.0) * QuickAccessLayout::cardWidth + swipeFlyOffExtra;
    animateOffset(towards > 0 ? distance : -distance, false);
}

void QuickAccessCardView::animateOffset(double to, bool spring) {
    // With reduced motion, or with no distance to cover, the offset is set in one step and no
    // frames are needed.
    if (m_reduceMotion || to == m_swipeOffset) {
        m_offsetAnimation.reset();
        m_swipeOffset = to;
        presentationChanged();
        return;
    }
    // Starting from the present offset lets a new movement take over from a running one without a
    // jump.
    m_offsetAnimation = OffsetAnimation{m_swipeOffset, to, spring, {}};
    m_offsetAnimation->clock.start();
    startFrames();
}

// ---- Animation ------------------------------------------------------------------------------

double QuickAccessCardView::Fade::value() const {
    const double target = on ? 1 : 0;
    // Until the first set() the clock is invalid, and the fade rests at its target.
    if (!clock.isValid())
        return target;
    return from + (target - from) * QuickAccessAnimations::easeOut(
                                        elapsedSeconds(clock), QuickAccessAnimations::hoverOverlayDuration);
}

bool QuickAccessCardView::Fade::running() const {
    return clock.isValid() && elapsedSeconds(clock) < QuickAccessAnimations::hoverOverlayDuration;
}

// Only records the change; the caller must also start the frames for it to be seen.
void QuickAccessCardView::Fade::set(bool value) {
    if (value == on)
        return;
    // Read before the flag flips, as value() depends on it. Turned off at 0.4 on the way in, the
    // fade runs from 0.4 down to 0.
    from = this->value();
    on = value;
    clock.start();
}

bool QuickAccessCardView::isAnimating() const {
    return m_frames->isActive();
}

void QuickAccessCardView::startFrames() {
    if (!m_frames->isActive())
        m_frames->start();
}

void QuickAccessCardView::advanceFrame() {
    using namespace QuickAccessAnimations;
    bool running = m_hoverLook.running() || m_overlayLook.running();
    if (m_offsetAnimation) {
        const double t = elapsedSeconds(m_offsetAnimation->clock);
        const bool done = m_offsetAnimation->spring
                              ? SpringMotion::settled(t, swipeReturnResponse, swipeReturnDamping)
                              : t >= swipeFlyOffDuration;
        const double progress = m_offsetAnimation->spring
                                    ? SpringMotion::position(t, swipeReturnResponse, swipeReturnDamping)
                                    : easeOut(t, swipeFlyOffDuration);
        // The end value is assigned outright, since the last sample of the curve need not land on
        // it.
        m_swipeOffset =
            done ? m_offsetAnimation->to
                 : m_offsetAnimation->from + (m_offsetAnimation->to - m_offsetAnimation->from) * progress;
        if (done)
            m_offsetAnimation.reset();
        running = running || !done;
        presentationChanged();
    }
    if (m_overlayShown) {
        // 5 is the highest index that cornerRevealIndex() gives, so this is the time since the
        // last button's start. A higher index there needs a higher factor here, or frames could
        // stop before that button settles.
        const double last = elapsedSeconds(m_revealClock) - 5 * buttonRevealStagger;
        running = running || !SpringMotion::settled(last, buttonRevealResponse, buttonRevealDamping);
        applyButtonPresentation();
    }
    update();
    if (!running)
        m_frames->stop();
}
