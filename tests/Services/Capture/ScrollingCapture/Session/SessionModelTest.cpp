/*
 * Checks the state that a capture session offers to its observers: which actions are allowed, when
 * a change is announced, how the selection is stored, and the hint setting and message texts
 * beside it. The permissions are derived from phase, accepted frames and the two auto-scroll
 * flags, so the tests write those through the setters and read the results back.
 */
#include "Services/Capture/ScrollingCapture/ScrollingCaptureSessionModel.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using P = ScrollingCapturePhase;

TEST(ScrollingCaptureSessionModel, DerivedPermissionsFollowPhaseFramesAndAutoScroll) {
    struct Case {
        P phase;
        qint64 frames;
        bool autoScrolling;
        bool stopping;
        bool locked, canFinish, canToggle;
    };
    // While capturing, finishing is allowed even with no frame accepted. Toggling auto-scroll
    // needs an accepted frame or a run already going, and is refused while that run is stopping.
    const Case cases[] = {
        {P::ready, 0, false, false, false, false, false},
        {P::capturing, 0, false, false, false, true, false},
        {P::capturing, 1, false, false, false, true, true},
        {P::capturing, 0, true, false, false, true, true},
        {P::capturing, 5, true, true, false, true, false},
        {P::stopped, 3, false, false, false, true, false},
        {P::finalizing, 3, false, false, true, false, false},
        {P::saving, 3, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        ScrollingCaptureSessionModel model(QRectF(0, 0, 10, 10));
        model.setPhase(c.phase);
        model.setAcceptedFrameCount(c.frames);
        model.setAutoScrolling(c.autoScrolling);
        model.setAutoScrollStopping(c.stopping);
        SCOPED_TRACE(int(c.phase));
        EXPECT_EQ(model.isInteractionLocked(), c.locked);
        EXPECT_EQ(model.canFinishCapture(), c.canFinish);
        EXPECT_EQ(model.canToggleAutoScroll(), c.canToggle);
    }
}

TEST(ScrollingCaptureSessionModel, EqualWritesAnnounceNothingAndTheRectIsStandardized) {
    ScrollingCaptureSessionModel model(QRectF(100, 100, -40, -20));
    // The negative size runs left and down from (100, 100): x from 60 to 100, y from 80 to 100.
    EXPECT_EQ(model.selectedRect, QRectF(60, 80, 40, 20));
    EXPECT_EQ(model.phase(), P::ready);
    EXPECT_FALSE(model.message());
    // Attached after construction, so it counts the setters' signals and nothing from the initial
    // values.
    QSignalSpy before(&model, &ScrollingCaptureSessionModel::willChange);
    model.setPhase(P::ready);
    model.setHelpVisible(false);
    model.setMessage(std::nullopt);
    EXPECT_EQ(before.count(), 0);
    model.setHelpVisible(true);
    model.setMessage(ScrollingCaptureMessage::scrollVertically);
    model.setMessage(ScrollingCaptureMessage::scrollVertically);
    // Three writes but two signals, since the second identical message changes nothing.
    EXPECT_EQ(before.count(), 2);
}

TEST(ScrollingCaptureConfiguration, HintsAreOnUnlessStoredAsFalse) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.json"));
    const QString key = ScrollingCaptureConfiguration::showHintsKey;
    // The store is a fresh file in a temporary directory, so the key is absent here and the
    // default applies.
    EXPECT_TRUE(ScrollingCaptureConfiguration::showHints(defaults));
    // A string is not the boolean false, whatever it says, so hints stay on.
    defaults.set(key, QStringLiteral("no"));
    EXPECT_TRUE(ScrollingCaptureConfiguration::showHints(defaults));
    defaults.set(key, false);
    EXPECT_FALSE(ScrollingCaptureConfiguration::showHints(defaults));
}

TEST(ScrollingCaptureMessage, TextsAreTheEnglishDefaults) {
    EXPECT_EQ(text(ScrollingCaptureMessage::scrollOrAutoscrollHint),
              QStringLiteral("Slowly scroll up or down the page, or click \"Autoscroll\" to start"));
    EXPECT_EQ(text(ScrollingCaptureMessage::reachedBottom),
              QStringLiteral("You've reached the bottom of this page"));
    EXPECT_EQ(text(ScrollingCaptureMessage::scrollVertically), QStringLiteral("Please scroll vertically"));
}
} // namespace
