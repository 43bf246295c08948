#include "AccessibleControls.h"
#include "ProcessTestSupport.h"
#include "SettingsProcessFixture.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// The Quick Access pane driven as a person would: actions dragged from the list onto the card
// preview and off it, a row dragged by its grip, the side and auto-close switched; then the next
// capture's card follows all of it.
class QuickAccessSettingsProcess : public SettingsProcessFixture {
protected:
    void SetUp() override {
        SettingsProcessFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UserDefaults defaults(defaultsPath);
        defaults.set("floatingScreenshot.enabled", true);
        defaults.set("migration.quorDefaults.v1", true);
        defaults.set("afterCaptureActions",
                     QByteArray(R"({"save":{"screenshot":true},"showQuickAccess":{"screenshot":true}})"));
        defaults.set("floatingScreenshot.autoDismissDelay", 3.0);
        defaults.synchronize();
    }

    UserDefaults stored() const { return UserDefaults(defaultsPath); }

    QList<QRect> await(const QString& name, AtspiRole role = ATSPI_ROLE_INVALID, int timeoutMs = 10000) {
        QList<QRect> found;
        waitServing(
            app,
            [&] {
                found = accessibleExtents(app.processId(), name, role);
                return !found.isEmpty();
            },
            timeoutMs);
        return found;
    }
    // A list row: the widest of the controls its action names (the row, its title, its switch).
    QRect row(const QString& title) {
        QRect widest;
        for (const QRect& r : await(title))
            if (r.width() > widest.width())
                widest = r;
        return widest;
    }
    QRect settingsWindow() { return windowGeometry("^Quick Access — Zelk Rovozizoro$"); }
    // The first control named `name`, scrolled into the pane's view as a person brings it there.
    QRect scrolledIntoView(const QString& name, AtspiRole role) {
        if (await(name, role).isEmpty())
            return {};
        return ::scrolledIntoView(app.processId(),
                                  [&] { return accessibleExtents(app.processId(), name, role).value(0); });
    }
    void clickAt(QPoint p) {
        xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
        xdotool({"click", "1"});
    }
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
        return waitServing(app, done, timeoutMs);
    }
    QString slotAction(const QString& slot) const {
        return stored().dictionary("quickAccess.actions.slots.v1").value(slot).toString();
    }
};

TEST_P(QuickAccessSettingsProcess, CardFollowsWhatThePaneArranges) {
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
    ASSERT_TRUE(send(home, "zurivedizoduvu://settings/quickaccess"));
    ASSERT_TRUE(waitFor([&] { return !settingsWindow().isEmpty(); }))
        << logText(home).right(1500).toStdString();
    // Tall enough for the preview and the whole list.
    const QString id =
        ::run("xdotool", {"search", "--onlyvisible", "--name", "^Quick Access — Zelk Rovozizoro$"})
            .section(u'\n', 0, 0);
    xdotool({"windowmove", "--sync", id, "40", "20"});
    xdotool({"windowsize", "--sync", id, "900", "1000"});

    // The Pin to Screen row's body onto the preview's top-right slot.
    const QList<QRect> topRight = await("Top right", ATSPI_ROLE_PUSH_BUTTON);
    ASSERT_EQ(topRight.size(), 1) << logText(home).right(1500).toStdString();
    QRect pin = row("Pin to Screen");
    ASSERT_FALSE(pin.isEmpty());
    drag(QPoint(pin.left() + 110, pin.center().y()), topRight.first().center());
    EXPECT_TRUE(waitFor([&] { return slotAction("topTrailing") == "pinToScreen"; }))
        << stored().dictionary("quickAccess.actions.slots.v1").size();
    // The Close row's badge now says it is off the card.
    const QRect close = row("Close");
    EXPECT_TRUE(waitFor([&] {
        for (const QRect& badge : accessibleExtents(app.processId(), "Not on card", ATSPI_ROLE_LABEL))
            if (close.contains(badge.center()))
                return true;
        return false;
    }));

    // The top-left slot's action dragged off the card, onto the empty area above its left edge.
    const QList<QRect> topLeft = await("Top left", ATSPI_ROLE_PUSH_BUTTON);
    ASSERT_EQ(topLeft.size(), 1);
    const QPoint cardTopLeft = topLeft.first().topLeft() - QPoint(6, 6);
    ASSERT_EQ(slotAction("topLeading"), "delete");
    drag(topLeft.first().center(), cardTopLeft + QPoint(-40, -30));
    EXPECT_TRUE(waitFor([&] { return slotAction("topLeading").isEmpty(); }))
        << slotAction("topLeading").toStdString();

    // The first row's grip onto the last row: Copy goes to the end of the list.
    const QRect copy = row("Copy");
    pin = row("Pin to Screen");
    drag(QPoint(copy.left() + 17, copy.center().y()), QPoint(pin.left() + 17, pin.center().y()));
    EXPECT_TRUE(waitFor([&] {
        const QStringList order =
            stored().optionalStringArray("quickAccess.actions.order.v1").value_or(QStringList());
        return !order.isEmpty() && order.last() == "copy";
    }));

    // The stack on the left, and no auto-close.
    // A picker is named by its value on AT-SPI: the one beside the row's title.
    const QRect edgeTitle = scrolledIntoView("Screen Edge", ATSPI_ROLE_LABEL);
    ASSERT_FALSE(edgeTitle.isEmpty());
    QRect side;
    for (const QRect& picker : accessibleExtents(app.processId(), QString(), ATSPI_ROLE_COMBO_BOX))
        if (picker.left() > edgeTitle.right() && std::abs(picker.center().y() - edgeTitle.center().y()) < 24)
            side = picker;
    ASSERT_FALSE(side.isEmpty());
    clickAt(side.center());
    waitServing(
        app, [] { return false; }, 400);
    xdotool({"key", "Up"});
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitFor([&] { return stored().string("floatingScreenshot.position") == "bottomLeft"; }));
    const QRect autoClose = scrolledIntoView("Auto-close", ATSPI_ROLE_CHECK_BOX);
    ASSERT_FALSE(autoClose.isEmpty());
    clickAt(autoClose.center());
    EXPECT_TRUE(
        waitFor([&] { return stored().optionalBool("floatingScreenshot.autoDismissEnabled") == false; }));

    // The next capture's card: bottom-left, Pin to Screen at its top right, Copy last in its menu.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    xdotool(
        {"mousemove", "--sync", QString::number(screen.center().x()), QString::number(screen.center().y())});
    ASSERT_TRUE(send(home, "zurivedizoduvu://capture/fullscreen"));
    ASSERT_TRUE(waitFor([&] { return logText(home).contains("Quick access screenshot added"); }))
        << logText(home).right(1500).toStdString();
    // The stack slides in from the left edge and comes to rest 20 in from the bottom-left corner.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QRect panel;
    EXPECT_TRUE(waitFor([&] {
        panel = windowGeometry("^Quick access$");
        return panel.left() == available.left() + 20;
    })) << panel.left();
    EXPECT_EQ(panel.bottom(), available.bottom() - 20);
    // The pointer away from the card, which would hold its countdown: well past the 3 s delay the
    // card is still there.
    xdotool(
        {"mousemove", "--sync", QString::number(screen.center().x()), QString::number(screen.center().y())});
    waitServing(
        app, [] { return false; }, 12000);
    EXPECT_FALSE(windowGeometry("^Quick access$").isEmpty());
    EXPECT_FALSE(logText(home).contains("Quick access item dismissed"));
    const QRect card(panel.left() + 12, panel.bottom() - 12 - 112 + 1, 180, 112);
    xdotool({"mousemove", "--sync", QString::number(card.center().x()), QString::number(card.center().y())});
    QList<QRect> pinButton;
    EXPECT_TRUE(waitFor([&] {
        pinButton.clear();
        for (const QRect& b : accessibleExtents(app.processId(), "Pin to Screen", ATSPI_ROLE_PUSH_BUTTON))
            if (card.contains(b.center()))
                pinButton << b;
        return !pinButton.isEmpty();
    }));
    ASSERT_FALSE(pinButton.isEmpty());
    EXPECT_GT(pinButton.first().center().x(), card.center().x());
    EXPECT_LT(pinButton.first().center().y(), card.center().y());

    // Menus stay out of the accessibility tree: the menu's last entry is reached as a person
    // reaches it from the keyboard, Up from the top wrapping to the bottom, and it copies.
    xdotool({"click", "3"});
    waitServing(
        app, [] { return false; }, 700);
    xdotool({"key", "Up"});
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitFor([&] { return logText(home).contains("Quick access copied image to clipboard"); }))
        << logText(home).right(1500).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Compositing, QuickAccessSettingsProcess, ::testing::Values(false, true),
                         [](const auto& test) {
                             return test.param ? "WithCompositor" : "WithoutCompositor";
                         });

} // namespace
