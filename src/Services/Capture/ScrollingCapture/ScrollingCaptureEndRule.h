#pragma once

#include "ScrollingCaptureAutoScrollPolicy.h"
#include "ScrollingCaptureStitchTypes.h"

#include <cstdint>
#include <optional>

// What a session does after each commit. A frame that proves no step (content that changes under
// the view, a repeat, too little overlap) leaves it scrolling, and the next frames decide: the
// page has ended only where the frames of several scroll inputs in a row show the screen of the
// last frame taken again, and it cannot be followed only once many inputs in a row brought
// neither a step nor that proof, as far as the page may have gone in them while some row of the
// last frame taken can still be in the view. The automatic scrolling and the manual session both
// ask it, and so does the stitching benchmark.
class ScrollingCaptureEndRule {
public:
    using Action = ScrollingCaptureAutoScrollStitchAction;
    // Scroll inputs in a row whose frames show the last frame taken again.
    static constexpr int unchangedInputsToEnd = 2;
    // Scroll inputs in a row that brought neither a step nor a screen unchanged: past four steps
    // of automatic scrolling (a quarter of the view each) no row of the last frame taken is left.
    // Where the inputs say how far they scrolled, the session goes on past them while what they
    // scrolled since the last frame taken is shorter than the view: a later frame can still
    // overlap that one and be placed.
    static constexpr int unprovenInputsToFail = 4;
    // Commits of one input that fail before the session scrolls on.
    static constexpr int commitsPerInput = 2;

    // One commit: `newInput` when the frame follows a scroll input not judged before (the first
    // commit of a step, a wheel click), false for a commit again of the same one and for a frame
    // of a pause, which prove nothing about the movement. No update: the commit brought none.
    // `scrolledPixels`: how far this input scrolled the page as far as the caller knows (none:
    // unknown), and `viewRows` the frame's height, 0 where unknown.
    Action note(const std::optional<ScrollingCaptureStitchUpdate>& update, bool newInput,
                std::optional<int> scrolledPixels = std::nullopt, int viewRows = 0);
    void reset() { *this = ScrollingCaptureEndRule(); }

    int unchangedInputs() const { return m_unchangedInputs; }
    int unprovenInputs() const { return m_unprovenInputs; }
    // The last action was the end of the page.
    bool ended() const { return m_ended; }

private:
    int m_unchangedInputs = 0;
    int m_unprovenInputs = 0;
    int m_failedCommits = 0; // of the current input
    // What the inputs scrolled since the last frame taken, while every one of them said.
    std::optional<std::int64_t> m_scrolledSinceTaken = 0;
    bool m_inputCounted = false;
    bool m_ended = false;
};
