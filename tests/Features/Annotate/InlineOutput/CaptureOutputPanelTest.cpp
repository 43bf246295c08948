/*
 * Checks the floating result panel from its placement arithmetic up to its window, chrome, buttons
 * and clipboard copy. Placement and screen choice are tested as plain functions on y-up
 * rectangles. The presenter tests then run real panels on the fixture's single fake screen and
 * follow one panel through showing, replacement, level changes and closing. The last tests build
 * the chrome and buttons directly, and copy without any panel.
 */
#include "InlineOutputFixture.h"

#include "Features/Annotate/InlineOutput/CaptureOutputButton.h"
#include "Features/Annotate/InlineOutput/CaptureOutputClipboard.h"
#include "Features/Annotate/InlineOutput/CaptureOutputPanelChrome.h"
#include "Features/Annotate/InlineOutput/CaptureOutputPanelPlacement.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "support/EnglishTexts.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QTest>

// The expected literals below, such as the Close tooltip, are English, so the outcome must not
// depend on the machine's language.
ZR_TESTS_IN_ENGLISH();

namespace {

// The expected frames keep 8 points from each side, which leaves x from 8 to 1432 and y from 8 to
// 867.
const QRectF kVisible(0, 0, 1440, 875); // y-up, below a 25 point bar

// All rectangles are y-up: the origin is the lower left corner and y + height is the top edge.
struct PlacementCase {
    const char* name;
    QSizeF size;
    QRectF beside;
    QRectF expected;
};

} // namespace

// The stand-in for one panel of the in-place overlay.
class InlineAreaAnnotatePanel : public QObject {
    Q_OBJECT
};

TEST(CaptureOutputPanelPlacement, FollowsRightLeftBelowThenClampsIntoTheVisibleFrame) {
    // The panel's top lines up with the rectangle's top, 8 points to its side. First case: x = 100
    // + 300 + 8 = 408 and y = 400 + 200 - 380 = 220. Second: the right side would end at 1788,
    // past 1432, so x = 1200 - 8 - 380 = 812. Third: neither side fits, so y = 500 - 8 - 380 =
    // 112. Fifth: the top at 875 is pulled down to 867, so y = 487.
    const PlacementCase cases[] = {
        {"room to the right", {380, 380}, {100, 400, 300, 200}, {408, 220, 380, 380}},
        {"near the right edge: left", {380, 380}, {1200, 400, 200, 200}, {812, 220, 380, 380}},
        {"as wide as the screen: below, clamped", {380, 380}, {0, 500, 1440, 300}, {8, 112, 380, 380}},
        {"full screen: top-right corner", {380, 380}, {0, 0, 1440, 900}, {1052, 487, 380, 380}},
        {"top edge clamped into the area", {380, 380}, {100, 700, 100, 175}, {208, 487, 380, 380}},
        {"larger than the area", {2000, 1000}, {100, 400, 300, 200}, {8, 8, 1424, 859}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureOutputPanelPlacement::frame(c.size, c.beside, kVisible), c.expected) << c.name;
}

TEST(CaptureOutputPanelPresenter, ScreenHoldsTheCentreElseTheLargestOverlapElseTheMainScreen) {
    const CaptureOutputScreen left{{0, 0, 1000, 800}, {0, 0, 1000, 780}};
    const CaptureOutputScreen right{{1000, 0, 1000, 800}, {1000, 0, 1000, 780}};
    // Differs from both other screens, so a result shows which fallback was taken.
    const CaptureOutputScreen main{{0, 0, 10, 10}, {0, 0, 10, 10}};
    const QList<CaptureOutputScreen> both{left, right};
    using P = CaptureOutputPanelPresenter;
    // A centre on the shared edge belongs to the screen whose left edge it is.
    EXPECT_EQ(P::screen({900, 100, 200, 100}, both, main), right);
    EXPECT_EQ(P::screen({100, 100, 200, 100}, both, main), left);
    // Centre below both: the larger overlap; a tie goes to the first screen.
    EXPECT_EQ(P::screen({1500, -900, 400, 1000}, both, main), right);
    // The rectangle spans x 800 to 1200 and reaches y 100, so it covers 200 x 100 points of each
    // screen.
    EXPECT_EQ(P::screen({800, -900, 400, 1000}, both, main), left);
    // No overlap anywhere: the first screen; no screens: the main one.
    EXPECT_EQ(P::screen({5000, 5000, 10, 10}, both, main), left);
    EXPECT_EQ(P::screen({5000, 5000, 10, 10}, {}, main), main);
}

class PresenterTest : public ::testing::Test {
protected:
    CaptureOutputPanelPresenter presenter{testPresenterDependencies()};

    // The returned pointer is borrowed from the presenter. The next present() or a dismissal
    // closes that panel, so a test that looks at it later has to hold it in a QPointer.
    CaptureOutputPanel* present(const QString& title) {
        presenter.present(new CaptureOutputPanelChrome(title, ColorScheme::light), {380, 380},
                          {100, 400, 300, 200});
        return presenter.panel();
    }
};

TEST_F(PresenterTest, ShowsOnePanelAtATimeBesideTheRectangleInRootCoordinates) {
    QPointer<CaptureOutputPanel> first = present(QStringLiteral("First"));
    ASSERT_TRUE(first);
    // y-up (408, 220) with 380 high on a 900 high primary: root top 900 - 600 = 300.
    EXPECT_EQ(first->geometry(), QRect(408, 300, 380, 380));
    EXPECT_EQ(first->level(), CaptureOutputPanel::panelLevel);
    CaptureOutputPanel* second = present(QStringLiteral("Second"));
    EXPECT_NE(second, first.data());
    EXPECT_TRUE(!first || !first->isVisible());
    // Deletion may come later than closing, so the first panel is allowed to linger hidden for a
    // moment but has to be gone in the end.
    EXPECT_TRUE(waitUntil([&] { return !first; }));
    EXPECT_EQ(presenter.panel(), second);
    presenter.dismiss();
    EXPECT_EQ(presenter.panel(), nullptr);
    // Dismissing also ends the watch for closing overlay windows, not just the panel.
    EXPECT_FALSE(presenter.isObservingOverlay());
}

TEST_F(PresenterTest, OversizedContentKeepsItsSizeInsideASmallerWindow) {
    auto* chrome = new CaptureOutputPanelChrome(QStringLiteral("Big"), ColorScheme::light);
    presenter.present(chrome, {2000, 1000}, {100, 400, 300, 200});
    // The window is cut to the visible frame less 8 points on each side, 1440 - 16 by 875 - 16,
    // while the content below keeps the size it asked for.
    EXPECT_EQ(presenter.panel()->size(), QSize(1424, 859));
    EXPECT_EQ(chrome->size(), QSize(2000, 1000));
}

// The sender decides: a notification from a plain QObject changes nothing, one from an
// InlineAreaAnnotatePanel lowers the panel and ends the observation. The level is read right after
// each post, so the handler has to run before post() returns.
TEST_F(PresenterTest, TheFirstClosingOverlayPanelDropsThePanelToTheFloatingLevel) {
    CaptureOutputPanel* panel = present(QStringLiteral("Panel"));
    QObject unrelated;
    NotificationCenter::defaultCenter().post(CaptureOutputPanelPresenter::windowWillCloseNotification,
                                             &unrelated);
    EXPECT_EQ(panel->level(), CaptureOutputPanel::panelLevel);
    InlineAreaAnnotatePanel overlayOne, overlayTwo;
    NotificationCenter::defaultCenter().post(CaptureOutputPanelPresenter::windowWillCloseNotification,
                                             &overlayOne);
    EXPECT_EQ(panel->level(), CaptureOutputPanel::floatingLevel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(presenter.isObservingOverlay());
    // A later panel starts above the overlay again until an overlay closes.
    CaptureOutputPanel* next = present(QStringLiteral("Next"));
    EXPECT_EQ(next->level(), CaptureOutputPanel::panelLevel);
    EXPECT_TRUE(presenter.isObservingOverlay());
    NotificationCenter::defaultCenter().post(CaptureOutputPanelPresenter::windowWillCloseNotification,
                                             &overlayTwo);
    EXPECT_EQ(next->level(), CaptureOutputPanel::floatingLevel);
}

TEST_F(PresenterTest, EscapeCommandWAndTheCloseButtonCloseThePanelOtherModifiersDoNot) {
    struct Case {
        const char* name;
        std::function<void(CaptureOutputPanel*)> act;
        bool closes;
    };
    const Case cases[] = {
        {"Escape", [](CaptureOutputPanel* p) { QTest::keyClick(p, Qt::Key_Escape); }, true},
        {"Ctrl+W", [](CaptureOutputPanel* p) { QTest::keyClick(p, Qt::Key_W, Qt::ControlModifier); }, true},
        {"Ctrl+Shift+W",
         [](CaptureOutputPanel* p) {
             // The extra Shift has to defeat the shortcut, so the modifiers must match exactly
             // rather than merely include Ctrl.
             QTest::keyClick(p, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
         },
         false},
        {"close button",
         [](CaptureOutputPanel* p) {
             // The cast holds because present() in this fixture hands over a
             // CaptureOutputPanelChrome as the content.
             static_cast<CaptureOutputPanelChrome*>(p->content())->closeButton()->click();
         },
         true},
    };
    for (const auto& c : cases) {
        // Each case gets its own panel, since most of them close it. The one left open by
        // Ctrl+Shift+W is replaced by the next present().
        CaptureOutputPanel* panel = present(QString::fromLatin1(c.name));
        c.act(panel);
        EXPECT_EQ(presenter.panel() == nullptr, c.closes) << c.name;
    }
}

TEST(CaptureOutputChrome, CloseButtonHasItsTooltipAndTheTitleIsShown) {
    CaptureOutputPanelChrome chrome(QStringLiteral("Image to Text"), ColorScheme::dark);
    EXPECT_EQ(chrome.title(), QStringLiteral("Image to Text"));
    EXPECT_EQ(chrome.closeButton()->toolTip(), QStringLiteral("Close"));
    EXPECT_EQ(chrome.closeButton()->size(), QSize(24, 24));
}

TEST(CaptureOutputClipboard, CopiesEvenAnEmptyTextAsPlainTextAndConfirms) {
    // Without this earlier text, a copy that skipped empty input could go unnoticed.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    CaptureOutputClipboard::copy(QString());
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // Tells an empty text from an emptied clipboard: the text format has to be there even though
    // its content is empty.
    EXPECT_TRUE(data->hasText());
    EXPECT_EQ(data->text(), QString());
    EXPECT_TRUE(AppToastManager::shared().isShowing());
}

TEST(CaptureOutputButton, PrimaryIsBrandBlueAndSecondaryIsClearUntilHovered) {
    CaptureOutputButton primary(QStringLiteral("Copy Text"), true, ColorScheme::light);
    CaptureOutputButton plain(QStringLiteral("Select All Text"), false, ColorScheme::light);
    EXPECT_EQ(primary.fillColor(), QColor(51, 112, 255));
    EXPECT_EQ(primary.textColor(), QColor(Qt::white));
    EXPECT_EQ(plain.fillColor().alpha(), 0);
    EXPECT_EQ(primary.sizeHint().height(), 28);
    // The longer label has to give the wider button. Comparing the two avoids a fixed width, which
    // would depend on the font.
    EXPECT_GT(plain.sizeHint().width(), primary.sizeHint().width());
}

#include "CaptureOutputPanelTest.moc"
