// The pure decisions of automatic scrolling and the step controller's state machine.
#include "Services/Capture/ScrollingCapture/ScrollingCaptureAutoScrollController.h"

#include <gtest/gtest.h>

namespace Policy = ScrollingCaptureAutoScrollPolicy;
using StepAction = ScrollingCaptureAutoScrollStitchAction;
using StepPhase = ScrollingCaptureAutoScrollPhase;
using StopReason = ScrollingCaptureAutoScrollStopReason;
using OutcomeKind = ScrollingCaptureStitchOutcome::Kind;

namespace {

// Builds the result of one commit in the shape that the end rule and the controller read. By
// default it claims no boundary, no failures and no rows.
ScrollingCaptureStitchUpdate stitchUpdate(OutcomeKind kind, bool boundary = false, int failures = 0,
                                          int rows = 0) {
    ScrollingCaptureStitchUpdate u;
    u.outcome = {kind, rows};
    u.likelyReachedBoundary = boundary;
    u.matchFailureCount = failures;
    return u;
}

} // namespace

TEST(AutoScrollPolicy, StepPlansByRegionHeight) {
    struct Row {
        double height;
        double distance;
        qint64 ticks;
        double posted;
        double retryDistance;
        qint64 retryTicks;
        double retryPosted;
    };
    // Ticks are 8 points long and are cut down, not rounded: 26 points hold 3.25 ticks and post
    // 24, 132 hold 16.5 and post 128. A distance under one tick still posts a full 8 points, so at
    // a height of 1 more is posted than was planned.
    for (const Row& r : std::vector<Row>{{-5, 1, 1, 8, 1, 1, 8},
                                         {0, 1, 1, 8, 1, 1, 8},
                                         {1, 1, 1, 8, 1, 1, 8},
                                         {100, 26, 3, 24, 14.3, 1, 8},
                                         {138, 35.88, 4, 32, 19.734, 2, 16},
                                         {140, 36, 4, 32, 19.8, 2, 16},
                                         {600, 144, 18, 144, 79.2, 9, 72},
                                         {2000, 240, 30, 240, 132, 16, 128}}) {
        SCOPED_TRACE(r.height);
        EXPECT_NEAR(Policy::stepDistancePoints(r.height), r.distance, 1e-9);
        const Policy::StepPlan normal = Policy::stepPlan(r.height, false);
        EXPECT_EQ(normal.tickCount, r.ticks);
        // Posted distances are whole multiples of 8, which a double holds exactly, so plain
        // equality will do here while the planned distances need a tolerance.
        EXPECT_EQ(normal.postedDistancePoints, r.posted);
        EXPECT_EQ(normal.tickIntervalNanoseconds, 16'000'000u);
        EXPECT_EQ(normal.settleNanoseconds, 120'000'000u);
        // Ties two columns of the table together: a retry plans 55 % of the normal distance, again
        // with a floor of 1. From 144 that is 79.2, or 9.9 ticks, which is cut to 9 and posts 72.
        EXPECT_NEAR(std::max(0.55 * r.distance, 1.0), r.retryDistance, 1e-9);
        const Policy::StepPlan retry = Policy::stepPlan(r.height, true);
        EXPECT_EQ(retry.tickCount, r.retryTicks);
        EXPECT_EQ(retry.postedDistancePoints, r.retryPosted);
        EXPECT_EQ(retry.tickIntervalNanoseconds, 16'000'000u);
        // A retry scrolls no farther than a normal step and yet settles longer, 180 ms instead of
        // 120.
        EXPECT_EQ(retry.settleNanoseconds, 180'000'000u);
    }
    EXPECT_EQ(Policy::tickCount(15.9), 1); // one tick, never zero
    EXPECT_EQ(Policy::tickCount(16), 2);
}

// A movement that was observed keeps its own sign and is scaled to pixels, as -140 points at scale
// 2 give -280. The fallback takes the size of the posted distance and makes it negative, so 144
// and -24 both come out below zero. The switch lies between 2 and 2.5 observed pixels: the first
// is passed over, the second is used and rounded to 3.
TEST(AutoScrollPolicy, ExpectedDeltaUsesWhatWasSeenElseThePostedFallback) {
    struct Row {
        double posted, observed, scale;
        int expected;
    };
    for (const Row& r : std::vector<Row>{{144, -140, 2, -280},
                                         {144, -1, 2, -288}, // −2 px seen: too little to trust
                                         {144, 1.25, 2, 3},  // 2.5 rounds away from zero
                                         {144, -1.25, 2, -3},
                                         {24, 0, 0.5, -24}, // a scale under 1 counts as 1
                                         {24, 10, 0.5, 10},
                                         {-24, 0, 1, -24}}) { // never positive
        SCOPED_TRACE(testing::Message() << r.posted << " " << r.observed << " " << r.scale);
        EXPECT_EQ(Policy::expectedSignedDeltaPixels(r.posted, r.observed, r.scale), r.expected);
    }
}

// The rule follows two runs of new inputs: those that show a boundary, where the second in a row
// ends the session, and those that prove no step, where the fourth gives up. A frame that could
// not be placed breaks the first run, and so does an appended one. A commit without a new input
// adds to neither run, but still gets an action back.
TEST(EndRule, EndsOnlyOnScrollInputsThatShowTheSameScreenAndScrollsOnPastUnprovenFrames) {
    using U = std::optional<ScrollingCaptureStitchUpdate>;
    const U same = stitchUpdate(OutcomeKind::ignoredNoMovement, true);
    // Carries a stitcher failure count of 3, which must not stop the session by itself; the rule
    // counts inputs on its own.
    const U failed = stitchUpdate(OutcomeKind::ignoredAlignmentFailed, false, 3);
    const U appended = stitchUpdate(OutcomeKind::appended, false, 0, 40);
    struct Commit {
        U update;
        // False for a frame that follows no scroll input of its own, such as the second commit of
        // a step or a frame taken during a pause.
        bool newInput;
        StepAction action;
    };
    struct Case {
        const char* name;
        std::vector<Commit> commits;
    };
    for (const Case& c : std::vector<Case>{
             {"two inputs in a row on the last screen end it",
              {{appended, true, StepAction::continueScrolling},
               {same, true, StepAction::retrySmallerStep},
               {same, true, StepAction::stopReachedEnd}}},
             {"a frame of a pause proves nothing",
              {{same, true, StepAction::retrySmallerStep},
               {same, false, StepAction::retrySmallerStep},
               {same, false, StepAction::retrySmallerStep},
               {same, true, StepAction::stopReachedEnd}}},
             {"a changed screen between them starts the count again",
              {{same, true, StepAction::retrySmallerStep},
               {failed, true, StepAction::retryCommit},
               {same, true, StepAction::retrySmallerStep},
               {appended, true, StepAction::continueScrolling},
               {same, true, StepAction::retrySmallerStep}}},
             {"a frame that proves no step is committed again, then the session scrolls on",
              {{failed, true, StepAction::retryCommit},
               {failed, false, StepAction::continueScrolling},
               {std::nullopt, true, StepAction::retryCommit},
               {appended, false, StepAction::continueScrolling},
               {failed, true, StepAction::retryCommit}}},
             {"the stitcher's own failure count ends nothing; four unproven inputs in a row do",
              {{failed, true, StepAction::retryCommit},
               {failed, false, StepAction::continueScrolling},
               {failed, true, StepAction::retryCommit},
               {stitchUpdate(OutcomeKind::ignoredNoMovement, false), true, StepAction::retrySmallerStep},
               {std::nullopt, true, StepAction::stopFailed}}},
             {"the height limit ends it at once",
              {{stitchUpdate(OutcomeKind::reachedHeightLimit), true, StepAction::stopReachedEnd}}}}) {
        SCOPED_TRACE(c.name);
        // The counts carry over from one note to the next, so a case needs a rule of its own.
        ScrollingCaptureEndRule rule;
        for (size_t i = 0; i < c.commits.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rule.note(c.commits[i].update, c.commits[i].newInput), c.commits[i].action);
        }
        // Giving up is not the same as ending: ended() is true after stopReachedEnd and stays
        // false after stopFailed.
        EXPECT_EQ(rule.ended(), c.commits.back().action == StepAction::stopReachedEnd);
    }
}

// Where the inputs say how far they scrolled, frames that prove no step leave the session
// scrolling while some row of the last frame taken can still be in the view; once what they
// scrolled since that frame passes the view's height, no later frame can be placed.
TEST(EndRule, GivesUpOnlyOnceTheInputsScrolledPastTheView) {
    using U = std::optional<ScrollingCaptureStitchUpdate>;
    const U failed = stitchUpdate(OutcomeKind::ignoredAlignmentFailed, false, 1);
    const U unproven = stitchUpdate(OutcomeKind::ignoredNoMovement, false);
    const U appended = stitchUpdate(OutcomeKind::appended, false, 0, 40);
    struct Case {
        const char* name;
        std::vector<std::pair<U, std::optional<int>>> inputs; // each a new input, with what it scrolled
        int view;
        size_t failsAt; // the input that gives up, or past the last one
    };
    // Giving up takes both four unproven inputs and a summed distance that has reached the view.
    // Six steps of 40 reach 240 at index 5, although four had failed by index 3; four steps of 70
    // make 280 at index 3. An input of unknown length brings the sum past 240 at index 1, yet the
    // fourth input is still awaited. The 100 of the appended input is not counted: after it, five
    // steps of 50 make 250 at index 7.
    for (const Case& c : std::vector<Case>{
             {"short steps keep an overlap past four inputs",
              {{failed, 40}, {unproven, 40}, {failed, 40}, {failed, 40}, {failed, 40}, {failed, 40}},
              240,
              5},
             {"four long steps leave none", {{failed, 70}, {failed, 70}, {failed, 70}, {failed, 70}}, 240, 3},
             {"a step taken starts the distance again",
              {{failed, 100},
               {failed, 100},
               {appended, 100},
               {failed, 50},
               {failed, 50},
               {failed, 50},
               {failed, 50},
               {failed, 50}},
              240,
              7},
             {"an input that does not say counts as the whole view",
              {{failed, 10}, {failed, std::nullopt}, {failed, 10}, {failed, 10}},
              240,
              3},
             {"no height given: four inputs, as before",
              {{failed, 10}, {failed, 10}, {failed, 10}, {failed, 10}},
              0,
              3}}) {
        SCOPED_TRACE(c.name);
        ScrollingCaptureEndRule rule;
        // The size of the list stands for not having given up, so the loop goes on while the value
        // is unchanged and leaves at the first stopFailed.
        size_t failedAt = c.inputs.size();
        for (size_t i = 0; i < c.inputs.size() && failedAt == c.inputs.size(); ++i)
            if (rule.note(c.inputs[i].first, true, c.inputs[i].second, c.view) == StepAction::stopFailed)
                failedAt = i;
        // Clamped so that a row may name an index past its last input to say that it does not give
        // up.
        EXPECT_EQ(failedAt, std::min(c.failsAt, c.inputs.size()));
    }
}

// Asks for a smaller step when a step was accepted but came out short. In these rows the line lies
// between 17 and 18 accepted, whether 36, 37 or 25 were expected, so it is not plainly half: 17 is
// more than half of 25 and still asks for less. The sign of the expected value does not matter,
// and with nothing accepted or nothing expected the answer is no.
TEST(AutoScrollPolicy, SmallerFollowUpStep) {
    struct Row {
        int accepted;
        std::optional<int> expected;
        bool smaller;
    };
    for (const Row& r : std::vector<Row>{{17, -36, true},
                                         {18, -36, false},
                                         {18, -37, false},
                                         {17, -37, true},
                                         {0, -24, false},
                                         {17, 25, true},
                                         {0, std::nullopt, false}}) {
        SCOPED_TRACE(testing::Message() << r.accepted << " of " << r.expected.value_or(0));
        EXPECT_EQ(Policy::shouldTakeSmallerFollowUpStep(r.accepted, r.expected), r.smaller);
    }
}

TEST(AutoScrollPolicy, FramesPointerAndPill) {
    // Without an earlier event there is nothing a frame could be older than, so it is eligible.
    EXPECT_TRUE(Policy::isCommitFrameEligible(5, std::nullopt));
    EXPECT_FALSE(Policy::isCommitFrameEligible(5, 5)); // the same instant is stale
    EXPECT_TRUE(Policy::isCommitFrameEligible(5 + 1e-9, 5));

    const QRectF region(100, 100, 200, 100);
    EXPECT_FALSE(Policy::needsPointerRelocation({200, 150}, region, {}));
    // The edges have a margin on their inner side: the region starts at x 100, and a pointer at
    // 101 is within it but still has to move.
    EXPECT_TRUE(Policy::needsPointerRelocation({101, 150}, region, {})); // 1 point inside the edge
    EXPECT_TRUE(Policy::needsPointerRelocation({50, 150}, region, {}));
    EXPECT_TRUE(
        Policy::needsPointerRelocation({200, 110}, region, {QRectF(150, 104, 100, 20)})); // over the pill
    // The pill covers y 104 to 124, so a pointer at 150 is clear of it and stays where it is.
    EXPECT_FALSE(Policy::needsPointerRelocation({200, 150}, region, {QRectF(150, 104, 100, 20)}));

    // y-up: 40 % of the height below the top edge; a flipped rectangle gives the same point.
    EXPECT_EQ(Policy::scrollTargetPoint(region), QPointF(200, 160));
    // Measured from the corner (300, 200) with negative sizes it covers the same area, so its top
    // edge is still y 200, and 200 - 0.4 × 100 gives 160.
    EXPECT_EQ(Policy::scrollTargetPoint(QRectF(300, 200, -200, -100)), QPointF(200, 160));

    // While capturing, either a count above zero or the flag is enough; once stopped, both
    // together do not help.
    EXPECT_FALSE(Policy::canToggle(ScrollingCapturePhase::capturing, 0, false));
    EXPECT_TRUE(Policy::canToggle(ScrollingCapturePhase::capturing, 1, false));
    EXPECT_TRUE(Policy::canToggle(ScrollingCapturePhase::capturing, 0, true));
    EXPECT_FALSE(Policy::canToggle(ScrollingCapturePhase::stopped, 3, true));
}

// MARK: - Controller

namespace {

// Walks a fresh step of generation `g` up to its commit request.
ScrollingCaptureAutoScrollStep walkToCommit(ScrollingCaptureAutoScrollController& c, qint64 g) {
    // The calls have to come in this order, because they move the step through its phases:
    // emitting, settling, ready, waiting for the result. The region height of 600 serves only to
    // get a plan.
    const auto step = c.beginStep(g, 600, false);
    EXPECT_TRUE(step);
    // One event of this generation is needed, or finishEmitting would drop the step and return
    // false.
    c.noteSyntheticEvent(1.0, g);
    EXPECT_TRUE(c.finishEmitting(g));
    EXPECT_TRUE(c.markReadyToCommit(g));
    EXPECT_TRUE(c.noteCommitRequested(g, step->id));
    // This copy dates from the start of the step and does not show the event noted since; the
    // callers use its id to hand in the commit result.
    return *step;
}

} // namespace

// Follows one step from its start to its result. Calls that carry another generation, come in the
// wrong phase or name another step must leave the controller as it was, so that late callbacks
// cannot disturb the current step.
TEST(AutoScrollController, StepsBelongToTheirGeneration) {
    ScrollingCaptureAutoScrollController c;
    c.start(5);
    EXPECT_FALSE(c.beginStep(4, 600, false));
    const auto step = c.beginStep(5, 600, false);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->generation, 5);
    EXPECT_EQ(step->plan.tickCount, 18);
    EXPECT_EQ(c.phase(), StepPhase::emittingBoundedStep);
    EXPECT_FALSE(c.beginStep(5, 600, false)); // one step at a time

    c.noteSyntheticEvent(2.0, 4); // another generation: ignored
    c.noteSyntheticEvent(2.5, 5);
    EXPECT_EQ(c.activeStep()->postedTickCount, 1);
    EXPECT_EQ(c.activeStep()->lastSyntheticEventAt, 2.5);
    // A frame from the very instant of the event may still show the page before it moved. So the
    // frame at 2.5 is passed over and the one at 2.6 is the first to be counted.
    EXPECT_FALSE(c.isFrameEligible(2.5, 5));
    c.notePostEventFrame(2.5, 5);
    c.notePostEventFrame(2.6, 5);
    EXPECT_EQ(c.activeStep()->postEventFrameCount, 1);

    EXPECT_TRUE(c.finishEmitting(5));
    c.noteSyntheticEvent(3.0, 5); // no longer emitting
    EXPECT_EQ(c.activeStep()->postedTickCount, 1);
    EXPECT_TRUE(c.markReadyToCommit(5));
    EXPECT_TRUE(c.noteCommitRequested(5, step->id));
    EXPECT_FALSE(c.noteCommitRequested(5, step->id)); // one outstanding request per step
    // The refused second request is not counted.
    EXPECT_EQ(c.settledCommitCount(), 1);

    // A result under a foreign id comes back empty and the step goes on waiting, so its own result
    // can still be handed in.
    EXPECT_FALSE(
        c.handleCommitResult(5, QUuid::createUuid(), stitchUpdate(OutcomeKind::appended, false, 0, 40)));
    EXPECT_EQ(c.phase(), StepPhase::waitingForCommitResult);
    EXPECT_EQ(c.handleCommitResult(5, step->id, stitchUpdate(OutcomeKind::appended, false, 0, 40)),
              StepAction::continueScrolling);
    EXPECT_EQ(c.phase(), StepPhase::decidingNextAction);
    EXPECT_FALSE(c.activeStep());
}

// Nothing was scrolled, so there is nothing to commit: finishEmitting returns false and puts the
// controller back to idle, from where a new step can begin at once.
TEST(AutoScrollController, AStepWithoutEventsIsDropped) {
    ScrollingCaptureAutoScrollController c;
    c.start(1);
    ASSERT_TRUE(c.beginStep(1, 100, false));
    EXPECT_FALSE(c.finishEmitting(1));
    EXPECT_EQ(c.phase(), StepPhase::idle);
    EXPECT_FALSE(c.activeStep());
    // Beginning with the retry flag raises the retry count right away, before anything is
    // committed.
    ASSERT_TRUE(c.beginStep(1, 100, true));
    EXPECT_EQ(c.retryCount(), 1);
    EXPECT_TRUE(c.abortActiveStepWithoutCommit(1));
    EXPECT_FALSE(c.abortActiveStepWithoutCommit(1)); // idle: nothing to abort
}

// The same step may be committed twice, but it remains one scroll input for the end rule. The
// first part runs up the unproven inputs until the session gives up; the second shows that
// boundaries end it only when two come in a row.
TEST(AutoScrollController, AFailedStepIsCommittedAgainThenScrollsOnAndTwoBoundariesEnd) {
    ScrollingCaptureAutoScrollController c;
    c.start(1);
    const auto step = walkToCommit(c, 1);
    EXPECT_EQ(c.handleCommitResult(1, step.id, std::nullopt), StepAction::retryCommit);
    EXPECT_EQ(c.phase(), StepPhase::waitingForSettle); // the same step settles again
    // The step is still active under its old id, so it can be made ready and requested once more.
    ASSERT_TRUE(c.markReadyToCommit(1));
    ASSERT_TRUE(c.noteCommitRequested(1, step.id));
    // Its second commit is no new scroll input: the session scrolls on and the next frames decide.
    EXPECT_EQ(c.handleCommitResult(1, step.id, stitchUpdate(OutcomeKind::ignoredAlignmentFailed, false, 3)),
              StepAction::continueScrolling);
    EXPECT_EQ(c.retryCount(), 1);
    EXPECT_EQ(c.endRule().unprovenInputs(), 1);
    EXPECT_FALSE(c.activeStep());
    // One unproven input is already on the count, so these are the second, third and fourth, and
    // the fourth stops the session.
    for (const StepAction expected :
         {StepAction::retryCommit, StepAction::retryCommit, StepAction::stopFailed}) {
        const auto next = walkToCommit(c, 1);
        EXPECT_EQ(c.handleCommitResult(1, next.id, std::nullopt), expected);
        // After retryCommit the step is still active and would block the next beginStep. Dropping
        // it leaves the count of the end rule alone, or the third round could not reach four.
        if (expected == StepAction::retryCommit)
            c.abortActiveStepWithoutCommit(1);
    }

    // One boundary, an appended frame, then two boundaries: the frame between them breaks the run,
    // so the second boundary asks for a smaller step again and only the third ends the session.
    c.start(2);
    auto s = walkToCommit(c, 2);
    EXPECT_EQ(c.handleCommitResult(2, s.id, stitchUpdate(OutcomeKind::ignoredNoMovement, true)),
              StepAction::retrySmallerStep);
    s = walkToCommit(c, 2);
    EXPECT_EQ(c.handleCommitResult(2, s.id, stitchUpdate(OutcomeKind::appended, false, 0, 10)),
              StepAction::continueScrolling);
    s = walkToCommit(c, 2);
    EXPECT_EQ(c.handleCommitResult(2, s.id, stitchUpdate(OutcomeKind::ignoredNoMovement, true)),
              StepAction::retrySmallerStep);
    s = walkToCommit(c, 2);
    EXPECT_EQ(c.handleCommitResult(2, s.id, stitchUpdate(OutcomeKind::ignoredNoMovement, true)),
              StepAction::stopReachedEnd);
    // This is the total of boundaries seen, 1 + 2, and not the length of the last run.
    EXPECT_EQ(c.boundaryConfirmationCount(), 3);
}

TEST(AutoScrollController, StopsLetTheCommitFinishAndCancelRefusesEverything) {
    ScrollingCaptureAutoScrollController c;
    c.start(1);
    auto step = walkToCommit(c, 1);
    // A stop during a commit does not change the phase: the result is still awaited and taken,
    // while new steps are refused from now on.
    c.requestStop(StopReason::userToggle);
    EXPECT_EQ(c.phase(), StepPhase::waitingForCommitResult);
    EXPECT_FALSE(c.canBeginStep());
    EXPECT_EQ(c.handleCommitResult(1, step.id, stitchUpdate(OutcomeKind::appended, false, 0, 30)),
              StepAction::continueScrolling);
    // Without the stop the same result would lead to decidingNextAction; here the controller comes
    // to rest.
    EXPECT_EQ(c.phase(), StepPhase::idle);
    EXPECT_FALSE(c.beginStep(1, 600, false));

    // A retry under a stop is handed back as it is, and the step ends.
    c.start(2);
    step = walkToCommit(c, 2);
    // Without a stop, retryCommit keeps the step active and sends it back to settling, where it
    // would hold up the finish.
    c.requestStop(StopReason::finishRequested);
    EXPECT_EQ(c.handleCommitResult(2, step.id, std::nullopt), StepAction::retryCommit);
    EXPECT_FALSE(c.activeStep());
    EXPECT_EQ(c.phase(), StepPhase::idle);

    c.start(3);
    step = walkToCommit(c, 3);
    c.requestStop(StopReason::cancelRequested);
    // Unlike the other two reasons, a cancel drops the pending result, even though its generation
    // and id are right.
    EXPECT_FALSE(c.handleCommitResult(3, step.id, stitchUpdate(OutcomeKind::appended, false, 0, 30)));
    // Time 10 is later than the event at 1.0, so it is the cancel that refuses the frame and not
    // its age.
    EXPECT_FALSE(c.isFrameEligible(10, 3));
    EXPECT_FALSE(c.beginStep(3, 600, false));
    // Invalidating moves to generation 9 without starting it, so knowing the new number is not
    // enough to begin a step.
    c.invalidate(9);
    EXPECT_FALSE(c.beginStep(9, 600, false)); // until the next start
    c.start(9);
    EXPECT_TRUE(c.beginStep(9, 600, false));
}
