#include "Services/Activation/AppTermination.h"

#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <optional>

namespace {

// A road whose end is counted instead of ending the test's event loop.
struct Road {
    int ended = 0;
    AppTermination termination{[this] { ++ended; }};
    // The questions' answers, kept until the test gives them.
    QList<AppTermination::Answer> pending;
    QStringList asked;

    void addQuestion(const QString& name) {
        termination.addQuestion([this, name](AppTermination::Answer answer) {
            asked << name;
            pending << std::move(answer);
        });
    }
    void answer(bool proceed) {
        ASSERT_FALSE(pending.isEmpty());
        pending.takeFirst()(proceed);
        QCoreApplication::processEvents();
    }
};

// A person's quit asks each question in turn; any of them can cancel it, and the next quit asks
// again from the first.
TEST(AppTermination, QuestionsAreAskedInTurnAndAnyOfThemCancels) {
    Road road;
    road.addQuestion("annotation");
    road.addQuestion("video");
    QStringList cancelled;
    road.termination.request({"menu", true, {}, [&](const QString& reason) { cancelled << reason; }});
    EXPECT_EQ(road.asked, QStringList{"annotation"});
    road.answer(true);
    EXPECT_EQ(road.asked, (QStringList{"annotation", "video"}));
    road.answer(false);
    EXPECT_EQ(road.ended, 0);
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_FALSE(road.termination.isInProgress());

    road.termination.request("menu");
    road.answer(true);
    road.answer(true);
    EXPECT_EQ(road.asked.size(), 4);
    EXPECT_EQ(road.ended, 1);
    EXPECT_TRUE(road.termination.isEnding());
}

// A signal asks nothing, and overtakes a quit waiting on a question; a quit asked while one is
// under way ends one process, once; an answer that comes late changes nothing.
TEST(AppTermination, ASignalAsksNothingAndOvertakesAQuestionAndASecondQuitEndsNothingMore) {
    Road road;
    road.addQuestion("annotation");
    QStringList cancelled;
    road.termination.request({"menu", true, {}, [&](const QString& reason) { cancelled << reason; }});
    ASSERT_EQ(road.pending.size(), 1);
    road.termination.requestWithoutQuestions("SIGTERM");
    EXPECT_EQ(road.ended, 1);
    EXPECT_EQ(cancelled.size(), 1);
    road.termination.request("menu");
    road.answer(false);
    EXPECT_EQ(road.ended, 1);
    EXPECT_TRUE(road.termination.isEnding());
}

// The hand-over runs after the questions and before the end; when it fails the process goes on.
TEST(AppTermination, AFailedHandOverCancelsTheQuitAndSaysWhy) {
    Road road;
    road.addQuestion("annotation");
    int handedOver = 0;
    QString why;
    road.termination.request({"relaunch", true,
                              [&]() -> std::optional<QString> {
                                  ++handedOver;
                                  return QStringLiteral("No such file");
                              },
                              [&](const QString& reason) { why = reason; }});
    EXPECT_EQ(handedOver, 0);
    road.answer(true);
    EXPECT_EQ(handedOver, 1);
    EXPECT_EQ(why, "No such file");
    EXPECT_EQ(road.ended, 0);
    EXPECT_FALSE(road.termination.isInProgress());
}

// The end waits for the steps and the holds, and a step that never finishes only for its bound.
TEST(AppTermination, TheEndWaitsForStepsAndHoldsAndNoLongerThanAStepsBound) {
    Road road;
    AppTermination::Done finishRecording;
    road.termination.addStep(
        "recording", [&](AppTermination::Done done) { finishRecording = done; }, 60000);
    road.termination.addStep(
        "stuck", [](AppTermination::Done) {}, 200);
    auto hold = std::make_unique<AppTermination::Hold>(road.termination.hold("save"));
    road.termination.requestWithoutQuestions("SIGTERM");
    ASSERT_TRUE(finishRecording);
    finishRecording();
    QCoreApplication::processEvents();
    EXPECT_EQ(road.ended, 0); // the stuck step's bound has not passed
    // Past the stuck step's bound, the save still holds it.
    waitUntil([] { return false; }, 400);
    EXPECT_EQ(road.ended, 0);
    hold.reset();
    EXPECT_TRUE(waitUntil([&] { return road.ended == 1; }));
}

// A certain quit admits no new save but one a step's work asks for while it keeps its permit; the
// hold that save takes still keeps the end waiting.
TEST(AppTermination, AStepsPermitAdmitsItsSaveAndTheEndWaitsForIt) {
    Road road;
    EXPECT_TRUE(road.termination.admitsSaves());
    AppTermination::Done stepDone;
    AppTermination::Permit permit;
    std::optional<AppTermination::Hold> save;
    road.termination.addStep(
        "scrolling capture",
        [&](AppTermination::Done done) {
            stepDone = done;
            permit = road.termination.permitStepWork();
        },
        60000);
    road.termination.requestWithoutQuestions("SIGTERM");
    ASSERT_TRUE(stepDone);
    EXPECT_TRUE(road.termination.admitsSaves());
    save = road.termination.hold("capture save");
    permit.reset();
    EXPECT_FALSE(road.termination.admitsSaves());
    stepDone();
    EXPECT_FALSE(waitUntil([&] { return road.ended == 1; }, 300));
    save.reset();
    EXPECT_TRUE(waitUntil([&] { return road.ended == 1; }));
}

// A hold waits only for its own bound, the longest of those still held; the quit is certain
// once nothing can cancel it.
TEST(AppTermination, HoldsWaitForTheLongestBoundStillHeld) {
    for (const int longer : {0, 60000}) {
        SCOPED_TRACE(longer);
        Road road;
        road.addQuestion("annotation");
        const AppTermination::Hold capture = road.termination.hold("capture", 200);
        std::optional<AppTermination::Hold> save;
        if (longer)
            save = road.termination.hold("save", longer);
        road.termination.request("menu");
        EXPECT_FALSE(road.termination.isCertain()); // the question can still cancel it
        road.answer(true);
        EXPECT_TRUE(road.termination.isCertain());
        EXPECT_EQ(waitUntil([&] { return road.ended == 1; }, 1500), longer == 0);
        save.reset();
        if (longer) {
            EXPECT_TRUE(waitUntil([&] { return road.ended == 1; }));
        }
    }
}

} // namespace
