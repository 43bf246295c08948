#pragma once

#include "ScrollingCaptureAutoScrollPolicy.h"
#include "ScrollingCaptureEndRule.h"

// The state machine of automatic scrolling. The driver reports each event of a step; every
// report carries the session generation (and the step's identifier where it names one), so a
// late report of an abandoned step or an older session never steers the current one. Main thread.
class ScrollingCaptureAutoScrollController {
public:
    ScrollingCaptureAutoScrollPhase phase() const { return m_phase; }
    const std::optional<ScrollingCaptureAutoScrollStep>& activeStep() const { return m_activeStep; }
    qint64 generation() const { return m_generation; }
    const ScrollingCaptureEndRule& endRule() const { return m_endRule; }
    ScrollingCaptureAutoScrollStopReason stopReason() const { return m_stopReason; }
    qint64 stepCount() const { return m_stepCount; }
    qint64 settledCommitCount() const { return m_settledCommitCount; }
    qint64 retryCount() const { return m_retryCount; }
    qint64 rejectedStaleFrameCount() const { return m_rejectedStaleFrameCount; }
    qint64 boundaryConfirmationCount() const { return m_boundaryConfirmationCount; }
    void noteRejectedStaleFrame() { ++m_rejectedStaleFrameCount; }

    bool matchesGeneration(qint64 g) const;
    bool canBeginStep() const;

    void start(qint64 generation);
    void requestStop(ScrollingCaptureAutoScrollStopReason reason);
    void invalidate(qint64 generation);

    std::optional<ScrollingCaptureAutoScrollStep> beginStep(qint64 generation, double regionHeight,
                                                            bool isRetry);
    void noteSyntheticEvent(double at, qint64 generation);
    bool abortActiveStepWithoutCommit(qint64 generation);
    bool finishEmitting(qint64 generation);
    bool markReadyToCommit(qint64 generation);
    bool shouldAcceptCommitRequest(qint64 generation, const QUuid& stepID) const;
    bool noteCommitRequested(qint64 generation, const QUuid& stepID);
    bool isFrameEligible(double capturedAt, qint64 generation) const;
    void notePostEventFrame(double capturedAt, qint64 generation);
    // `scrolledPixels` and `viewRows`: how far the step scrolled and the frame's height, where
    // known, for the end rule (ScrollingCaptureEndRule::note).
    std::optional<ScrollingCaptureAutoScrollStitchAction>
    handleCommitResult(qint64 generation, const QUuid& stepID,
                       const std::optional<ScrollingCaptureStitchUpdate>& update,
                       std::optional<int> scrolledPixels = std::nullopt, int viewRows = 0);

private:
    ScrollingCaptureAutoScrollPhase m_phase = ScrollingCaptureAutoScrollPhase::idle;
    std::optional<ScrollingCaptureAutoScrollStep> m_activeStep;
    qint64 m_generation = 0;
    ScrollingCaptureEndRule m_endRule;
    ScrollingCaptureAutoScrollStopReason m_stopReason = ScrollingCaptureAutoScrollStopReason::none;
    // Statistics of the run; no decision reads them.
    qint64 m_stepCount = 0;
    qint64 m_settledCommitCount = 0;
    qint64 m_retryCount = 0;
    qint64 m_rejectedStaleFrameCount = 0;
    qint64 m_boundaryConfirmationCount = 0;
};
