/*
 * Switches annotation shortcut mode on after a modifier has been held long enough, with a
 * countdown supplied by the caller. handleFlags() takes the modifiers down at the moment, and
 * m_isModifierHeld tells the first press from later changes.
 */
#include "AnnotationShortcutHold.h"

#include "Features/Recording/Models/RecordingAnnotationState.h"
#include "RecordingAnnotationShortcutConfig.h"

AnnotationShortcutHold::AnnotationShortcutHold(RecordingAnnotationState& state,
                                               RecordingAnnotationShortcutConfig& config,
                                               StartTimer startTimer, std::function<void()> stopTimer)
    : m_state(state), m_config(config), m_startTimer(std::move(startTimer)),
      m_stopTimer(std::move(stopTimer)) {}

void AnnotationShortcutHold::handleFlags(std::uint64_t modifierFlags) {
    // Read at every change, so a new choice of modifier takes effect at once.
    const std::uint64_t flag = AnnotationShortcutModifiers::flag(m_config.modifier());
    if (!(modifierFlags & flag)) {
        stop();
        return;
    }
    if (m_isModifierHeld)
        return; // other modifiers joined: the countdown runs on
    m_isModifierHeld = true;
    m_stopTimer();
    m_startTimer(m_config.holdDuration(), [this] { m_state.setShortcutModeActive(true); });
}

void AnnotationShortcutHold::stop() {
    // Cleared so that the next press starts a fresh countdown. Stopping the timer covers a release
    // before it fires, the check below a release after.
    m_isModifierHeld = false;
    m_stopTimer();
    if (m_state.isShortcutModeActive())
        m_state.setShortcutModeActive(false);
}
