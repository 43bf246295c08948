#pragma once

#include "ScrollingCaptureAutoScrollPolicy.h"
#include "ScrollingCaptureStitchTypes.h"

#include <optional>

// What a session does after each commit. A frame that proves no step (content that changes under
// the view, a repeat, too little overlap) leaves it scrolling, and the next frames decide: the
// page has ended only where the frames of several scroll inputs in a row show the screen of the
// last frame taken again, and it cannot be followed only once many inputs in a row brought
// neither a step nor that proof. The automatic scrolling and the manual session both ask it,
// and so does the stitching benchmark.
class ScrollingCaptureEndRule {
public:
    using Action = ScrollingCaptureAutoScrollStitchAction;
    // Scroll inputs in a row whose frames show the last frame taken again.
    static constexpr int unchangedInputsToEnd = 2;
    // Scroll inputs in a row that brought neither a step nor a screen unchanged: past four steps
    // of automatic scrolling (a quarter of the view each) no row of the last frame taken is left.
    static constexpr int unprovenInputsToFail = 4;
    // Commits of one input that fail before the session scrolls on.
    static constexpr int commitsPerInput = 2;

    // One commit: `newInput` when the frame follows a scroll input not judged before (the first
    // commit of a step, a wheel click), false for a commit again of the same one and for a frame
    // of a pause, which prove nothing about the movement. No update: the commit brought none.
    Action note(const std::optional<ScrollingCaptureStitchUpdate>& update, bool newInput);
    void reset() { *this = ScrollingCaptureEndRule(); }

    int unchangedInputs() const { return m_unchangedInputs; }
    int unprovenInputs() const { return m_unprovenInputs; }
    // The last action was the end of the page.
    bool ended() const { return m_ended; }

private:
    int m_unchangedInputs = 0;
    int m_unprovenInputs = 0;
    int m_failedCommits = 0; // of the current input
    bool m_inputCounted = false;
    bool m_ended = false;
};
