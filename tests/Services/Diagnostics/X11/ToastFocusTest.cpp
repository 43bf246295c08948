#include "Services/Diagnostics/AppToastManager.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString activeWindowId() {
    QProcess p;
    p.start("xdotool", {"getactivewindow"});
    p.waitForFinished(3000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(ToastOnX11, AppearsAboveWithoutTakingFocus) {
    QLineEdit editor;
    editor.setWindowTitle("focused editor");
    editor.resize(300, 40);
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor, 5000));
    editor.setFocus();
    const QString before = activeWindowId();

    AppToastManager toasts;
    ASSERT_TRUE(toasts.show("Screenshot copied", AppToastStyle::success, AppToastPosition::bottomCenter, 3.0,
                            AppToastVariant::compact, AppToastIconMode::symbol));
    QTest::qWait(400);
    ASSERT_TRUE(toasts.panel()->isVisible());
    EXPECT_EQ(activeWindowId(), before);
    EXPECT_TRUE(editor.isActiveWindow());
    EXPECT_TRUE(editor.hasFocus());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = toasts.panel()->geometry();
    EXPECT_NEAR(frame.center().x(), available.center().x(), 2);
    EXPECT_NEAR(frame.bottom(), available.bottom() - 36, 2);
    // Typing still reaches the editor.
    QTest::keyClicks(&editor, "abc");
    EXPECT_EQ(editor.text(), "abc");
}

} // namespace
