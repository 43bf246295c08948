// A real terminal captured as a person captures a log: 500 numbered lines, scrolled by wheel
// clicks and by the autoscroll pill; the tall image shows every line once, in order, as the
// terminal itself draws it. The terminal stands where the session's chrome has room around it, at
// the top of the screen (no room above it for the bubble), and under other windows of ours (the
// What's New card and a pinned screenshot), bare and under a compositing manager.
#include "App/X11/AccessibleControls.h"
#include "App/X11/ScrollingCapture/ScrollingProcessSupport.h"

#include "support/PeerSkip.h"
#include "support/TestCompositor.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

constexpr int kLines = 500;
constexpr int kRows = 40;     // the terminal's rows
constexpr int kClickRows = 5; // what one wheel click scrolls in xterm
const QString kTitle = QStringLiteral("numbered-terminal");

QImage grab(const QRect& r) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The client area of the mapped window of exactly this title, in root coordinates.
QRect clientArea(const QString& title) {
    const QString id =
        run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^" + title + "$"})
            .section(u'\n', 0, 0)
            .trimmed();
    if (id.isEmpty())
        return {};
    QRect area;
    for (const QString& line : run(QStringLiteral("xwininfo"), {"-id", id}).split(u'\n')) {
        const int value = line.section(u':', 1).trimmed().toInt();
        if (line.contains(QLatin1String("Absolute upper-left X")))
            area.moveLeft(value);
        else if (line.contains(QLatin1String("Absolute upper-left Y")))
            area.moveTop(value);
        else if (line.trimmed().startsWith(QLatin1String("Width:")))
            area.setWidth(value);
        else if (line.trimmed().startsWith(QLatin1String("Height:")))
            area.setHeight(value);
    }
    return area;
}

// Waits until `area` shows something else than `before` and holds still; null on a timeout.
QImage settledChange(const QRect& area, const QImage& before, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    QImage last;
    while (t.elapsed() < timeoutMs) {
        const QImage now = grab(area);
        if (now != before && now == last)
            return now;
        last = now;
        QTest::qWait(40);
    }
    return {};
}

// xterm in DejaVu Sans Mono 12, no scroll bar or border, its cursor hidden, showing 500 numbered
// lines (the last without a newline, so that no empty row follows it).
struct Terminal {
    QProcess process;
    QRect text;

    bool open(QPoint at) {
        process.start(QStringLiteral("xterm"),
                      {"-geometry", QStringLiteral("60x%1+%2+%3").arg(kRows).arg(at.x()).arg(at.y()), "-fa",
                       "DejaVu Sans Mono", "-fs", "12", "+sb", "-b", "0", "-bw", "0", "-title", kTitle, "-e",
                       "sh", "-c",
                       QStringLiteral("printf '\\033[?25l'; seq -f 'line %04g of the page' 1 %1; "
                                      "printf 'line %2 of the page'; exec sleep 100000")
                           .arg(kLines - 1)
                           .arg(kLines, 4, 10, QLatin1Char('0'))});
        if (!process.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        while ((text = clientArea(kTitle)).isEmpty() && t.elapsed() < 10000)
            QTest::qWait(50);
        return !text.isEmpty() && !settledChange(text, QImage()).isNull();
    }
    ~Terminal() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(3000);
        }
    }
    void wheel(const QString& button, int clicks) const {
        xdotool({"mousemove", QString::number(text.center().x()), QString::number(text.center().y())});
        xdotool({"click", "--repeat", QString::number(clicks), "--delay", "15", button});
    }
    int rowHeight() const { return text.height() / kRows; }
};

// The 500 lines as the terminal draws them, page after page from the top; the terminal is back at
// its top afterwards.
QImage referenceOf(const Terminal& terminal) {
    const int pitch = terminal.rowHeight();
    QImage reference(terminal.text.width(), kLines * pitch, QImage::Format_RGB32);
    QPainter painter(&reference);
    const QImage bottom = grab(terminal.text);
    terminal.wheel(QStringLiteral("4"), kLines / kClickRows + 10);
    QImage page = settledChange(terminal.text, bottom);

    const int lastTop = kLines - kRows;
    for (int top = 0; !page.isNull(); top = std::min(top + kRows, lastTop)) {
        painter.drawImage(0, top * pitch, page);

        if (top == lastTop)
            break;
        terminal.wheel(QStringLiteral("5"), kRows / kClickRows);
        page = settledChange(terminal.text, page);
    }
    painter.end();
    terminal.wheel(QStringLiteral("4"), kLines / kClickRows + 10);
    return page.isNull() || settledChange(terminal.text, page).isNull() ? QImage() : reference;
}

// Each line of `tall` that is not the reference's line of the same number, as "n shows m" (m is
// 0 for a line that is no line of the reference).
QStringList misplacedLines(const QImage& tall, const QImage& reference, int pitch) {
    const auto strip = [pitch](const QImage& image, int line) {
        const QImage rows = image.copy(0, line * pitch, image.width(), pitch);
        return QByteArray(reinterpret_cast<const char*>(rows.constBits()), rows.sizeInBytes());
    };
    QHash<QByteArray, int> number;
    for (int line = 0; line < kLines; ++line)
        number.insert(strip(reference, line), line + 1);
    QStringList misplaced;
    for (int line = 0; line < tall.height() / pitch; ++line)
        if (const int shown = number.value(strip(tall, line)); shown != line + 1)
            misplaced << QStringLiteral("%1 shows %2").arg(line + 1).arg(shown);
    return misplaced;
}

// Where the terminal stands, and what of ours covers it.
enum class Scene { roomAround, topOfScreen, underOurWindows };

QPoint terminalPlace(Scene scene) {
    switch (scene) {
    case Scene::roomAround:
        return {80, 60};
    case Scene::topOfScreen:
        return {80, 0};
    case Scene::underOurWindows:
        break;
    }
    return {660, 60}; // under the middle of the screen, where both windows of ours open
}

// A campaign the instance has not shown yet: its What's New card opens at launch.
constexpr const char* kCampaigns = R"({"campaigns": [{"id": "scrolling-test", "isEnabled": true,
    "menuTitle": "What's New", "screens": [{"id": "one", "title": "whats-new.smart-capture.title",
    "description": "Plain words"}]}]})";

// The ids of the mapped windows of process `pid` that cover part of `area`, the session's aside.
QStringList windowsOver(qint64 pid, const QRect& area) {
    QStringList ids;
    for (const QString& id :
         run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)})
             .split(u'\n', Qt::SkipEmptyParts)) {
        const QString title = run(QStringLiteral("xdotool"), {"getwindowname", id}).trimmed();
        if (title.startsWith(QLatin1String("scrolling-capture.")) ||
            title.startsWith(QLatin1String("Recording region")))
            continue; // the session's own chrome and border
        if (windowIdGeometry(id).intersects(area))
            ids << id;
    }
    return ids;
}

struct Session : ScrollingInstance {
    using ScrollingInstance::ScrollingInstance;
    QRect region;
    QStringList covering; // our windows over the region before the session began

    bool launch(Scene scene) {
        if (scene != Scene::underOurWindows)
            return startAndAwaitLaunch(app, home);
        QFile campaigns(home.filePath(QStringLiteral("campaigns.json")));
        if (!campaigns.open(QIODevice::WriteOnly) || campaigns.write(kCampaigns) < 0)
            return false;
        campaigns.close();
        showQuickAccessCards(home, 120.0); // the card waits to be pinned
        QProcessEnvironment env = environmentFor(home, true);
        env.insert(QStringLiteral("ZR_FEATURE_INTRO_FILE"), campaigns.fileName());
        app.setProcessEnvironment(env);
        startApplication(app, {});
        return app.waitForStarted() && waitForLog(QStringLiteral("App launch sequence started"), 30000) &&
               waitServing(
                   app,
                   [] {
                       return !run(QStringLiteral("xdotool"),
                                   {"search", "--onlyvisible", "--name", "^What's New"})
                                   .trimmed()
                                   .isEmpty();
                   },
                   15000) &&
               pinAScreenshot();
    }
    // A full-screen capture, its quick-access card pinned with Ctrl+P under the pointer: the pin
    // opens in the middle of the screen.
    bool pinAScreenshot() {
        if (!::send(home, QStringLiteral("zurivedizoduvu://capture/fullscreen")) ||
            !waitForLog(QStringLiteral("Quick access screenshot added")))
            return false;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint card(available.right() + 1 - 20 - 102, available.bottom() + 1 - 20 - 12 - 56);
        // The card slides in: Ctrl+P over it until it takes it.
        for (int attempt = 0; attempt < 10; ++attempt) {
            xdotool({"mousemove", "--sync", QString::number(card.x()), QString::number(card.y())});
            xdotool({"key", "ctrl+p"});
            if (waitForLog(QStringLiteral("Quick access item pinned"), 1500))
                return true;
        }
        return false;
    }
    // The instance, the route, a drag over exactly the terminal's text and Start.
    bool begin(const QRect& text, Scene scene = Scene::roomAround) {
        region = text;
        if (!launch(scene))
            return false;
        // Both of ours over the terminal, mapped and placed for good, as a person sees them.
        if (scene == Scene::underOurWindows &&
            !settled([&] { return windowsOver(app.processId(), region); },
                     [](const QStringList& over) { return over.size() == 2; }, 500, 15000))
            return false;
        covering = windowsOver(app.processId(), region);
        if (!::send(home, QStringLiteral("zurivedizoduvu://capture/scrolling")) ||
            !waitForLog(QStringLiteral("Area selection window activated {")) ||
            !waitServing(
                app, [&] { return selectionOverlayReady(log()); }, 15000))
            return false;
        drag(region.topLeft(), region.bottomRight());
        if (!waitForLog(QStringLiteral("Scrolling capture session ready {rect=%1x%2}")
                            .arg(region.width())
                            .arg(region.height())))
            return false;
        // Our other windows over the region go for the session.
        if (!waitServing(
                app, [&] { return windowsOver(app.processId(), region).isEmpty(); }, 5000)) {
            ADD_FAILURE() << "still over the region: "
                          << windowsOver(app.processId(), region).join(' ').toStdString();
            return false;
        }
        return pressStartAndAwaitPreview(app);
    }
    // The session's panels whose chrome (their window less its shadow margin) covers part of the
    // region, once the hint bubble has come up beside the preview.
    QStringList chromeOverRegion() {
        const QString bubble = QStringLiteral("scrolling-capture.message");
        waitServing(
            app, [&] { return !mappedWindow(bubble).isEmpty(); }, 5000);
        QStringList over;
        for (const QString& title : {bubble, QStringLiteral("scrolling-capture.pill"),
                                     QStringLiteral("scrolling-capture.result-bar")}) {
            const QRect window = mappedWindow(title);
            if (window.isEmpty() ||
                window.adjusted(chromeInset, chromeInset, -chromeInset, -chromeInset).intersects(region))
                over << title;
        }
        if (mappedWindow(QStringLiteral("scrolling-capture.preview")).intersects(region))
            over << QStringLiteral("scrolling-capture.preview");
        return over;
    }
    QImage copy() {
        if (!pressResultButton(region, 3) || !waitForLog(QStringLiteral("reason=copied"), 30000))
            return {};
        return clipboardImage().convertToFormat(QImage::Format_RGB32);
    }
};

class TerminalScrollingProcess : public ::testing::TestWithParam<std::tuple<bool, Scene>> {
protected:
    bool composited() const { return std::get<0>(GetParam()); }
    Scene scene() const { return std::get<1>(GetParam()); }
};

void expectEveryLineOnce(const QImage& tall, const QImage& reference, int pitch, const Session& s) {
    ASSERT_FALSE(tall.isNull()) << s.log().toStdString();
    const QStringList misplaced = misplacedLines(tall, reference, pitch);
    EXPECT_EQ(tall.size(), reference.size());
    EXPECT_TRUE(misplaced.isEmpty()) << misplaced.size() << " lines misplaced: "
                                     << misplaced.mid(0, 12).join(QStringLiteral(", ")).toStdString() << "\n"
                                     << s.log().toStdString();
    if ((tall != reference) && qEnvironmentVariableIsSet("ZR_SCROLL_DEBUG")) {
        const QString dir = qEnvironmentVariable("ZR_SCROLL_DEBUG");
        tall.save(dir + QStringLiteral("/terminal-tall.png"));
        reference.save(dir + QStringLiteral("/terminal-reference.png"));
        QFile log(dir + QStringLiteral("/terminal-app.log"));
        if (log.open(QIODevice::WriteOnly))
            log.write(s.log().toUtf8());
    }
}

// What the session said of itself: no blame on the pace, and our other windows hidden for it and
// shown again after. (What a frame costs is the scrolling benchmarks' to say.)
void expectACleanSession(Session& s, Scene scene) {
    const QString log = s.log();
    EXPECT_FALSE(log.contains(QStringLiteral("message=You're scrolling too fast"))) << log.toStdString();
    if (scene != Scene::underOurWindows)
        return;
    EXPECT_TRUE(waitServing(
        s.app,
        [&] {
            const QStringList shown = windowsOver(s.app.processId(), s.region);
            return std::all_of(s.covering.begin(), s.covering.end(),
                               [&](const QString& id) { return shown.contains(id); });
        },
        10000))
        << "our windows are not shown again";
}

} // namespace

// A hundred wheel clicks at a person's pace, each scrolling five lines, then Copy.
TEST_P(TerminalScrollingProcess, WheelClicksCaptureEveryLineOnce) {
    TestCompositor compositor(composited());
    ASSERT_TRUE(compositor.isReady());
    Terminal terminal;
    ASSERT_TRUE(terminal.open(terminalPlace(scene())));
    ASSERT_EQ(terminal.text.height(), kRows * terminal.rowHeight());
    const QImage reference = referenceOf(terminal);
    ASSERT_FALSE(reference.isNull()) << "the terminal did not scroll";
    Session s;
    ASSERT_TRUE(s.begin(terminal.text, scene())) << s.log().toStdString();
    if (scene() == Scene::underOurWindows) {
        ASSERT_EQ(s.covering.size(), 2) << "the What's New card and the pin over the terminal";
    }
    EXPECT_EQ(s.chromeOverRegion(), QStringList()) << "missing or over the region";
    QImage shown = grab(terminal.text);
    for (int click = 0; click < (kLines - kRows) / kClickRows; ++click) {
        terminal.wheel(QStringLiteral("5"), 1);
        shown = settledChange(terminal.text, shown);
        ASSERT_FALSE(shown.isNull()) << "click " << click << " did not scroll the terminal";
        QTest::qWait(400); // the next click a person makes
    }
    expectEveryLineOnce(s.copy(), reference, terminal.rowHeight(), s);
    expectACleanSession(s, scene());
}

// The pill scrolls the terminal to its last line and halts there; Copy gives all 500 lines.
TEST_P(TerminalScrollingProcess, AutoscrollCapturesEveryLineOnce) {
    TestCompositor compositor(composited());
    ASSERT_TRUE(compositor.isReady());
    Terminal terminal;
    ASSERT_TRUE(terminal.open(terminalPlace(scene())));
    const QImage reference = referenceOf(terminal);
    ASSERT_FALSE(reference.isNull()) << "the terminal did not scroll";
    Session s;
    ASSERT_TRUE(s.begin(terminal.text, scene())) << s.log().toStdString();
    EXPECT_EQ(s.chromeOverRegion(), QStringList()) << "missing or over the region";
    clickAtPoint(mappedWindow(QStringLiteral("scrolling-capture.pill")).center());
    ASSERT_TRUE(s.waitForLog(QStringLiteral("Scrolling capture auto-scroll ended {"), 100000))
        << s.log().toStdString();
    EXPECT_TRUE(s.log().contains(QStringLiteral("message=You've reached the bottom of this page")))
        << s.log().toStdString();
    expectEveryLineOnce(s.copy(), reference, terminal.rowHeight(), s);
    expectACleanSession(s, scene());
}

class TerminalQuitProcess : public ::testing::TestWithParam<bool> {};

// Wheel clicks, the last one's commit still running, then Quit from the tray menu with the pointer
// and a termination signal on top: the lines captured so far are saved into the export folder,
// once, with their history row (the download set to ask where: a quit asks nothing), and the
// process ends.
TEST_P(TerminalQuitProcess, QuitFromTheTrayKeepsTheLinesCapturedSoFar) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    ASSERT_LE(atspi_init(), 1);
    TrayDesktop desktop(GetParam());
    desktop.check();
    if (!desktop.ok())
        return;
    ShownPopupMenus& popups = desktop.popups;
    Terminal terminal;
    ASSERT_TRUE(terminal.open(terminalPlace(Scene::roomAround)));
    const QImage reference = referenceOf(terminal);
    ASSERT_FALSE(reference.isNull()) << "the terminal did not scroll";
    Session s({{QStringLiteral("download.asksForLocation"), true}});
    ASSERT_TRUE(s.begin(terminal.text)) << s.log().toStdString();
    ASSERT_TRUE(waitServing(
        s.app, [] { return !trayIconRect().isEmpty(); }, 15000));
    constexpr int clicks = 12;
    QImage shown = grab(terminal.text);
    for (int click = 0; click < clicks; ++click) {
        terminal.wheel(QStringLiteral("5"), 1);
        shown = settledChange(terminal.text, shown);
        ASSERT_FALSE(shown.isNull()) << "click " << click << " did not scroll the terminal";
        if (click + 1 < clicks)
            QTest::qWait(400); // the next click a person makes
    }

    popups.forget();
    ASSERT_TRUE(clickTrayIcon(s.home)) << s.log().toStdString();
    QRect quit;
    ASSERT_TRUE(waitServing(
        s.app,
        [&] {
            quit = popups.lastMenuItemExtents(s.app.processId(), QStringLiteral("Quit Zelk Rovozizoro"));
            return !quit.isEmpty();
        },
        10000))
        << popups.lastMenuItems(s.app.processId()).join(" | ").toStdString();
    clickAt(quit.center());
    ASSERT_TRUE(s.waitForLog(QStringLiteral("Scrolling capture ends for quit {"))) << s.log().toStdString();
    signalRunning(s.app, SIGTERM);
    ASSERT_TRUE(s.app.waitForFinished(30000)) << s.log().toStdString();
    EXPECT_EQ(s.app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(s.app.exitCode(), 0);
    const QString log = s.log();
    EXPECT_FALSE(log.contains(QStringLiteral("App termination step timed out"))) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("App launch sequence started")), 1);

    const QStringList saved = filesUnder(s.home.filePath(QStringLiteral("Out")));
    ASSERT_EQ(saved.size(), 1) << saved.join(", ").toStdString() << "\n" << log.toStdString();
    EXPECT_TRUE(saved.first().endsWith(QLatin1String(".png")));
    const QImage tall = QImage(saved.first()).convertToFormat(QImage::Format_RGB32);
    const int pitch = terminal.rowHeight();
    ASSERT_EQ(tall.height(), (kRows + clicks * kClickRows) * pitch) << log.toStdString();
    EXPECT_EQ(misplacedLines(tall, reference, pitch), QStringList());
    const QString rows =
        run(QStringLiteral("sqlite3"),
            {s.home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/zurivedizoduvu.db")),
             "SELECT filePath, captureType FROM captureHistoryRecord WHERE isDeleted = 0"});
    EXPECT_EQ(rows.trimmed().toStdString(), (saved.first() + QStringLiteral("|screenshot")).toStdString())
        << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, TerminalQuitProcess, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "WithXcompmgr" : "WithoutXcompmgr"; });

INSTANTIATE_TEST_SUITE_P(Scenes, TerminalScrollingProcess,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::Values(Scene::roomAround, Scene::topOfScreen,
                                                              Scene::underOurWindows)),
                         [](const auto& test) {
                             const Scene scene = std::get<1>(test.param);
                             return std::string(std::get<0>(test.param) ? "WithXcompmgr"
                                                                        : "WithoutXcompmgr") +
                                    (scene == Scene::roomAround    ? "RoomAround"
                                     : scene == Scene::topOfScreen ? "AtTheTopOfTheScreen"
                                                                   : "UnderOurWindows");
                         });
