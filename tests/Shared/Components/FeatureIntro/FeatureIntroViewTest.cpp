/*
 * Tests the intro view on its own, with screens built in code and no manager or tracker. Keys,
 * arrow buttons, swipes and direct calls all move one current index, which must stay within the
 * screens. The push button on a page either moves on or runs the action and closes, and the texts
 * are looked up by key before they are drawn.
 */
#include "Shared/Components/FeatureIntro/FeatureIntroView.h"
#include "support/ViewRendering.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Makes a screen without any button. The title is a key in the text table and the description is
// not, so a page made from it shows one looked-up text and one passed through as it is.
FeatureIntroScreen screen(QString id) {
    FeatureIntroScreen s;
    s.id = std::move(id);
    s.title = QStringLiteral("whats-new.smart-capture.title");
    s.description = QStringLiteral("A description with no entry");
    return s;
}

// Finds a push button by its shown text on any page, since findChildren() also goes through pages
// that are not current. Returns null when no text matches.
QPushButton* button(FeatureIntroView& view, const QString& text) {
    for (auto* b : view.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

TEST(FeatureIntroView, PagesByArrowsKeysDotsAndSwipesWithinTheScreens) {
    FeatureIntroView view({screen("1"), screen("2"), screen("3")}, {});
    view.show();
    QApplication::setActiveWindow(&view);
    // The arrow keys are handled as shortcuts, which need an active window, so the test waits for
    // that before it sends a key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    EXPECT_EQ(view.currentIndex(), 0);
    view.showPrevious();
    EXPECT_EQ(view.currentIndex(), 0);
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.currentIndex(), 1);
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(view.currentIndex(), 0);
    view.showPage(2);
    view.showNext();
    EXPECT_EQ(view.currentIndex(), 2);
    // The arrows are named as the onboarding's are, for a screen reader.
    QAbstractButton *back = nullptr, *next = nullptr;
    // Searches by accessible name over the common button base class, so the arrows can be of any
    // button type.
    for (auto* b : view.findChildren<QAbstractButton*>()) {
        if (b->accessibleName() == "Back")
            back = b;
        if (b->accessibleName() == "Next")
            next = b;
    }
    ASSERT_TRUE(back && next);
    back->click();
    EXPECT_EQ(view.currentIndex(), 1);
    next->click();
    EXPECT_EQ(view.currentIndex(), 2);

    // Each row gives the distance, the starting page and the expected page. 20 is still too short
    // and 21 is enough. The last two rows swipe past an end and must stay where they are.
    const struct {
        double dx;
        int from;
        int to;
    } swipes[] = {{-20, 1, 1}, {20, 1, 1}, {-21, 1, 2}, {21, 1, 0}, {-40, 2, 2}, {40, 0, 0}};
    for (const auto& s : swipes) {
        // Setting the page first makes each row independent of the one before.
        view.showPage(s.from);
        view.finishSwipe(s.dx);
        EXPECT_EQ(view.currentIndex(), s.to) << s.dx << " from " << s.from;
    }
}

TEST(FeatureIntroView, TheButtonMovesOnOrRunsTheActionAndCloses) {
    int actions = 0;
    int closes = 0;
    // This screen has a next title and an action. The next title wins: the button moves on, and
    // the action is neither shown nor run.
    FeatureIntroScreen both = screen("both");
    both.nextActionTitle = QStringLiteral("Next");
    both.actionTitle = QStringLiteral("Act");
    both.action = [&] { ++actions; };
    FeatureIntroScreen act = screen("act");
    act.actionTitle = QStringLiteral("Act");
    act.action = [&] { ++actions; };
    FeatureIntroView view({both, act}, [&] { ++closes; });
    view.show();
    // The first screen shows only the button that moves on; its action never runs there.
    const QList<QPushButton*> buttons = view.findChildren<QPushButton*>();
    // Two screens give two push buttons, so no second button is built for the first screen. The
    // count also means that the view's other controls must not be QPushButtons.
    ASSERT_EQ(buttons.size(), 2);
    ASSERT_TRUE(button(view, "Next"));
    button(view, "Next")->click();
    EXPECT_EQ(view.currentIndex(), 1);
    EXPECT_EQ(actions, 0);
    button(view, "Act")->click();
    // One click on the last screen gives one action and one close.
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(closes, 1);
}

// A key with no entry comes back unchanged, so a missing text shows up as its key. The welcome
// text is looked up first and the version put in afterwards; without a version, 1.0 is used.
TEST(FeatureIntroView, TextsComeFromTheirTableAndTheWelcomeTakesTheVersion) {
    EXPECT_EQ(FeatureIntroView::text("whats-new.smart-capture.title"),
              QStringLiteral("Smart Element Capture"));
    EXPECT_EQ(FeatureIntroView::text("common.close"), QStringLiteral("Close"));
    EXPECT_EQ(FeatureIntroView::text("no.such-key"), QStringLiteral("no.such-key"));
    EXPECT_EQ(FeatureIntroView::welcomeDescription("whats-new.welcome.description", "2.4"),
              QStringLiteral("Version 2.4 is here. Take a quick look at what it brings."));
    EXPECT_EQ(FeatureIntroView::welcomeDescription("whats-new.welcome.description", ""),
              QStringLiteral("Version 1.0 is here. Take a quick look at what it brings."));
    // An empty campaign pages nowhere.
    FeatureIntroView empty({}, {});
    empty.showNext();
    EXPECT_EQ(empty.currentIndex(), 0);
}

TEST(FeatureIntroView, RendersACampaignScreenInLightAndDark) {
    FeatureIntroScreen s = screen("smart");
    s.systemImage = QStringLiteral("cursorarrow.rays");
    s.description = QStringLiteral("whats-new.smart-capture.description");
    s.actionTitle = QStringLiteral("whats-new.smart-capture.action");
    for (const bool dark : {false, true}) {
        // The palette is set before the view is built, so the view starts with the right colours.
        QApplication::setPalette(dark ? ViewRendering::darkTestPalette() : ViewRendering::lightTestPalette());
        FeatureIntroView view({s, screen("2")}, {});
        const QImage image = ViewRendering::grab(view);
        ViewRendering::saveArtifact(image, dark ? "feature-intro-dark" : "feature-intro-light");
        EXPECT_EQ(image.size(), QSize(320, 420));
        const QColor card = dark ? QColor(40, 40, 42) : QColor(239, 239, 239);
        // Samples the card near its top, halfway across the 320 wide view.
        EXPECT_TRUE(ViewRendering::near(image.pixelColor(160, 30), card))
            << image.pixelColor(160, 30).name().toStdString();
        // The title's ink sits in the page.
        const QRect ink = ViewRendering::inkBounds(image.copy(0, 60, 320, 300), card);
        EXPECT_GT(ink.height(), 150);
    }
    // The palette belongs to the whole application, so it is put back for the tests that run
    // later.
    QApplication::setPalette(QPalette());
}

} // namespace
