/*
 * Checks a toast's measured size, its frame on a display, its lifetime, its painting and its line
 * breaking. Sizes, frames and lines come from static functions, so those tests put nothing on
 * screen. The lifetime tests show real toasts and let the event loop run through QTest waits,
 * because a toast ends there and not inside a call. The painting test drives the view by itself,
 * without a manager.
 */
#include "Services/Diagnostics/AppToastManager.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(AppToast, MeasuredSizesKeepTheirBounds) {
    const QSizeF word = AppToastManager::measuredToastSize("OK", 560, AppToastVariant::compact);
    EXPECT_GE(word.width(), 64);
    EXPECT_GE(word.height(), 30);
    const QSizeF regular = AppToastManager::measuredToastSize("OK", 560, AppToastVariant::regular);
    EXPECT_GE(regular.width(), 90);
    EXPECT_GE(regular.height(), 40);
    const QString longText = QString("Recording saved to a folder with a very long name ").repeated(8);
    // Eight copies of the sentence are far wider than 560, so the width must stop at that limit
    // and still use most of it.
    const QSizeF wide = AppToastManager::measuredToastSize(longText, 560, AppToastVariant::regular);
    EXPECT_LE(wide.width(), 560);
    EXPECT_GT(wide.width(), 480);
    EXPECT_GT(wide.height(), 60); // grows in height instead
    // Narrow screens: visible width - 32.
    const auto narrow = AppToastManager::frameForToast(longText, AppToastPosition::bottomCenter,
                                                       AppToastVariant::regular, QRect(0, 0, 400, 300));
    // 400 - 32 = 368 now caps the width instead of 560. The lower bound catches a toast that
    // shrinks much further than the screen demands.
    EXPECT_LE(narrow->width(), 368);
    EXPECT_GT(narrow->width(), 300);
}

TEST(AppToast, FrameSitsCentred36PointsFromTheEdgeOfTheVisibleFrame) {
    const QRect visible(1920, 0, 1280, 1000); // a second display to the right
    const auto bottom = AppToastManager::frameForToast("Copied", AppToastPosition::bottomCenter,
                                                       AppToastVariant::compact, visible);
    ASSERT_TRUE(bottom);
    // The display's own x origin counts: 1920 + 1280 / 2 = 2560. A centre taken from the width
    // alone would be 640, on the first display.
    EXPECT_DOUBLE_EQ(bottom->center().x(), 1920 + 640);
    // The gap is measured from y + height = 1000, giving 964. QRect::bottom() would say 999 for
    // the same area, since integer rectangles end at their last pixel.
    EXPECT_DOUBLE_EQ(bottom->bottom(), 1000 - 36);
    const auto top = AppToastManager::frameForToast("Copied", AppToastPosition::topCenter,
                                                    AppToastVariant::compact, visible);
    EXPECT_DOUBLE_EQ(top->top(), 36);
    EXPECT_FALSE(
        AppToastManager::frameForToast("x", AppToastPosition::topCenter, AppToastVariant::compact, QRect()));
}

TEST(AppToast, OneToastAtATimeAndStaleHandlesChangeNothing) {
    AppToastManager toasts;
    // A message of nothing but white space yields no handle, even as the very first toast.
    EXPECT_FALSE(toasts.show("   \n", AppToastStyle::info, AppToastPosition::bottomCenter, 2.0,
                             AppToastVariant::compact, AppToastIconMode::symbol));
    const auto first = toasts.show("Working", AppToastStyle::info, AppToastPosition::bottomCenter,
                                   std::nullopt, AppToastVariant::compact, AppToastIconMode::spinner);
    ASSERT_TRUE(first);
    // Kept to compare with the panel after the second show().
    QWidget* panel = toasts.panel();
    const auto second = toasts.show("  Saved\n", AppToastStyle::success, AppToastPosition::bottomCenter, 4.0,
                                    AppToastVariant::compact, AppToastIconMode::symbol);
    ASSERT_TRUE(second);
    EXPECT_EQ(toasts.panel(), panel); // one panel, reused
    // The first handle is stale once the second toast is up. Neither this update, which asks for
    // one second, nor the dismissal after it may reach the current toast.
    toasts.update(*first, "Changed", AppToastStyle::error, std::nullopt, 1.0, AppToastVariant::regular,
                  AppToastIconMode::symbol);
    toasts.dismiss(*first);
    // Lets late effects of the two stale calls arrive. The second toast was given 4 seconds, so it
    // cannot have run out by itself yet.
    QTest::qWait(250);
    EXPECT_TRUE(toasts.isShowing());
    EXPECT_EQ(toasts.activePresentationId(), second->id);
    // A blank message leaves the current toast alone.
    EXPECT_FALSE(toasts.show(" ", AppToastStyle::info, AppToastPosition::bottomCenter, 0.1,
                             AppToastVariant::compact, AppToastIconMode::symbol));
    toasts.dismiss(*second);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toasts.isShowing(); }, 5000));
}

TEST(AppToast, ShortDurationsLastAtLeast800Milliseconds) {
    AppToastManager toasts;
    QElapsedTimer shown;
    // Started before show(), so the measured span cannot come out shorter than the toast's life.
    shown.start();
    ASSERT_TRUE(toasts.show("Hi", AppToastStyle::info, AppToastPosition::bottomCenter, 0.3,
                            AppToastVariant::compact, AppToastIconMode::symbol));
    // Timed from the test's side, so a late turn of the loop only makes the toast look longer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toasts.isShowing(); }, 10000));
    // The requested 0.3 seconds would end after 300 ms; the floor of 800 ms wins.
    EXPECT_GE(shown.elapsed(), 800);
}

TEST(AppToast, RendersIconAndMessageOnACapsule) {
    AppToastView view;
    view.resize(220, 40);
    view.setPresentation(
        {"Screenshot copied", AppToastStyle::success, AppToastVariant::regular, AppToastIconMode::symbol},
        false);
    const QImage image = view.grab().toImage();
    // The picture is saved only when the variable is set; the checks below do not depend on it.
    if (const char* out = std::getenv("ZR_ARTIFACTS"))
        image.save(QString::fromLocal8Bit(out) + "/toast.png");
    // The icon's centre carries the success gradient; the text area holds dark glyph pixels.
    const QColor icon = image.pixelColor(16 + 11, 20 - 6);
    EXPECT_GT(icon.green(), icon.red());
    // Counts dark pixels in a 140 by 20 area, 2800 in all. Asking for more than 40 shows that text
    // was drawn without tying the test to one font.
    int dark = 0;
    for (int x = 60; x < 200; ++x)
        for (int y = 10; y < 30; ++y)
            if (image.pixelColor(x, y).lightness() < 100)
                ++dark;
    EXPECT_GT(dark, 40);
}

TEST(AppToast, ShowsAtMostTheLineLimitAndElidesTheRest) {
    const QString sentence = "Die Aufnahme wurde gespeichert und in die Zwischenablage kopiert";
    EXPECT_EQ(AppToastView::messageLines(sentence, 900, AppToastVariant::regular), QStringList{sentence});

    QString longText;
    for (int i = 0; i < 12; ++i)
        longText += sentence + " ";
    for (AppToastVariant variant : {AppToastVariant::regular, AppToastVariant::compact}) {
        const AppToastMetrics m = AppToastMetrics::of(variant);
        const QStringList lines = AppToastView::messageLines(longText, 300, variant);
        // Stops the test on a wrong count, since last() and first() must not be called on an empty
        // list.
        ASSERT_EQ(lines.size(), m.lineLimit);
        EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
        // Only the end is elided: the first line is still an unchanged beginning of the text.
        EXPECT_TRUE(longText.startsWith(lines.first()));
    }
}

} // namespace
