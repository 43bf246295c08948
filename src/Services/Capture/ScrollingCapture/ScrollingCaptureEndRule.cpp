#include "ScrollingCaptureEndRule.h"

#include <cstdlib>

using Kind = ScrollingCaptureStitchOutcome::Kind;
using Action = ScrollingCaptureEndRule::Action;

Action ScrollingCaptureEndRule::note(const std::optional<ScrollingCaptureStitchUpdate>& update, bool newInput,
                                     std::optional<int> scrolledPixels, int viewRows) {
    m_ended = false;
    if (newInput) {
        m_failedCommits = 0;
        m_inputCounted = false;
        if (m_scrolledSinceTaken && scrolledPixels)
            *m_scrolledSinceTaken += std::abs(std::int64_t(*scrolledPixels));
        else
            m_scrolledSinceTaken.reset();
    }
    // No row of the last frame taken can be left in the view: no later frame can be placed.
    const auto cannotFollow = [&] {
        return m_unprovenInputs >= unprovenInputsToFail &&
               (!m_scrolledSinceTaken || viewRows <= 0 || *m_scrolledSinceTaken >= viewRows);
    };
    // Counted once an input: a commit again of the same input adds nothing to the evidence.
    const auto countUnproven = [&] {
        if (!m_inputCounted && newInput)
            ++m_unprovenInputs;
        m_inputCounted = true;
    };
    // The screen changed, or the commit brought nothing, but no step can be proven: scrolling on
    // gives the next frames their say, once this input's frame was given a second chance to settle.
    const auto unproven = [&] {
        m_unchangedInputs = 0;
        countUnproven();
        ++m_failedCommits;
        if (cannotFollow())
            return Action::stopFailed;
        return m_failedCommits < commitsPerInput ? Action::retryCommit : Action::continueScrolling;
    };
    if (!update)
        return unproven();
    switch (update->outcome.kind) {
    case Kind::appended:
    case Kind::initialized:
        m_unchangedInputs = 0;
        m_unprovenInputs = 0;
        m_failedCommits = 0;
        m_scrolledSinceTaken = 0;
        return Action::continueScrolling;
    case Kind::reachedHeightLimit:
        m_ended = true;
        return Action::stopReachedEnd;
    case Kind::ignoredNoMovement:
        m_failedCommits = 0;
        if (!update->likelyReachedBoundary) {
            m_unchangedInputs = 0;
            countUnproven();
            return cannotFollow() ? Action::stopFailed : Action::retrySmallerStep;
        }
        // The screen of the last frame taken: proof of no movement only after a scroll input, and
        // the page is where that frame was.
        if (newInput) {
            ++m_unchangedInputs;
            m_scrolledSinceTaken = 0;
        }
        m_inputCounted = true;
        if (m_unchangedInputs >= unchangedInputsToEnd) {
            m_ended = true;
            return Action::stopReachedEnd;
        }
        return Action::retrySmallerStep;
    case Kind::ignoredAlignmentFailed:
        return unproven();
    }
    return Action::stopFailed;
}
