#include "AccessibleControls.h"
#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Styles/QuorScreenshotTheme.h"
#include "support/PeerSkip.h"
#include "support/TestCompositor.h"

#include <QFont>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// An ordinary window over the whole screen: a blue field with a white card of text and a QR code
// where the selection goes; `blank` turns it red, so a pin of the frozen card tells itself apart.
class Content : public QWidget {
public:
    QRect card;
    QImage code;
    bool blank = false;
    Content() { setWindowFlags(Qt::FramelessWindowHint); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (blank) {
            p.fillRect(rect(), QColor(220, 30, 30));
            return;
        }
        p.fillRect(rect(), QColor(30, 110, 200));
        p.fillRect(card, Qt::white);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(36);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(card.topLeft() + QPoint(30, 60), QStringLiteral("INVOICE NUMBER 4721"));
        p.drawImage(card.topLeft() + QPoint(30, 90), code);
    }
};

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 &&
           std::abs(a.blue() - b.blue()) <= 4;
}

// The card background of a result panel, in either appearance.
bool isPanelBackground(QColor c) {
    return near(c, QuorScreenshotTheme::panelBackground(ColorScheme::light)) ||
           near(c, QuorScreenshotTheme::panelBackground(ColorScheme::dark));
}

class PanelFocusProcess : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
            ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
        ASSERT_LE(atspi_init(), 1);
        ASSERT_TRUE(compositor.isReady()) << "xcompmgr did not start";
        {
            UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
            defaults.set(QStringLiteral("exportLocation"), home.filePath(QStringLiteral("Out")));
            defaults.synchronize();
        }
        showQuickAccessCards(home, 30.0);
        const QString qrFile = home.filePath(QStringLiteral("qr.png"));
        QProcess qr;
        qr.start(QStringLiteral("qrencode"), {"-s", "5", "-m", "2", "-o", qrFile, "https://example.com/qr"});
        ASSERT_TRUE(qr.waitForFinished(5000) && qr.exitCode() == 0);
        content.code = QImage(qrFile);
        content.card = selection.adjusted(20, 20, -20, -20);
        // One row short of the screen: the window manager would take an undecorated window of the
        // screen's size for a full-screen one and stack it above the floating level.
        content.setGeometry(QGuiApplication::primaryScreen()->geometry().adjusted(0, 0, 0, -1));
        content.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&content));
        awaitOnScreen(content);

        QProcessEnvironment env = environmentFor(home, true);
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        app.setProcessEnvironment(env);
        startApplication(app, {});
        ASSERT_TRUE(app.waitForStarted());
        ASSERT_TRUE(waitServing(
            app, [&] { return logText(home).contains("App launch sequence started"); }, 30000))
            << logText(home).toStdString();
    }

    void TearDown() override {
        if (app.state() == QProcess::NotRunning)
            return;
        app.terminate();
        app.waitForFinished(5000);
        stderrText += QString::fromUtf8(app.readAllStandardError());
        EXPECT_FALSE(stderrText.contains(QStringLiteral("WindowDoesNotAcceptFocus")))
            << stderrText.toStdString();
    }

    void pause(int ms) {
        waitServing(
            app, [] { return false; }, ms);
    }

    bool key(const QString& keys) {
        const bool sent = xdotool({"key", "--clearmodifiers", keys});
        pause(300);
        return sent;
    }

    // Super+Shift+A, then the selection dragged over the card.
    ::testing::AssertionResult openOverlay() {
        xdotool({"mousemove", "200", "900"});
        for (int attempt = 0; attempt < 3 && !logText(home).contains("Inline area annotate flow started");
             ++attempt) {
            xdotool({"key", "super+shift+a"});
            waitServing(
                app, [&] { return logText(home).contains("Inline area annotate flow started"); }, 3000);
        }
        if (!waitServing(
                app, [&] { return logText(home).contains("Inline area annotate snapshots prepared"); },
                10000))
            return ::testing::AssertionFailure() << logText(home).toStdString();
        pause(800);
        drag(selection.topLeft(), selection.bottomRight());
        pause(300);
        return ::testing::AssertionSuccess();
    }

    // Clicks the overlay's toolbar button named `name` where AT-SPI says it is.
    ::testing::AssertionResult clickToolbarButton(const QString& name) {
        QRect button;
        const bool found = waitServing(
            app,
            [&] {
                for (const QRect& r : accessibleExtents(app.processId(), name))
                    if (r.width() == r.height() && r.width() > 0) // the square one, not a mode tab
                        button = r;
                return !button.isNull();
            },
            10000);
        if (!found)
            return ::testing::AssertionFailure() << "no toolbar button " << name.toStdString();
        xdotool({"mousemove", QString::number(button.center().x()), QString::number(button.center().y())});
        pause(100);
        xdotool({"click", "1"});
        pause(300);
        return ::testing::AssertionSuccess();
    }

    // Whether the panel's card shows at the panel's left edge (8 right of the selection, top level).
    bool panelShown() const {
        const int left = selection.right() + 1 + 8;
        for (int y : {selection.top() + 50, selection.top() + 150, selection.top() + 240})
            if (!isPanelBackground(screenPixel(QPoint(left + 6, y))))
                return false;
        return true;
    }
    ::testing::AssertionResult waitForPanel(bool shown) {
        if (waitServing(
                app, [&] { return panelShown() == shown; }, 10000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "panel " << (shown ? "not shown" : "still shown") << "; at "
               << screenPixel(QPoint(selection.right() + 15, selection.top() + 50)).name().toStdString();
    }

    const QRect selection{300, 200, 600, 300};
    TestCompositor compositor{GetParam()};
    TempHome home;
    Content content;
    QProcess app;
    QString stderrText;
};

// With the in-place overlay up, Image to Text, Read QR code and Translate each show their panel
// over it; the Image to Text panel has the keyboard: Return runs its copy, Escape closes it and
// leaves the overlay.
TEST_P(PanelFocusProcess, RecognitionPanelsShowAboveTheOverlayAndTakeTheKeyboard) {
    ASSERT_TRUE(openOverlay());

    ASSERT_TRUE(clickToolbarButton(QStringLiteral("Image to Text")));
    ASSERT_TRUE(waitForPanel(true));
    // Return copies once the text is recognized (slow on a loaded machine).
    QElapsedTimer clock;
    clock.start();
    bool copied = false;
    while (!copied && clock.elapsed() < 90000) {
        key(QStringLiteral("Return"));
        copied = clipboardText().contains(QStringLiteral("INVOICE NUMBER 4721"));
        if (!copied)
            pause(700);
    }
    EXPECT_TRUE(copied) << clipboardText().toStdString() << logText(home).toStdString();
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(waitForPanel(false));
    EXPECT_FALSE(logText(home).contains("Inline area annotate ended")) << "the overlay stayed";

    ASSERT_TRUE(clickToolbarButton(QStringLiteral("Read QR code")));
    ASSERT_TRUE(waitForPanel(true));

    ASSERT_TRUE(clickToolbarButton(QStringLiteral("Translate")));
    ASSERT_TRUE(waitForPanel(true));
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(waitForPanel(false));
}

// A result panel over the overlay is rounded and shows the overlay at its corners under a
// compositor, and fills them without one; begun bare, it follows a compositor that starts and then
// stops while it is open, never leaving its corners black or square.
TEST_P(PanelFocusProcess, TheResultPanelFollowsTheCompositor) {
    ASSERT_TRUE(openOverlay());
    ASSERT_TRUE(clickToolbarButton(QStringLiteral("Read QR code")));
    ASSERT_TRUE(waitForPanel(true));
    const QString id =
        windowOfProcessAt(app.processId(), QPoint(selection.right() + 1 + 8 + 6, selection.top() + 150));
    ASSERT_FALSE(id.isEmpty());
    const QRect panel = windowIdGeometry(id);
    const QPoint corner = panel.topLeft();
    // The overlay just above the panel, as it would show through the corner.
    const QColor beneath = screenPixel(corner - QPoint(0, 3));
    const auto cornerShows = [&](bool throughToTheOverlay, const char* when) {
        QColor seen;
        const bool reached = waitServing(
            app,
            [&] {
                seen = screenPixel(corner);
                return throughToTheOverlay ? near(seen, beneath)
                                           : !near(seen, beneath) && seen.lightness() > 64;
            },
            10000);
        if (!reached)
            ADD_FAILURE() << when << ": the corner shows " << seen.name().toStdString() << ", the overlay "
                          << beneath.name().toStdString();
    };
    cornerShows(GetParam(), GetParam() ? "composited" : "bare");
    // The fixture's compositor runs throughout: only a bare start sees one come and go.
    if (GetParam())
        return;
    {
        TestCompositor started;
        ASSERT_TRUE(started.isRunning()) << "xcompmgr did not start";
        cornerShows(true, "compositor started");
    }
    cornerShows(false, "compositor stopped");
    ASSERT_EQ(app.state(), QProcess::Running);
}

// A screenshot pinned from the overlay takes the keyboard once clicked: Ctrl+C puts its PNG on the
// clipboard and Escape closes it.
TEST_P(PanelFocusProcess, ClickedScreenshotPinCopiesAndClosesFromTheKeyboard) {
    ASSERT_TRUE(openOverlay());
    content.blank = true;
    content.update();
    ASSERT_TRUE(clickToolbarButton(QStringLiteral("Pin to the screen")));
    const QPoint inside = content.card.center();
    const auto isRed = [&] {
        const QColor c = screenPixel(inside);
        return c.red() > 180 && c.green() < 80;
    };
    // The overlay goes; the pin shows the frozen card where the selection was.
    const bool pinned = waitServing(
        app, [&] { return screenPixel(inside) == QColor(Qt::white) && !isRed(); }, 10000);
    ASSERT_TRUE(pinned) << screenPixel(inside).name().toStdString() << logText(home).toStdString();
    pause(500);
    ASSERT_TRUE(isRed() == false);

    xdotool({"mousemove", QString::number(inside.x()), QString::number(inside.y())});
    xdotool({"click", "1"});
    pause(500);
    ASSERT_TRUE(key(QStringLiteral("ctrl+c")));
    QImage copied;
    EXPECT_TRUE(waitServing(
        app,
        [&] {
            copied = clipboardImage();
            return !copied.isNull();
        },
        10000));
    EXPECT_EQ(copied.size(), selection.size());

    ASSERT_TRUE(key(QStringLiteral("Escape")));
    EXPECT_TRUE(waitServing(app, isRed, 5000)) << "the pin is gone";
}

// The result panel over the overlay and the pin it leaves move only as dragged: a slow drag moves
// each by the pointer's way, and a flick (press, jitter and release in one burst) leaves it where
// it is, not following the pointer with the button up. Moved, each still takes the keyboard, and
// the pin zooms where it now is.
TEST_P(PanelFocusProcess, TheResultPanelAndThePinMoveOnlyAsDragged) {
    ASSERT_TRUE(openOverlay());
    ASSERT_TRUE(clickToolbarButton(QStringLiteral("Image to Text")));
    ASSERT_TRUE(waitForPanel(true));
    const QPoint panelPoint(selection.right() + 1 + 8 + 6, selection.top() + 150);
    const QPoint pinPoint = content.card.center();
    const QPoint by(100, 40);
    const auto shown = [&](const QString& id) {
        return run(QStringLiteral("xdotool"),
                   {"search", "--onlyvisible", "--pid", QString::number(app.processId())})
            .split(u'\n')
            .contains(id);
    };
    struct Row {
        const char* name;
        std::function<QString()> window;
        QPoint background; // a part of it with no other use
        std::function<bool(const QString&)> takesTheKeyboard;
    };
    const Row rows[] = {
        {"result panel", [&] { return windowOfProcessAt(app.processId(), panelPoint); }, panelPoint,
         [&](const QString& id) {
             // Escape closes it, and leaves the overlay.
             key(QStringLiteral("Escape"));
             return waitServing(
                 app, [&] { return !shown(id); }, 5000);
         }},
        {"pin",
         [&] {
             if (!clickToolbarButton(QStringLiteral("Pin to the screen")))
                 return QString();
             QString pin;
             waitServing(
                 app,
                 [&] {
                     pin = windowOfProcessAt(app.processId(), pinPoint);
                     return !pin.isEmpty() && windowIdGeometry(pin).size() == selection.size();
                 },
                 10000);
             return pin;
         },
         pinPoint,
         [&](const QString& id) {
             // A wheel notch zooms it around the pointer, where it was dragged to.
             const QPoint at = pinPoint + by;
             const QRect before = windowIdGeometry(id);
             xtestMovePointer(at.x(), at.y());
             xdotool({"click", "4"});
             const auto zoomed = settled([&] { return windowIdGeometry(id); },
                                         [&](const QRect& r) { return r.size() != before.size(); });
             if (!zoomed || !zoomed->contains(at) ||
                 std::abs(double(at.x() - zoomed->x()) / zoomed->width() -
                          double(at.x() - before.x()) / before.width()) > 0.01) {
                 ADD_FAILURE() << "zoomed from " << before.x() << "," << before.y() << " to "
                               << (zoomed ? zoomed->x() : -1) << "," << (zoomed ? zoomed->y() : -1);
                 return false;
             }
             // A click makes it the key window: Ctrl+C copies its picture.
             clickAt(at);
             key(QStringLiteral("ctrl+c"));
             return waitServing(
                 app, [&] { return !clipboardImage().isNull(); }, 10000);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString id = row.window();
        ASSERT_FALSE(id.isEmpty()) << run("xwininfo", {"-root", "-tree"}).toStdString();
        // The drag first: a press soon after the flick's at the same place would be a double click.
        EXPECT_TRUE(dragMovesWindowBy(id, row.background, by));
        EXPECT_TRUE(tapLeavesWindowInPlace(id, row.background + by, Tap::flick));
        EXPECT_TRUE(row.takesTheKeyboard(id)) << logText(home).right(3000).toStdString();
    }
}

// A quick-access pin takes the keyboard when the pointer comes over it: Escape closes it.
TEST_P(PanelFocusProcess, EscapeOverAQuickAccessPinClosesIt) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")));
    ASSERT_TRUE(waitServing(
        app, [&] { return logText(home).contains("Quick access screenshot added"); }, 10000))
        << logText(home).toStdString();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect panel(available.right() + 1 - 20 - 204, available.bottom() + 1 - 20 - 616, 204, 616);
    const QPoint card(panel.center().x(), panel.bottom() - 12 - 56);
    pause(1000); // the slide in
    xdotool({"mousemove", QString::number(card.x()), QString::number(card.y())});
    pause(300);
    ASSERT_TRUE(key(QStringLiteral("ctrl+p")));
    ASSERT_TRUE(waitServing(
        app, [&] { return logText(home).contains("Quick access item pinned"); }, 10000))
        << logText(home).toStdString();
    pause(500);
    xdotool({"mousemove", QString::number(screen.center().x()), QString::number(screen.center().y())});
    pause(500);
    ASSERT_TRUE(key(QStringLiteral("Escape")));
    EXPECT_TRUE(waitServing(
        app, [&] { return logText(home).contains("Pin window closed, item unpinned"); }, 5000))
        << logText(home).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Compositing, PanelFocusProcess, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& test) {
                             return std::string(test.param ? "WithCompositor" : "WithoutCompositor");
                         });

} // namespace
