#include "Features/Onboarding/ZelkOnboardingPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Showing the panel again must not add another listener: one screen change, one report.
TEST(ZelkOnboardingPanel, ReportsAScreenChangeOnceHoweverOftenItIsShown) {
    ZelkOnboardingPanel panel;
    int reports = 0;
    panel.onScreenChanged = [&] { ++reports; };
    for (int i = 0; i < 3; ++i) {
        panel.show();
        panel.hide();
    }
    panel.show();
    ASSERT_TRUE(panel.windowHandle());
    Q_EMIT panel.windowHandle()->screenChanged(QGuiApplication::primaryScreen());
    EXPECT_EQ(reports, 1);
}

} // namespace
