#pragma once

#include <cstdint>
#include <functional>

class RecordingAnnotationState;
class RecordingAnnotationShortcutConfig;

// Shortcut mode of the on-screen annotation: on once the configured modifier has been held for
// the hold duration, off the moment it is released. A release before the time cancels it.
class AnnotationShortcutHold {
public:
    // Starts the one countdown (replacing any other) and stops it.
    using StartTimer = std::function<void(double seconds, std::function<void()> fire)>;
    AnnotationShortcutHold(RecordingAnnotationState& state, RecordingAnnotationShortcutConfig& config,
                           StartTimer startTimer, std::function<void()> stopTimer);

    void handleFlags(std::uint64_t modifierFlags);
    // The modifier is treated as released.
    void stop();
    bool isModifierHeld() const { return m_isModifierHeld; }

private:
    RecordingAnnotationState& m_state;
    RecordingAnnotationShortcutConfig& m_config;
    StartTimer m_startTimer;
    std::function<void()> m_stopTimer;
    bool m_isModifierHeld = false;
};
