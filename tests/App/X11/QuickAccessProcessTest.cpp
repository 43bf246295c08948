#include "AccessibleControls.h"
#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Localization/Texts/CloudOperation.h"
#include "support/LocalHTTPServer.h"
#include "support/TestCompositor.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// An ordinary window under the stack that counts the presses it receives.
class ClickCounter : public QWidget {
public:
    int presses = 0;
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 200, 0)); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

bool isGreen(QColor c) {
    return c.green() > 150 && c.red() < 80 && c.blue() < 80;
}

} // namespace

// A running instance shows a card after a full-screen capture in the corner of the screen under the
// pointer; outside the card the pointer reaches the window below; the countdown takes the card
// away; hovering a card and pressing its shortcut runs the action.
TEST(QuickAccessProcess, CardAfterCaptureClickThroughCountdownAndHoverShortcut) {
    TempHome home;
    {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("exportLocation"), home.filePath(QStringLiteral("Out")));
        defaults.synchronize();
    }
    showQuickAccessCards(home, 3.0);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ClickCounter counter;
    counter.setGeometry(screen);
    counter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&counter));
    awaitOnScreen(counter);

    QProcess app;
    ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();

    // The panel: 204 × 616 at 20 from the bottom-right corner of the available area; one card at
    // its bottom, 12 in from the panel's edges.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect panel(available.right() + 1 - 20 - 204, available.bottom() + 1 - 20 - 616, 204, 616);
    const QPoint card(panel.center().x(), panel.bottom() - 12 - 56);
    const QPoint aboveCard(panel.center().x(), panel.top() + 100);
    ASSERT_TRUE(
        xdotool({"mousemove", QString::number(screen.center().x()), QString::number(screen.center().y())}));

    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("Quick access screenshot added"); }, 10000))
        << logText(home).toStdString();
    // The card shows the capture (the green window) on its chrome, once it has slid in; above it
    // the screen is untouched.
    const QPoint chrome(panel.left() + 13, panel.bottom() - 13 - 56 + 50);
    EXPECT_TRUE(waitWhileRunning(
        app, [&] { return isGreen(screenPixel(card)) && !isGreen(screenPixel(chrome)); }, 10000))
        << "card chrome";
    EXPECT_TRUE(isGreen(screenPixel(aboveCard)));

    ASSERT_TRUE(
        xdotool({"mousemove", QString::number(aboveCard.x()), QString::number(aboveCard.y()), "click", "1"}));
    EXPECT_TRUE(waitUntil([&] { return counter.presses == 1; }, 3000))
        << "a click outside the card reaches below";

    // The countdown removes the card after its 3 seconds.
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).contains("Quick access item dismissed; saved file retained"); },
        6000))
        << logText(home).toStdString();

    // A second capture; hovering its card and pressing Ctrl+C (copy) runs the action. The pointer
    // rests where the card comes to rest before it shows: the card slides in under it and is
    // hovered, its countdown held, whenever the slide is drawn. Moved there only after the slide,
    // the pointer raced the 3 s countdown against this process's looks at a loaded screen.
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(card.x()), QString::number(card.y())}));
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return logText(home).count("Quick access screenshot added") == 2; }, 10000));
    // The card's shortcuts hold their keys only while it is hovered.
    ASSERT_TRUE(waitWhileRunning(
        app, [&] { return quickAccessHoverArmed(logText(home)); }, 10000))
        << logText(home).toStdString();
    // The hovered card's buttons: none uploads to the hosted cloud at its default address, where
    // no service answers.
    ASSERT_FALSE(awaitAccessible(app, QStringLiteral("Copy")).isEmpty()) << logText(home).toStdString();
    EXPECT_TRUE(accessibleExtents(app.processId(), QStringLiteral("Upload to Cloud")).isEmpty())
        << "a cloud button for a cloud nobody runs";
    ASSERT_TRUE(xdotool({"key", "ctrl+c"}));
    // The shortcut's line is written once its action has run: the copy's own line comes before it.
    EXPECT_TRUE(waitWhileRunning(
        app,
        [&] {
            return logText(home).contains("Quick access card action triggered via shortcut {action=copy");
        },
        15000))
        << logText(home).toStdString();
    EXPECT_TRUE(logText(home).contains("Quick access copied image to clipboard"));
    EXPECT_EQ(counter.presses, 1);

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(5000));
}

// An upload from the hovered card (Ctrl+U) that the hosted cloud at the user's address refuses. The
// card still offers it, and its failure says why on the card, whole, for as long as it shows, then
// the card is as it was.
class QuickAccessHostedCloudProcess : public ::testing::TestWithParam<bool> {
protected:
    // `reason` holds `named`, the host or address it names: what tells it from other descriptions.
    void uploadFailsOnTheCardSaying(const QString& baseURL, const QString& reason, const QString& named,
                                    const char* artifact) {
        TestCompositor compositor(GetParam());
        ASSERT_TRUE(compositor.isReady());
        TempHome home;
        {
            UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
            defaults.set(QStringLiteral("exportLocation"), home.filePath(QStringLiteral("Out")));
            defaults.set(QStringLiteral("cloud.zelkCloud.baseURL"), baseURL);
            defaults.synchronize();
        }
        showQuickAccessCards(home, 60.0);
        QProcess app;
        ASSERT_TRUE(startAndAwaitLaunch(app, home)) << logText(home).toStdString();
        ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
        ASSERT_TRUE(waitServing(
            app, [&] { return logText(home).contains("Quick access screenshot added"); }, 15000))
            << logText(home).toStdString();
        EXPECT_TRUE(waitServing(
            app, [&] { return logText(home).contains("Hosted cloud not ready"); }, 15000))
            << logText(home).toStdString();

        // Hovered once the card has slid in; its shortcuts hold their keys while it is hovered.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect panel(available.right() + 1 - 20 - 204, available.bottom() + 1 - 20 - 616, 204, 616);
        const QPoint card(panel.center().x(), panel.bottom() - 12 - 56);
        ASSERT_TRUE(waitServing(
            app, [&] { return quickAccessAtRest(logText(home)); }, 10000))
            << logText(home).toStdString();
        xdotool({"mousemove", "--sync", QString::number(card.x()), QString::number(card.y())});
        ASSERT_TRUE(waitServing(
            app, [&] { return quickAccessHoverArmed(logText(home)); }, 10000))
            << logText(home).toStdString();
        EXPECT_TRUE(waitServing(
            app,
            [&] { return !accessibleExtents(app.processId(), QStringLiteral("Upload to Cloud")).isEmpty(); },
            10000))
            << "the card offers no upload";
        ASSERT_TRUE(xdotool({"key", "ctrl+u"}));

        // The card's failure text, read for its whole life: whole at every look, until it goes.
        const auto failureTexts = [&] {
            return accessibleDescriptions(app.processId(), QString()).filter(named);
        };
        QStringList said;
        ASSERT_TRUE(waitServing(
            app,
            [&] {
                said = failureTexts();
                return !said.isEmpty();
            },
            15000))
            << logText(home).toStdString();
        EXPECT_EQ(said, QStringList{reason});
        ViewRendering::saveArtifact(QGuiApplication::primaryScreen()
                                        ->grabWindow(0, panel.x(), panel.y(), panel.width(), panel.height())
                                        .toImage(),
                                    QString::fromLatin1(artifact) +
                                        (GetParam() ? QStringLiteral("-composited") : QString()));
        int looks = 0;
        EXPECT_TRUE(waitServing(
            app,
            [&] {
                said = failureTexts();
                ++looks;
                if (!said.isEmpty()) {
                    EXPECT_EQ(said, QStringList{reason}) << "at look " << looks;
                }
                return said.isEmpty();
            },
            20000))
            << "the failure never went";
        // The card is as it was: its upload offered again.
        EXPECT_TRUE(waitServing(
            app,
            [&] { return !accessibleExtents(app.processId(), QStringLiteral("Upload to Cloud")).isEmpty(); },
            10000));
        app.terminate();
        ASSERT_TRUE(app.waitForFinished(5000));
    }
};

// The hosted cloud answers its first check, and everything after, with a redirect to another
// machine, which is not followed: the failure names that machine, which heard nothing.
TEST_P(QuickAccessHostedCloudProcess, ARedirectedHostedCloudFailsTheUploadWithItsHost) {
    LocalHTTPServer elsewhere({}, QHostAddress(QStringLiteral("127.0.0.2")));
    LocalHTTPServer hosted([&](const LocalHTTPServer::Request& r) -> LocalHTTPServer::Response {
        return {307, {}, {{"Location", elsewhere.url(QString::fromUtf8(r.target)).toEncoded()}}};
    });
    const QString host = elsewhere.baseURL().host() + u':' + QString::number(elsewhere.baseURL().port());
    uploadFailsOnTheCardSaying(hosted.baseURL().toString(), L10n::CloudOperation::redirectRefused(host), host,
                               "hosted-redirect-card");
    EXPECT_TRUE(elsewhere.requests().isEmpty()) << "the redirect was followed";
}

// An address that cannot carry the device token (no web address at all) is refused before anything
// is sent, and the card says which address and why rather than losing its upload button.
TEST_P(QuickAccessHostedCloudProcess, AnUnusableHostedCloudAddressFailsTheUploadSayingSo) {
    const QString address = QStringLiteral("file:///srv/zelk/");
    uploadFailsOnTheCardSaying(address, L10n::CloudOperation::hostedCloudAddressUnusable(address), address,
                               "hosted-unusable-card");
}

INSTANTIATE_TEST_SUITE_P(Compositing, QuickAccessHostedCloudProcess, ::testing::Bool(), [](const auto& test) {
    return test.param ? "withCompositor" : "withoutCompositor";
});
