#include "Features/QuickAccess/Components/QuickAccessPanelController.h"
#include "Features/QuickAccess/Components/QuickAccessPanel.h"
#include "QuickAccessFixture.h"
#include "support/RecordingLogger.h"
#include "support/WaitUntil.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList forcedCloseReasons(const RecordingLogger& log) {
    QStringList reasons;
    for (const auto& e : log.entries(QStringLiteral("Quick access panel force-closed")))
        reasons << e.context->value(QStringLiteral("reason"));
    return reasons;
}

} // namespace

TEST(QuickAccessPanel, InteractiveContentHeight) {
    struct Case {
        int cards;
        double scale, panelHeight, expected;
    };
    const Case cases[] = {
        {0, 1, 616, 0},
        {-1, 1, 616, 0},
        {1, 1, 616, 136},                  // 112 + 2 × 12
        {1, 0.05, 616, 0.1 * 112 + 24},    // the scale counts as at least 0.1
        {3, 1, 616, 3 * 112 + 2 * 8 + 24}, // 8 between cards
        {5, 1, 300, 300},                  // never past the panel
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(QuickAccessPanel::interactiveContentHeight(c.cards, c.scale, c.panelHeight),
                         c.expected)
            << c.cards << " cards at " << c.scale;
}

// A new panel or a hide during the slide in closes the panel on screen at once, each saying why;
// the completion of a transition it cut short leaves the next panel alone.
TEST(QuickAccessPanelController, ForcedClosesAreLoggedAndLateCompletionsChangeNothing) {
    RecordingLogger log;
    QuickAccessPanelController controller;
    controller.show(std::make_unique<QWidget>(), QSizeF(204, 616), 1, 1);
    QuickAccessPanel* first = controller.panel();
    ASSERT_TRUE(first);
    controller.hide(); // still sliding in
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(forcedCloseReasons(log), QStringList{"hide interrupted enter transition"});

    controller.show(std::make_unique<QWidget>(), QSizeF(204, 616), 1, 1);
    ASSERT_TRUE(waitUntil([&] { return controller.panel() && controller.panel()->pos() != QPoint(); }));
    QTest::qWait(1000); // the slide in has ended
    controller.hide();  // slides out
    EXPECT_TRUE(controller.isDismissing());
    controller.show(std::make_unique<QWidget>(), QSizeF(204, 616), 2, 1);
    QuickAccessPanel* replacement = controller.panel();
    EXPECT_EQ(forcedCloseReasons(log), (QStringList{"hide interrupted enter transition",
                                                    "show superseded existing panel or transition"}));
    QTest::qWait(1200); // past the end of the slide out and its fallback
    EXPECT_EQ(controller.panel(), replacement);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_FALSE(controller.isDismissing());
}
