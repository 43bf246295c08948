#include "Services/Diagnostics/AppToastManager.h"
#include "support/TestWindowProcess.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

QString xdotool(const QStringList& args) {
    QProcess p;
    p.start("xdotool", args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The toast is on the screen and its fade in is over.
bool shownAndFadedIn(const QWidget* panel) {
    return panel && panel->windowHandle() && panel->windowHandle()->isExposed() &&
           panel->windowOpacity() == 1.0;
}

// Keys typed through XTest go to the focused window of another client, also while a toast shows.
TEST(ToastOnX11, AppearsAboveWhileAnotherApplicationKeepsEveryKey) {
    TestWindowProcess::Options options;
    options.windowClass = "ZrTypingTarget";
    options.title = "typing target";
    options.geometry = QRect(200, 200, 400, 200);
    options.echoKeys = true;
    TestWindowProcess other(options);
    ASSERT_TRUE(other.waitUntilShown());
    const QString id = QString::number(other.windowID());
    xdotool({"windowactivate", "--sync", id});
    xdotool({"windowfocus", "--sync", id});
    ASSERT_EQ(xdotool({"getactivewindow"}), id);

    AppToastManager toasts;
    ASSERT_TRUE(toasts.show("Screenshot copied", AppToastStyle::success, AppToastPosition::bottomCenter, 5.0,
                            AppToastVariant::compact, AppToastIconMode::symbol));
    // Mapped and faded in: by then the keyboard would have gone to it, were it to take it.
    ASSERT_TRUE(waitUntil([&] { return shownAndFadedIn(toasts.panel()); }));
    EXPECT_EQ(xdotool({"getactivewindow"}), id);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = toasts.panel()->geometry();
    EXPECT_NEAR(frame.center().x(), available.center().x(), 2);
    EXPECT_NEAR(frame.bottom(), available.bottom() - 36, 2);

    // Typed while the toast is up: the toast process's event loop keeps running meanwhile.
    const QString text = "typed while a toast shows";
    QProcess typing;
    typing.start("xdotool", {"type", "--delay", "20", text});
    ASSERT_TRUE(waitUntil([&] { return typing.state() == QProcess::NotRunning; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return other.typed() == text; }, 5000))
        << "received: " << other.typed().toStdString();
    EXPECT_TRUE(toasts.panel()->isVisible()) << "the keys were typed while the toast showed";
    EXPECT_EQ(xdotool({"getactivewindow"}), id);
}

// Without a compositor the toast is drawn opaque: its rounded corners show what lies beneath (a
// white window of ours here), not black, and its middle shows the capsule.
TEST(ToastOnX11, WithoutACompositorItsCornersShowWhatLiesBeneath) {
    QWidget beneath;
    beneath.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    beneath.setStyleSheet(QStringLiteral("background: white"));
    beneath.setAutoFillBackground(true);
    QPalette palette = beneath.palette();
    palette.setColor(QPalette::Window, Qt::white);
    beneath.setPalette(palette);
    beneath.setGeometry(QGuiApplication::primaryScreen()->geometry());
    beneath.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&beneath));
    const auto pixel = [](QPoint p) {
        return QGuiApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixelColor(0, 0);
    };
    ASSERT_TRUE(waitUntil([&] { return pixel(QPoint(10, 10)) == Qt::white; }, 5000));

    AppToastManager toasts;
    ASSERT_TRUE(toasts.show("Capture failed", AppToastStyle::error, AppToastPosition::bottomCenter, 5.0,
                            AppToastVariant::compact, AppToastIconMode::symbol));
    const QRect frame = toasts.panel()->geometry();
    // Shown and faded in: its middle holds the capsule's colour.
    ASSERT_TRUE(
        waitUntil([&] { return pixel(QPoint(frame.center().x(), frame.top() + 2)) != Qt::white; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return shownAndFadedIn(toasts.panel()); }));
    for (const QPoint corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()})
        EXPECT_EQ(pixel(corner), QColor(Qt::white)) << corner.x() << "," << corner.y();
}

} // namespace
