/*
 * Checks the value types and small services of quick access one at a time, with no manager
 * involved. Time is either a plain number or a fake clock moved by hand, and stored settings live
 * in a temporary file, so results do not depend on the machine's own settings. The one test that
 * uses real timing is the search for a thumbnail file that appears late, and it takes its cue from
 * the logger.
 */
#include "Features/QuickAccess/Models/QuickAccessAnimations.h"
#include "Features/QuickAccess/Models/QuickAccessCardTransition.h"
#include "Features/QuickAccess/Models/QuickAccessPosition.h"
#include "Features/QuickAccess/Services/QuickAccessCountdownTimer.h"
#include "Features/QuickAccess/Services/QuickAccessSound.h"
#include "Features/QuickAccess/Services/QuickAccessSwipeActionStore.h"
#include "Features/QuickAccess/Services/QuickAccessTrackpadSwipeModeStore.h"
#include "Features/QuickAccess/Services/ThumbnailGenerator.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Models/QuickAccessItem.h"
#include "Shared/Models/SpringMotion.h"
#include "support/FakeQuickAccess.h"
#include "support/RecordingLogger.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

// Fractions are cut and not rounded, so 5.9 s reads as 5. Hours appear only from 3600 s on: 3725 =
// 1 * 3600 + 2 * 60 + 5. Negative, infinite and undefined values give no label.
TEST(QuickAccessItem, DurationLabel) {
    const struct {
        std::optional<double> seconds;
        std::optional<QString> label;
    } cases[] = {{5.9, "00:05s"},
                 {65, "01:05s"},
                 {3600, "1:00:00s"},
                 {3725, "1:02:05s"},
                 {-1, std::nullopt},
                 {std::nan(""), std::nullopt},
                 {std::numeric_limits<double>::infinity(), std::nullopt},
                 {std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        QuickAccessItem item = QuickAccessItem::screenshot(QUrl::fromLocalFile("/tmp/a.png"), {});
        item.duration = c.seconds;
        // -99 marks the case without a duration in a failure message; -1 is already one of the
        // cases.
        EXPECT_EQ(item.formattedDuration(), c.label) << c.seconds.value_or(-99);
    }
}

// Equality does not look at the picture, so whoever replaces a thumbnail must also give it a new
// `thumbnailVersion`, or the two items count as equal and the change goes unseen.
TEST(QuickAccessItem, EqualityIgnoresFileImageAndKey) {
    const QuickAccessItem a =
        QuickAccessItem::screenshot(QUrl::fromLocalFile("/tmp/a.png"), QImage(4, 4, QImage::Format_ARGB32));
    QuickAccessItem b = a;
    b.url = QUrl::fromLocalFile("/tmp/b.png");
    b.thumbnail = QImage();
    b.cloudKey = "key";
    EXPECT_EQ(a, b);
    // Each change is made to a fresh copy, so every field has to break equality on its own.
    for (auto change : std::initializer_list<std::function<void(QuickAccessItem&)>>{
             [](QuickAccessItem& i) { i.thumbnailVersion = QUuid::createUuid(); },
             [](QuickAccessItem& i) { i.isPinned = true; },
             [](QuickAccessItem& i) { i.isWindowOpen = true; }}) {
        QuickAccessItem c = a;
        change(c);
        EXPECT_FALSE(a == c);
    }
    EXPECT_EQ(QuickAccessProcessingState::processing(0.5), QuickAccessProcessingState::processing(0.5));
    // Processing without a known progress is a state of its own, equal neither to a given progress
    // nor to idle.
    EXPECT_FALSE(QuickAccessProcessingState::processing(0.5) == QuickAccessProcessingState::processing());
    EXPECT_FALSE(QuickAccessProcessingState::processing() == QuickAccessProcessingState::idle());
}

// Of 10 s, 4 pass before the pause, so 6 remain. The second pause and the 100 s spent paused take
// nothing away, and the timer fires between 5.9 and 6.1 s after the resume.
TEST(QuickAccessCountdownTimer, PausesResumesAndRestarts) {
    FakeCountdownClock clock;
    int expired = 0;
    QuickAccessCountdownTimer timer(10, &clock, [&] { ++expired; });
    timer.pause(); // never started: nothing
    timer.resume();
    EXPECT_FALSE(timer.isWaiting());
    timer.start();
    clock.advance(4);
    timer.pause();
    timer.pause();
    EXPECT_DOUBLE_EQ(timer.remainingTime(), 6);
    clock.advance(100);
    EXPECT_EQ(expired, 0);
    timer.resume();
    clock.advance(5.9);
    EXPECT_EQ(expired, 0);
    clock.advance(0.2);
    EXPECT_EQ(expired, 1);

    // A restart replaces the pending wait; the old one never fires.
    timer.restart(3);
    clock.advance(2);
    // The first wait would end at 3 s and the new one ends at 5 s. Nothing may fire at 4 s, and
    // reaching 5 s exactly is enough to expire.
    timer.restart(3);
    clock.advance(2);
    EXPECT_EQ(expired, 1);
    clock.advance(1);
    EXPECT_EQ(expired, 2);
}

// The timers add different amounts to `expired`: 1, 10 or 100. The total therefore tells which of
// them fired.
TEST(QuickAccessCountdownTimer, EdgesOfTheRest) {
    FakeCountdownClock clock;
    int expired = 0;
    QuickAccessCountdownTimer timer(2, &clock, [&] { ++expired; });
    timer.start();
    clock.advance(0);
    timer.pause();
    // The clock moved past the rest while paused elsewhere: nothing is left.
    QuickAccessCountdownTimer late(1, &clock, [&] { ++expired; });
    late.start();
    clock.advance(0.5);
    late.pause();
    EXPECT_DOUBLE_EQ(late.remainingTime(), 0.5);

    QuickAccessCountdownTimer zero(0, &clock, [&] { expired += 10; });
    zero.start();
    EXPECT_EQ(expired, 0); // not during start()
    clock.advance(0);
    EXPECT_EQ(expired, 10);
    // An expired timer can still be paused and resumed, and the callback then runs a second time,
    // within `resume()` itself and without the clock moving.
    zero.pause(); // after expiry: paused with nothing left, resume fires at once
    zero.resume();
    EXPECT_EQ(expired, 20);

    // Cancelling is final: a later `start()` does not bring the timer back, so the total stays at
    // 20.
    timer.cancel();
    timer.start();
    clock.advance(10);
    EXPECT_EQ(expired, 20);
    {
        // The timer is destroyed while its wait is pending. The callback must not run afterwards,
        // although the clock moves past its end.
        QuickAccessCountdownTimer released(1, &clock, [&] { expired += 100; });
        released.start();
    }
    clock.advance(10);
    EXPECT_EQ(expired, 20);
}

// The frame's own offset counts. At the bottom right x is 100 + 1000 - 204 - 20 = 876 and y is 30
// + 700 - 616 - 20 = 94. Off screen, the panel lies 50 points beyond the nearer side at the same
// height.
TEST(QuickAccessPosition, CornersOfTheVisibleFrame) {
    const QRectF vf(100, 30, 1000, 700);
    const QSizeF size(204, 616);
    using P = QuickAccessPosition;
    EXPECT_EQ(QuickAccessPositions::calculateOrigin(P::bottomRight, size, vf, 20), QPointF(876, 94));
    EXPECT_EQ(QuickAccessPositions::calculateOrigin(P::topLeft, size, vf, 20), QPointF(120, 50));
    EXPECT_EQ(QuickAccessPositions::offscreenOrigin(P::bottomRight, size, vf, 20), QPointF(1150, 94));
    EXPECT_EQ(QuickAccessPositions::offscreenOrigin(P::topLeft, size, vf, 20), QPointF(100 - 204 - 50, 50));
    EXPECT_EQ(fromRaw<P>(QStringLiteral("middle")), std::nullopt);

    using T = QuickAccessCardTransition::Kind;
    // With reduce motion on, the fade wins over the chosen style. Otherwise a slide comes from the
    // side on which the panel sits.
    EXPECT_EQ(QuickAccessCardTransition::forStyle(QuickAccessAnimationStyle::scale, P::topLeft, true).kind,
              T::fade);
    EXPECT_EQ(QuickAccessCardTransition::forStyle(QuickAccessAnimationStyle::scale, P::topLeft, false)
                  .insertionScale,
              0.9);
    EXPECT_EQ(
        QuickAccessCardTransition::forStyle(QuickAccessAnimationStyle::slide, P::bottomLeft, false).kind,
        T::slideFromLeading);
    EXPECT_EQ(QuickAccessCardTransition::forStyle(QuickAccessAnimationStyle::slide, P::topRight, false).kind,
              T::slideFromTrailing);
}

// The longest side is brought down to the limit: 4000 x 1000 is scaled by 0.05 to 200 x 50. The
// truncating variant cuts the other side, so 333 * 0.2 = 66.6 becomes 66.
TEST(ThumbnailGenerator, ScalesDownNeverUp) {
    EXPECT_EQ(ThumbnailGenerator::scaleImage(QImage(4000, 1000, QImage::Format_RGB32), 200).size(),
              QSize(200, 50));
    EXPECT_EQ(ThumbnailGenerator::scaleImage(QImage(120, 80, QImage::Format_RGB32), 200).size(),
              QSize(120, 80));
    EXPECT_EQ(ThumbnailGenerator::truncatingScaleImage(QImage(1000, 333, QImage::Format_RGB32), 200).size(),
              QSize(200, 66));
    // The extension is matched without regard to case. A GIF does not count as video by its name.
    EXPECT_TRUE(ThumbnailGenerator::isVideoFile(QUrl::fromLocalFile("/x/A.MOV")));
    EXPECT_FALSE(ThumbnailGenerator::isVideoFile(QUrl::fromLocalFile("/x/a.gif")));
    const QImage placeholder = ThumbnailGenerator::placeholderThumbnail(200);
    EXPECT_EQ(placeholder.size(), QSize(200, 200));
    EXPECT_GT(qAlpha(placeholder.pixel(100, 100)), qAlpha(placeholder.pixel(20, 100))); // the disc
    EXPECT_EQ(qAlpha(placeholder.pixel(0, 0)), 0);                                      // rounded corner
}

TEST(ThumbnailGenerator, FindsAFileWrittenDuringItsRetries) {
    QTemporaryDir dir;
    const QString path = dir.filePath("late.png");
    QImage image(800, 400, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Written, whole and at once, after the first attempt has missed it: the retries find it
    // however late a loaded machine runs them.
    RecordingLogger logger;
    QTimer written;
    // The timer runs inside the event loop that `waitFor` keeps going, so the file can appear
    // between two attempts.
    QObject::connect(&written, &QTimer::timeout, [&] {
        if (logger.entries(QStringLiteral("File not found on attempt 1: late.png")).empty())
            return;
        written.stop();
        image.save(path + QStringLiteral(".part"), "PNG");
        // The rename makes the finished file appear in one step. Saved under its final name
        // directly, it could be read half written.
        QFile::rename(path + QStringLiteral(".part"), path);
    });
    written.start(2);
    const ThumbnailResult result =
        QCoro::waitFor(ThumbnailGenerator::generate(QUrl::fromLocalFile(path), 200));
    ASSERT_TRUE(result.thumbnail);
    EXPECT_EQ(result.thumbnail->size(), QSize(200, 100));
    // A file that never appears must end in an empty result and not in an endless wait.
    EXPECT_FALSE(
        QCoro::waitFor(ThumbnailGenerator::generate(QUrl::fromLocalFile(dir.filePath("none.png")), 200))
            .thumbnail);
}

TEST(QuickAccessSwipeStores, LoadAndStore) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.json"));
    using D = QuickAccessSwipeDirection;
    {
        QuickAccessSwipeActionStore fresh(defaults);
        EXPECT_EQ(fresh.action(D::left), QuickAccessActionKind::dismiss);
        fresh.resetToDefaults(); // nothing changes, nothing written
        EXPECT_TRUE(defaults.storedKeys().isEmpty());
        // Choosing no action is stored as "none", because a missing key would load as the default,
        // which for left is dismiss.
        fresh.setAction(D::left, std::nullopt);
        EXPECT_EQ(defaults.string(QuickAccessSwipeActionStore::leftKey), "none");
    }
    // Stored names are matched with their case, so "Dismiss" is not the dismiss action.
    defaults.set(QuickAccessSwipeActionStore::rightKey, "Dismiss");
    QuickAccessSwipeActionStore reloaded(defaults);
    EXPECT_EQ(reloaded.action(D::left), std::nullopt);
    EXPECT_EQ(reloaded.action(D::right), std::nullopt);

    for (const auto& [stored, mode] : std::vector<std::pair<QVariant, QuickAccessTrackpadSwipeMode>>{
             {QVariant(), QuickAccessTrackpadSwipeMode::inverted},
             {"natural", QuickAccessTrackpadSwipeMode::natural},
             {"Natural", QuickAccessTrackpadSwipeMode::inverted},
             {"", QuickAccessTrackpadSwipeMode::inverted}}) {
        // A null variant stands for a key that holds nothing. That and the misspelt "Natural" both
        // lead to the inverted mode.
        defaults.set(QuickAccessTrackpadSwipeModeStore::modeKey, stored);
        EXPECT_EQ(QuickAccessTrackpadSwipeModeStore(defaults).mode(), mode)
            << stored.toString().toStdString();
    }
    EXPECT_EQ(QuickAccessSwipe::translationMultiplier(QuickAccessTrackpadSwipeMode::natural), -1);
}

// The application-wide switch governs every sound tested here. Appear and copy also need the quick
// access switch, while failure and OCR success ignore it. Reduced feedback silences copy even with
// both switches on.
TEST(QuickAccessSound, WhoPlaysUnderWhichSwitches) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.json"));
    using S = QuickAccessSound;
    // The defaults are read again at each call, so every change below takes effect at once.
    auto plays = [&](S s, bool reduce = false) { return QuickAccessSounds::shouldPlay(s, reduce, defaults); };
    defaults.set("quickAccess.playSounds", true);
    EXPECT_FALSE(plays(S::failure)); // the application-wide switch is missing
    defaults.set("playSounds", "true");
    EXPECT_FALSE(plays(S::failure)); // a text is not a switch
    defaults.set("playSounds", true);
    defaults.set("quickAccess.playSounds", false);
    EXPECT_TRUE(plays(S::failure));
    EXPECT_TRUE(plays(S::ocrSuccess));
    EXPECT_FALSE(plays(S::appear));
    EXPECT_FALSE(plays(S::copy));
    defaults.set("quickAccess.playSounds", true);
    EXPECT_TRUE(plays(S::copy));
    EXPECT_FALSE(plays(S::copy, true));
}

TEST(QuickAccessAnimations, SpringOvershootsAndSettles) {
    namespace A = QuickAccessAnimations;
    EXPECT_EQ(SpringMotion::position(0, 0.25, 0.6), 0);
    EXPECT_EQ(SpringMotion::position(-0.1, 0.25, 0.6), 0);
    double peak = 0;
    // The first second is sampled every 5 ms for the highest point. The limits allow an overshoot
    // between 5 and 15 percent.
    for (double t = 0; t < 1; t += 0.005)
        peak = std::max(peak, SpringMotion::position(t, 0.25, 0.6));
    EXPECT_GT(peak, 1.05); // a bouncy reveal
    EXPECT_LT(peak, 1.15);
    // The expected value comes from the closed formula for critical damping, with w = 2π / 0.3. At
    // 0.2 s, w * t is about 4.19 and the position about 0.921.
    const double w = 2 * std::numbers::pi / 0.3; // critically damped: no overshoot
    EXPECT_NEAR(SpringMotion::position(0.2, 0.3, 1.0), 1 - std::exp(-w * 0.2) * (1 + w * 0.2), 1e-12);
    // Once settled, a spring stays within the tolerance.
    double settled = 0;
    // This looks for the first moment reported as settled, in steps of 1 ms. The loop below then
    // checks that the spring does not swing out of the tolerance again.
    while (!SpringMotion::settled(settled, 0.3, 0.7))
        settled += 0.001;
    EXPECT_GT(settled, 0.3);
    EXPECT_LT(settled, 1);
    for (double t = settled; t < settled + 1; t += 0.001)
        EXPECT_NEAR(SpringMotion::position(t, 0.3, 0.7), 1, 0.001) << t;
    // Halfway through, the cubic ease gives 1 - 0.5^3 = 0.875. Past the duration it stays at 1, so
    // a late frame cannot overshoot.
    EXPECT_DOUBLE_EQ(A::easeOut(0.075, 0.15), 0.875);
    EXPECT_EQ(A::easeOut(0.2, 0.15), 1);
}
