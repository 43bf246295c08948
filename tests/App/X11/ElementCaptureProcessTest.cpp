#include "AccessibleControls.h"
#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/PeerSkip.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The accessibility bus's address as the session bus announces it, and as the display does.
QString announcedBusAddress() {
    const QString reply =
        run(QStringLiteral("dbus-send"), {"--session", "--print-reply", "--dest=org.a11y.Bus",
                                          "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
    return reply.section(u'"', 1, 1);
}
QString displayBusAddress() {
    return run(QStringLiteral("xprop"), {"-root", "AT_SPI_BUS"}).section(u'"', 1, 1);
}

// A GTK 3 window of Debian's: GTK 3 hands each AT-SPI client a peer-to-peer connection. A list of
// a few hundred cells, whose tree takes libatspi's cache a while to read.
class GtkDialog {
public:
    explicit GtkDialog(const QString& title) {
        QStringList args{"--list",      "--title=" + title, "--column=Number",   "--column=Name",
                         "--width=400", "--height=400",     "--ok-label=Capture"};
        for (int row = 0; row < 200; ++row)
            args << QString::number(row) << QStringLiteral("Row %1").arg(row);
        m_process.start(QStringLiteral("zenity"), args);
    }
    ~GtkDialog() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

// The tests' GTK 4 window (scripts/lib/gtk4-test-window): a header bar, as GNOME's programs have,
// and a button "Capture" drawn in plain red. GTK 4 on X11 answers AT-SPI with window-relative
// extents when asked for the screen's.
class Gtk4Window {
public:
    explicit Gtk4Window(const QString& title, const QStringList& options = {}) {
        m_process.start(QDir(qEnvironmentVariable("ZR_SOURCE_DIR"))
                            .filePath(QStringLiteral("scripts/lib/gtk4-test-window")),
                        QStringList{title} + options);
    }
    ~Gtk4Window() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

// The box a button's plain red (or blue) fills on the screen inside `within`; empty while none
// shows there.
QRect colourBox(const QRect& within, bool blue = false) {
    const QImage seen = screenArea(within).convertToFormat(QImage::Format_RGB32);
    QRect box;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x) {
            const QRgb c = seen.pixel(x, y);
            const int mine = blue ? qBlue(c) : qRed(c);
            const int other = blue ? std::max(qRed(c), qGreen(c)) : std::max(qGreen(c), qBlue(c));
            if (mine > 200 && other < 40)
                box |= QRect(within.x() + x, within.y() + y, 1, 1);
        }
    return box;
}

QRect redBox(const QRect& within) {
    return colourBox(within);
}

// The visible X window titled `title` exactly; empty until it shows.
QString windowTitled(const QString& title) {
    return run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", '^' + title + '$'})
        .section(u'\n', 0, 0);
}

// The application running in `home`, with "Captures" there as its export folder.
struct ElementCaptureApp {
    TempHome home;
    QString exportFolder = home.filePath(QStringLiteral("Captures"));
    QProcess app;

    bool start() {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("exportLocation"), exportFolder);
        defaults.synchronize();
        return startAndAwaitLaunch(app, home);
    }
    QStringList pngs() const { return QDir(exportFolder).entryList({QStringLiteral("*.png")}, QDir::Files); }

    // Starts the element capture and moves the pointer over `element` until the capture highlights
    // it: each move is a motion the overlay sees.
    ::testing::AssertionResult highlight(const QRect& element) {
        const qsizetype started = logText(home).count("Smart element capture started");
        if (!send(home, QStringLiteral("zurivedizoduvu://capture/smart-element")) ||
            !waitServing(
                app, [&] { return logText(home).count("Smart element capture started") > started; }, 15000))
            return ::testing::AssertionFailure() << "no capture started\n" << logText(home).toStdString();
        const QString rect = QStringLiteral("axRect=(%1, %2, %3, %4)")
                                 .arg(element.x())
                                 .arg(element.y())
                                 .arg(element.width())
                                 .arg(element.height());
        const QPoint centre = element.center();
        int step = 0;
        const bool found = waitServing(
            app,
            [&] {
                xdotool(
                    {"mousemove", QString::number(centre.x() + (step++ % 2)), QString::number(centre.y())});
                // This capture's own lines: an earlier one may have highlighted the same place.
                const QStringList lines =
                    logSinceLast(logText(home), QStringLiteral("Smart element capture started")).split(u'\n');
                return std::ranges::any_of(lines, [&](const QString& line) {
                    return line.contains("Smart element capture: emit") && line.contains(rect);
                });
            },
            15000);
        if (!found)
            return ::testing::AssertionFailure() << "never highlighted " << rect.toStdString() << "\n"
                                                 << logText(home).toStdString();
        return ::testing::AssertionSuccess();
    }

    // With the pointer at `point` (over no window of any program) the capture highlights nothing,
    // and a click there cancels it and writes nothing.
    ::testing::AssertionResult highlightsNothingAt(const QPoint& point) {
        const auto answered = [](const QString& line) {
            return line.contains("snapshotProvider.snapshot returned nil") ||
                   line.contains("no meaningful element") || line.contains("Smart element capture: emit") ||
                   line.contains("no screen contains");
        };
        // Every query of an earlier capture answered, since its answer may come in this one's
        // lines; and the pointer there before the capture starts: every query of this one is at
        // the point.
        if (!waitServing(
                app,
                [&] {
                    const QStringList lines = logText(home).split(u'\n');
                    return std::ranges::count_if(lines, answered) ==
                           std::ranges::count_if(
                               lines, [](const QString& line) { return line.contains("queryElement(at: "); });
                },
                15000))
            return ::testing::AssertionFailure() << "earlier queries went unanswered\n"
                                                 << logText(home).toStdString();
        xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())});
        const qsizetype started = logText(home).count("Smart element capture started");
        if (!send(home, QStringLiteral("zurivedizoduvu://capture/smart-element")) ||
            !waitServing(
                app, [&] { return logText(home).count("Smart element capture started") > started; }, 15000))
            return ::testing::AssertionFailure() << "no capture started\n" << logText(home).toStdString();
        const auto since = [&] {
            return logSinceLast(logText(home), QStringLiteral("Smart element capture started")).split(u'\n');
        };
        int step = 0;
        // A few answers, each to a motion over the point.
        if (!waitServing(
                app,
                [&] {
                    xdotool(
                        {"mousemove", QString::number(point.x() + (step++ % 2)), QString::number(point.y())});
                    return std::ranges::count_if(since(), answered) >= 3;
                },
                15000))
            return ::testing::AssertionFailure() << "the queries went unanswered\n"
                                                 << logText(home).toStdString();
        for (const QString& line : since())
            if (line.contains("Smart element capture: emit"))
                return ::testing::AssertionFailure()
                       << "highlighted where no window is: " << line.toStdString();
        const qsizetype before = pngs().size();
        const qsizetype cancelled = logText(home).count("Smart element capture cancelled");
        xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())});
        xdotool({"click", "1"});
        if (!waitServing(
                app, [&] { return logText(home).count("Smart element capture cancelled") > cancelled; },
                15000))
            return ::testing::AssertionFailure() << "the click did not cancel\n"
                                                 << logText(home).toStdString();
        if (pngs().size() != before)
            return ::testing::AssertionFailure() << "a click where no window is wrote a file";
        return ::testing::AssertionSuccess();
    }

    // A click on the highlighted element writes it into the export folder.
    ::testing::AssertionResult clickWrites(const QSize& size) {
        const qsizetype before = pngs().size();
        xdotool({"click", "1"});
        if (!waitServing(
                app, [&] { return pngs().size() == before + 1; }, 15000))
            return ::testing::AssertionFailure() << "nothing written\n" << logText(home).toStdString();
        QStringList files = pngs();
        std::ranges::sort(files, [&](const QString& a, const QString& b) {
            return QFileInfo(QDir(exportFolder).filePath(a)).lastModified() <
                   QFileInfo(QDir(exportFolder).filePath(b)).lastModified();
        });
        const QSize written = QImage(QDir(exportFolder).filePath(files.last())).size();
        if (written != size)
            return ::testing::AssertionFailure() << "written " << written.width() << "x" << written.height();
        return ::testing::AssertionSuccess();
    }

    // Still answering: the next request is carried out, and a request to end ends it.
    ::testing::AssertionResult answersAndEnds() {
        const qsizetype started = logText(home).count("Smart element capture started");
        if (!send(home, QStringLiteral("zurivedizoduvu://capture/smart-element")) ||
            !waitServing(
                app, [&] { return logText(home).count("Smart element capture started") > started; }, 15000))
            return ::testing::AssertionFailure() << "the next request went unanswered\n"
                                                 << logText(home).toStdString();
        app.terminate();
        if (!app.waitForFinished(10000))
            return ::testing::AssertionFailure() << "did not end\n"
                                                 << stacksOf(app.processId()).toStdString();
        if (app.exitCode() != 0)
            return ::testing::AssertionFailure() << "ended with " << app.exitCode();
        return ::testing::AssertionSuccess();
    }
};

} // namespace

// The element capture over GTK 3 programs on the accessibility bus, each new to it: the pointer
// over a program's button (XTEST) highlights the button, a click writes it into the export folder,
// and the application goes on answering (a later request) and ends when asked. A GTK 3 program
// seen for the first time is where libatspi could take our GUI thread: each of three is.
TEST(ElementCaptureProcess, AButtonOfAGtkProgramIsCapturedAndTheApplicationGoesOnAnswering) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    // GTK's accessibility reaches the test's own bus: not switched off, and announced alike.
    EXPECT_FALSE(qEnvironmentVariableIsSet("NO_AT_BRIDGE"));
    EXPECT_NE(qEnvironmentVariable("GTK_A11Y"), QStringLiteral("none"));
    const QString bus = announcedBusAddress();
    ASSERT_FALSE(bus.isEmpty());
    EXPECT_EQ(displayBusAddress(), bus);

    ElementCaptureApp app;
    ASSERT_TRUE(app.start()) << logText(app.home).toStdString();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString title = QStringLiteral("ZrGtkFixture%1").arg(round);
        GtkDialog dialog(title);
        // Read as the test's own AT-SPI client reads every window: it too is beside a GTK 3 program.
        QRect button;
        ASSERT_TRUE(waitUntil(
            [&] {
                button = accessibleExtents(dialog.pid(), QStringLiteral("Capture"), ATSPI_ROLE_PUSH_BUTTON)
                             .value(0);
                return !button.isEmpty();
            },
            15000))
            << "zenity never showed its button on the accessibility bus";
        // Mapped by the window manager, which may come after its tree is on the bus.
        ASSERT_TRUE(waitUntil(
            [&] { return !windowGeometry(QLatin1Char('^') + title + QLatin1Char('$')).isEmpty(); }, 15000));
        ASSERT_TRUE(app.highlight(button));
        ASSERT_TRUE(app.clickWrites(button.size()));
    }
    // libatspi runs in a helper of its own, never where our GUI thread could dispatch its connections.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.app.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libatspi"));
    EXPECT_TRUE(app.answersAndEnds());
}

// Over a window of ours, which no other program's covers, the element is found in it: the
// overlay above is looked through.
TEST(ElementCaptureProcess, AButtonOfOurOwnWindowIsFoundUnderTheOverlay) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    ElementCaptureApp app;
    ASSERT_TRUE(app.start()) << logText(app.home).toStdString();
    ASSERT_TRUE(send(app.home, QStringLiteral("zurivedizoduvu://settings/general")));
    const QRect button = awaitAccessible(app.app, QString(), ATSPI_ROLE_PUSH_BUTTON);
    ASSERT_FALSE(button.isEmpty()) << logText(app.home).toStdString();
    ASSERT_TRUE(app.highlight(button));
    EXPECT_TRUE(app.clickWrites(button.size()));
    EXPECT_TRUE(app.answersAndEnds());
}

// Over a GTK 4 program away from the screen's origin, whose toolkit gives window-relative
// extents for the screen's: the pointer over its button highlights the button where the screen
// shows it, and a click writes it; the bare desktop where GTK's own figures would put the button
// highlights nothing.
TEST(ElementCaptureProcess, AButtonOfAGtk4ProgramIsCapturedWhereItShowsAndNowhereElse) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    ElementCaptureApp app;
    ASSERT_TRUE(app.start()) << logText(app.home).toStdString();
    const QString title = QStringLiteral("ZrGtk4Fixture");
    Gtk4Window gtk(title);
    // Python and GTK 4 take a while to start on a loaded machine.
    QString id;
    ASSERT_TRUE(waitUntil(
        [&] {
            id = run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", '^' + title + '$'})
                     .section(u'\n', 0, 0);
            return !id.isEmpty();
        },
        30000))
        << "the GTK 4 window never showed";
    xdotool({"windowmove", "--sync", id, "420", "300"});
    // Where GTK's own figures put it: near the screen's top left, over the bare desktop. Its size
    // is the one drawn.
    QRect claimed;
    const auto readClaimed = [&] {
        claimed = accessibleExtents(gtk.pid(), QStringLiteral("Capture"), ATSPI_ROLE_PUSH_BUTTON,
                                    ATSPI_STATE_VISIBLE)
                      .value(0);
        return !claimed.isEmpty();
    };
    ASSERT_TRUE(waitUntil(readClaimed, 30000)) << "the GTK 4 button never showed on the accessibility bus";
    QRect window;
    QRect button;
    QRect seen;
    ASSERT_TRUE(waitUntil(
        [&] {
            window = windowIdGeometry(id);
            if (window.left() < 400 || window.top() < 280)
                return false;
            // Drawn where the window now is, at its own size (a compositor's opening effect
            // draws it smaller for a while, and on a loaded machine two grabs may show the same
            // frame of it), the same in two grabs.
            seen = redBox(window);
            const bool settled = readClaimed() && seen.size() == claimed.size() && seen == button;
            button = seen;
            return settled;
        },
        30000))
        << "the button never showed at its size " << claimed.width() << "x" << claimed.height()
        << " in the moved window " << window.x() << "," << window.y() << ": " << seen.x() << "," << seen.y()
        << " " << seen.width() << "x" << seen.height();

    ASSERT_TRUE(app.highlight(button));
    ASSERT_TRUE(app.clickWrites(button.size()));
    if (window.contains(claimed.center()))
        GTEST_SKIP() << "GTK gives this button's place on the screen: no phantom place to point at";
    EXPECT_TRUE(app.highlightsNothingAt(claimed.center()));
    EXPECT_TRUE(app.answersAndEnds());
}

// Over a GTK 4 program where its own figures would mislead: the pointer into a modal dialog over
// its window (GTK 4 marks the dialog visible, never showing: the window beneath must not win), and
// into the window filling the screen from its top left, as maximised (its window-relative frame
// then lies inside the window, yet is not where the window shows it). The button the pointer is
// over is highlighted where the screen shows it, and a click writes it.
TEST(ElementCaptureProcess, AGtk4ButtonIsCapturedInADialogOverItsWindowAndInAWindowFillingTheScreen) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    struct Case {
        const char* name;
        QStringList options;
        QString shownTitle; // the window the button is in
        QString button;
        bool blue;
        bool fillScreen;
    };
    const QString title = QStringLiteral("ZrGtk4Fixture");
    const Case cases[] = {
        {"a modal dialog over the window",
         {QStringLiteral("--dialog")},
         title + QStringLiteral(" Dialog"),
         QStringLiteral("Inside"),
         true,
         false},
        {"the window filling the screen from its top left",
         {},
         title,
         QStringLiteral("Capture"),
         false,
         true},
    };
    ElementCaptureApp app;
    ASSERT_TRUE(app.start()) << logText(app.home).toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // openbox fills the screen with a window as asked; GNOME's and KWin's managers place and
        // frame it their own way.
        if (c.fillScreen && qEnvironmentVariable("ZR_TEST_WM", QStringLiteral("openbox")) != "openbox")
            continue;
        Gtk4Window gtk(title, c.options);
        QString id;
        // Python and GTK 4 take a while to start on a loaded machine.
        ASSERT_TRUE(waitUntil([&] { return !(id = windowTitled(c.shownTitle)).isEmpty(); }, 30000))
            << "the GTK 4 window never showed";
        if (c.fillScreen) {
            xdotool({"windowmove", "--sync", id, "0", "0"});
            xdotool({"windowsize", "--sync", id, "100%", "100%"});
        }
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        QRect button;
        QRect seen;
        // At its place and at the size GTK gives it, the same in two grabs (a compositor's opening
        // effect draws it smaller for a while, and GTK lays a resized window out anew).
        ASSERT_TRUE(waitUntil(
            [&] {
                const QRect window = windowIdGeometry(id);
                if (c.fillScreen && window != QRect(QPoint(0, 0), screen))
                    return false;
                const QRect claimed =
                    accessibleExtents(gtk.pid(), c.button, ATSPI_ROLE_PUSH_BUTTON, ATSPI_STATE_VISIBLE)
                        .value(0);
                seen = colourBox(window, c.blue);
                const bool settled = !seen.isEmpty() && seen.size() == claimed.size() && seen == button;
                button = seen;
                return settled;
            },
            30000))
            << "the button never settled: " << seen.x() << "," << seen.y() << " " << seen.width() << "x"
            << seen.height();
        ASSERT_TRUE(app.highlight(button));
        ASSERT_TRUE(app.clickWrites(button.size()));
    }
    EXPECT_TRUE(app.answersAndEnds());
}
