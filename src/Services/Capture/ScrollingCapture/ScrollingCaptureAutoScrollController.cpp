/*
 * Moves one scroll step at a time from emitting through settling and commit to the stitch result,
 * and keeps the counts and times that go with it. The reports on a step act only when the
 * generation matches and the phase is the one they belong to; otherwise they change nothing. The
 * order is beginStep, noteSyntheticEvent per tick, finishEmitting, markReadyToCommit,
 * noteCommitRequested, handleCommitResult. A retried commit returns to settling with the same
 * step, while other results drop the step.
 */
#include "ScrollingCaptureAutoScrollController.h"

using Phase = ScrollingCaptureAutoScrollPhase;
using Stop = ScrollingCaptureAutoScrollStopReason;
using Action = ScrollingCaptureAutoScrollStitchAction;
namespace Policy = ScrollingCaptureAutoScrollPolicy;

// After a cancel even the current generation fails here, so late reports stay without effect until
// start() clears the stop reason.
bool ScrollingCaptureAutoScrollController::matchesGeneration(qint64 g) const {
    return g == m_generation && m_stopReason != Stop::cancelRequested;
}

// Any stop reason bars a new step, also the ones that let the current step finish its commit.
bool ScrollingCaptureAutoScrollController::canBeginStep() const {
    return m_stopReason == Stop::none && (m_phase == Phase::idle || m_phase == Phase::decidingNextAction) &&
           (!m_activeStep || m_activeStep->commitRequested);
}

// Assigning a fresh object clears the end rule, the stop reason and the counts of the last run
// together; the generation has to be set after it.
void ScrollingCaptureAutoScrollController::start(qint64 g) {
    *this = ScrollingCaptureAutoScrollController();
    m_generation = g;
}

void ScrollingCaptureAutoScrollController::requestStop(Stop reason) {
    m_stopReason = reason;
    // A step in progress keeps its phase and finishes its commit.
    if (!m_activeStep)
        m_phase = Phase::idle;
    // A cancel drops the step at once, unlike the other reasons, which leave a step in progress
    // alone.
    if (reason == Stop::cancelRequested)
        invalidate(m_generation);
}

void ScrollingCaptureAutoScrollController::invalidate(qint64 g) {
    m_generation = g;
    m_phase = Phase::idle;
    m_activeStep.reset();
    m_stopReason = Stop::cancelRequested;
}

std::optional<ScrollingCaptureAutoScrollStep>
ScrollingCaptureAutoScrollController::beginStep(qint64 g, double regionHeight, bool isRetry) {
    if (!matchesGeneration(g) || !canBeginStep())
        return std::nullopt;
    ScrollingCaptureAutoScrollStep step;
    step.id = QUuid::createUuid();
    step.generation = g;
    step.plan = Policy::stepPlan(regionHeight, isRetry);
    step.isRetry = isRetry;
    m_activeStep = step;
    m_phase = Phase::emittingBoundedStep;
    ++m_stepCount;
    if (isRetry)
        ++m_retryCount;
    // The caller gets a copy: ticks and commit attempts noted later show only in activeStep().
    return step;
}

void ScrollingCaptureAutoScrollController::noteSyntheticEvent(double at, qint64 g) {
    if (!matchesGeneration(g) || m_phase != Phase::emittingBoundedStep || !m_activeStep)
        return;
    ++m_activeStep->postedTickCount;
    m_activeStep->lastSyntheticEventAt = at;
}

// Once the commit is requested the step can't be aborted, because its result is still due and
// handleCommitResult needs the step to match it.
bool ScrollingCaptureAutoScrollController::abortActiveStepWithoutCommit(qint64 g) {
    if (!matchesGeneration(g) || (m_phase != Phase::emittingBoundedStep &&
                                  m_phase != Phase::waitingForSettle && m_phase != Phase::requestingCommit))
        return false;
    m_activeStep.reset();
    m_phase = Phase::idle;
    return true;
}

bool ScrollingCaptureAutoScrollController::finishEmitting(qint64 g) {
    if (!matchesGeneration(g) || m_phase != Phase::emittingBoundedStep)
        return false;
    if (m_activeStep && m_activeStep->hasPostedEvents()) {
        m_phase = Phase::waitingForSettle;
        return true;
    }
    // No tick was posted, so nothing scrolled and there is nothing to settle or commit.
    m_activeStep.reset();
    m_phase = Phase::idle;
    return false;
}

bool ScrollingCaptureAutoScrollController::markReadyToCommit(qint64 g) {
    if (!matchesGeneration(g) || m_phase != Phase::waitingForSettle || !m_activeStep ||
        !m_activeStep->hasPostedEvents())
        return false;
    m_phase = Phase::requestingCommit;
    return true;
}

bool ScrollingCaptureAutoScrollController::shouldAcceptCommitRequest(qint64 g, const QUuid& id) const {
    return matchesGeneration(g) && m_phase == Phase::requestingCommit && m_activeStep &&
           m_activeStep->id == id && !m_activeStep->commitRequested;
}

bool ScrollingCaptureAutoScrollController::noteCommitRequested(qint64 g, const QUuid& id) {
    if (!shouldAcceptCommitRequest(g, id))
        return false;
    m_activeStep->commitRequested = true;
    m_phase = Phase::waitingForCommitResult;
    ++m_settledCommitCount;
    return true;
}

bool ScrollingCaptureAutoScrollController::isFrameEligible(double capturedAt, qint64 g) const {
    if (!matchesGeneration(g))
        return false;
    // With no active step, or before its first tick, there is no time to compare with and any
    // frame of this generation passes.
    return Policy::isCommitFrameEligible(capturedAt,
                                         m_activeStep ? m_activeStep->lastSyntheticEventAt : std::nullopt);
}

void ScrollingCaptureAutoScrollController::notePostEventFrame(double capturedAt, qint64 g) {
    if (m_activeStep && isFrameEligible(capturedAt, g))
        ++m_activeStep->postEventFrameCount;
}

std::optional<Action> ScrollingCaptureAutoScrollController::handleCommitResult(
    qint64 g, const QUuid& id, const std::optional<ScrollingCaptureStitchUpdate>& update,
    std::optional<int> scrolledPixels, int viewRows) {
    if (!matchesGeneration(g) || m_phase != Phase::waitingForCommitResult || !m_activeStep ||
        m_activeStep->id != id)
        return std::nullopt;
    // The phase leaves waitingForCommitResult before anything else, so a second report of the same
    // result is turned away.
    m_phase = Phase::decidingNextAction;
    if (update && update->outcome.kind == ScrollingCaptureStitchOutcome::Kind::ignoredNoMovement &&
        update->likelyReachedBoundary)
        ++m_boundaryConfirmationCount;
    // The first commit of a step judges a new scroll input; a commit again of it does not.
    const bool newInput = m_activeStep->commitAttempts == 0;
    ++m_activeStep->commitAttempts;
    const Action action = m_endRule.note(update, newInput, scrolledPixels, viewRows);
    // With a stop pending the step is not settled again: it is dropped below, though the caller
    // still receives retryCommit.
    if (action == Action::retryCommit && m_stopReason == Stop::none) {
        // The same step settles again and commits again, without scrolling.
        m_activeStep->commitRequested = false;
        ++m_retryCount;
        m_phase = Phase::waitingForSettle;
        return action;
    }
    // Without a stop the phase stays decidingNextAction, from which canBeginStep allows the next
    // step.
    m_activeStep.reset();
    if (m_stopReason != Stop::none)
        m_phase = Phase::idle;
    return action;
}
