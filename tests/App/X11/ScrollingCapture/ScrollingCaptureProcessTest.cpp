#include "../ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/TestCompositor.h"

#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace {

QString output(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Our mapped windows whose name is `name`.
QStringList visibleWindows(const QString& name) {
    return output("xdotool", {"search", "--onlyvisible", "--name", "^" + name + "$"})
        .split(u'\n', Qt::SkipEmptyParts);
}

QRect geometryOf(const QString& id) {
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString& line : output("xdotool", {"getwindowgeometry", "--shell", id}).split(u'\n')) {
        const int value = line.section(u'=', 1).toInt();
        if (line.startsWith("X="))
            x = value;
        else if (line.startsWith("Y="))
            y = value;
        else if (line.startsWith("WIDTH="))
            w = value;
        else if (line.startsWith("HEIGHT="))
            h = value;
    }
    return {x, y, w, h};
}

// The page window of another process: a tall page scrolled 40 pixels a wheel click.
class PageWindow {
public:
    explicit PageWindow(const QString& dumpPath) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ASAN_OPTIONS"));
        m_process.setProcessEnvironment(env);
        const QString helper =
            QDir(qEnvironmentVariable("ZR_BINARY_DIR")).filePath("tests/support/zr_test_window");
        m_process.start(helper,
                        {"--scroll-page", "5", "--frame", "200,120,760,700", "--pixels-per-click", "40",
                         "--page-height", "3200", "--window-title", "Scroll page", "--dump-page", dumpPath});
        m_process.waitForStarted(5000);
    }
    ~PageWindow() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    // "viewport X Y W H" once shown.
    QRect viewport() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000) {
            m_text += QString::fromUtf8(m_process.readAllStandardOutput());
            for (const QString& line : m_text.split(u'\n'))
                if (line.startsWith("viewport ")) {
                    const QStringList v = line.split(u' ');
                    if (v.size() == 5)
                        return {v[1].toInt(), v[2].toInt(), v[3].toInt(), v[4].toInt()};
                }
            m_process.waitForReadyRead(100);
        }
        return {};
    }
    int lastOffset() {
        m_text += QString::fromUtf8(m_process.readAllStandardOutput());
        int offset = 0;
        for (const QString& line : m_text.split(u'\n'))
            if (line.startsWith("scrolled "))
                offset = line.mid(9).toInt();
        return offset;
    }

private:
    QProcess m_process;
    QString m_text;
};

struct Instance {
    TempHome home;
    QString exportFolder = home.filePath(QStringLiteral("Out"));
    QProcess app;

    explicit Instance(const QVariantMap& settings = {}) {
        UserDefaults defaults(home.filePath(QStringLiteral(".config/com.zelk.screenshot/defaults.json")));
        defaults.set(QStringLiteral("exportLocation"), exportFolder);
        for (auto it = settings.begin(); it != settings.end(); ++it)
            defaults.set(it.key(), it.value());
        defaults.synchronize();
    }
    ~Instance() {
        if (app.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
            app.waitForFinished(5000);
        }
    }
    bool start() { return startAndAwaitLaunch(app, home); }
    QString log() const { return logText(home); }
    bool waitForLog(const QString& line, int timeoutMs = 15000) {
        return waitForLogCount(line, 1, timeoutMs);
    }
    // Until the log holds `line` at least `count` times.
    bool waitForLogCount(const QString& line, int count, int timeoutMs = 15000) {
        return waitServing(
            app, [&] { return logText(home).count(line) >= count; }, timeoutMs);
    }
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
        return waitServing(app, done, timeoutMs);
    }
    QRect window(const QString& name) const {
        const QStringList ids = visibleWindows(name);
        return ids.isEmpty() ? QRect() : geometryOf(ids.first());
    }
    // The route, a drag over the page, and the session's Start bar.
    bool beginSession(QPoint from, QPoint to) {
        const QString activated = QStringLiteral("Area selection window activated {");
        const QString ready = QStringLiteral("Scrolling capture session ready");
        const QString text = logText(home);
        const int overlays = text.count(activated), sessions = text.count(ready);
        if (!::send(home, QStringLiteral("zurivedizoduvu://capture/scrolling")) ||
            !waitForLogCount(activated, overlays + 1))
            return false;
        QTest::qWait(400);
        drag(from, to);
        return waitForLogCount(ready, sessions + 1) &&
               waitFor([&] { return !window("Zizadirevo start").isEmpty(); });
    }
    bool pressStart() {
        const QRect start = window("Zizadirevo start");
        if (start.isEmpty())
            return false;
        QTest::qWait(300);
        clickAt(start.center());
        return waitFor([&] {
            return window("Zizadirevo start").isEmpty() && !window("Zizadirevo result bar").isEmpty();
        });
    }
    // One of Edit, Download, Close and Copy: 32-point buttons 4 apart inside the bar's padding.
    void pressResult(int item) {
        const QRect bar = window("Zizadirevo result bar");
        clickAt(bar.topLeft() + QPoint(14 + 4 + 16 + item * 36, 14 + 40 + 20));
    }
    bool noSessionWindowShows() const {
        for (const char* name :
             {"Zizadirevo start", "Zizadirevo help", "Zizadirevo help card", "Zizadirevo autoscroll",
              "Zizadirevo result bar", "Zizadirevo message", "Zizadirevo preview"})
            if (!visibleWindows(QString::fromLatin1(name)).isEmpty())
                return false;
        return true;
    }
};

void wheel(QPoint at, const QString& button, int clicks, int pauseMs) {
    xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    for (int i = 0; i < clicks; ++i) {
        xdotool({"click", button});
        QTest::qWait(pauseMs);
    }
}

QImage clipboardImage(const QString& folder) {
    const QString png = QDir(folder).filePath("clip.png");
    QProcess p;
    p.setStandardOutputFile(png);
    p.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
    p.waitForFinished(10000);
    return QImage(png);
}

// The image is rows of the page, column range `x` on, contiguous from some row: no gap, no row
// twice, nothing of ours in it.
::testing::AssertionResult isContiguousCropAt(const QImage& image, const QImage& page, int x) {
    if (image.isNull() || page.isNull())
        return ::testing::AssertionFailure() << "no image";
    const QImage a = image.convertToFormat(QImage::Format_RGB32);
    const QImage p = page.convertToFormat(QImage::Format_RGB32);
    if (x < 0 || x + a.width() > p.width())
        return ::testing::AssertionFailure() << "wider than the page";
    const auto rowMatches = [&](int imageRow, int pageRow) {
        const auto* ar = reinterpret_cast<const QRgb*>(a.constScanLine(imageRow));
        const auto* pr = reinterpret_cast<const QRgb*>(p.constScanLine(pageRow)) + x;
        return std::equal(ar, ar + a.width(), pr);
    };
    for (int start = 0; start + a.height() <= p.height(); ++start) {
        int y = 0;
        while (y < a.height() && rowMatches(y, start + y))
            ++y;
        if (y == a.height())
            return ::testing::AssertionSuccess() << "rows " << start << " on";
    }
    return ::testing::AssertionFailure()
           << "no run of page rows matches the " << a.width() << "x" << a.height() << " image";
}

// The same, the columns found within two of `x` (the selection may round its edge).
::testing::AssertionResult isContiguousCrop(const QImage& image, const QImage& page, int x) {
    ::testing::AssertionResult last = ::testing::AssertionFailure();
    for (int dx : {0, -1, 1, -2, 2}) {
        last = isContiguousCropAt(image, page, x + dx);
        if (last)
            return last;
    }
    return last;
}

class ScrollingCaptureProcess : public ::testing::TestWithParam<bool> {};

} // namespace

// Start, twelve wheel clicks over the region: the preview grows, and Copy puts a pixel-exact
// tall crop of the page on the clipboard; the windows the view model hid come back.
TEST_P(ScrollingCaptureProcess, ScrollingThenCopyPutsTheTallPageOnTheClipboard) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    Instance instance;
    const QString pagePng = instance.home.filePath("page.png");
    PageWindow page(pagePng);
    const QRect viewport = page.viewport();
    ASSERT_FALSE(viewport.isEmpty());
    ASSERT_TRUE(instance.start());
    const QRect region(viewport.x() + 120, viewport.y() + 100, 440, 300);
    ASSERT_TRUE(instance.beginSession(region.topLeft(), region.bottomRight() + QPoint(1, 1)));
    ASSERT_TRUE(instance.pressStart());
    ASSERT_TRUE(instance.waitFor([&] { return !instance.window("Zizadirevo preview").isEmpty(); }));
    const int firstHeight = instance.window("Zizadirevo preview").height();
    wheel(region.center(), "5", 12, 450);
    ASSERT_TRUE(instance.waitFor([&] { return page.lastOffset() >= 400; }));
    ASSERT_TRUE(instance.waitFor([&] {
        return instance.window("Zizadirevo preview").height() > firstHeight + 40;
    })) << "preview "
        << firstHeight << " -> " << instance.window("Zizadirevo preview").height();
    QTest::qWait(600);
    instance.pressResult(3);
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Scrolling capture session metrics {")));
    EXPECT_TRUE(instance.log().contains("reason=copied"));
    ASSERT_TRUE(instance.waitFor([&] { return instance.noSessionWindowShows(); }));
    const QImage copied = clipboardImage(instance.home.path());
    ASSERT_FALSE(copied.isNull());
    EXPECT_NEAR(copied.width(), region.width(), 1);
    EXPECT_GE(copied.height(), region.height() + 400);
    EXPECT_TRUE(isContiguousCrop(copied, QImage(pagePng), region.x() - viewport.x()));
}

// Download writes the set format with a history row; Edit opens the editor on a PNG among the
// temporary captures.
TEST_P(ScrollingCaptureProcess, DownloadSavesWithAHistoryRowAndEditOpensTheEditor) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    Instance instance({{QStringLiteral("screenshot.format"), QStringLiteral("jpeg")},
                       {QStringLiteral("download.asksForLocation"), false}});
    PageWindow page(instance.home.filePath("page.png"));
    const QRect viewport = page.viewport();
    ASSERT_FALSE(viewport.isEmpty());
    ASSERT_TRUE(instance.start());
    const QRect region(viewport.x() + 120, viewport.y() + 100, 440, 300);
    ASSERT_TRUE(instance.beginSession(region.topLeft(), region.bottomRight() + QPoint(1, 1)));
    ASSERT_TRUE(instance.pressStart());
    wheel(region.center(), "5", 4, 450);
    QTest::qWait(600);
    instance.pressResult(1);
    ASSERT_TRUE(instance.waitFor([&] { return !filesUnder(instance.exportFolder).isEmpty(); }, 15000));
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("reason=download")));
    const QString saved = filesUnder(instance.exportFolder).first();
    EXPECT_TRUE(saved.endsWith(".jpg") || saved.endsWith(".jpeg")) << saved.toStdString();
    const QString database = instance.home.filePath(".local/share/Zelk Rovozizoro/zurivedizoduvu.db");
    EXPECT_TRUE(instance.waitFor(
        [&] {
            return ::run("sqlite3", {database, "SELECT count(*) FROM captureHistoryRecord"}) == "1";
        },
        10000));

    ASSERT_TRUE(instance.beginSession(region.topLeft(), region.bottomRight() + QPoint(1, 1)));
    ASSERT_TRUE(instance.pressStart());
    wheel(region.center(), "5", 3, 450);
    QTest::qWait(600);
    instance.pressResult(0);
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Annotate window opened for URL ")));
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("reason=edit")));
    // The editor's file: a PNG among the temporary captures, not announced to the export folder.
    const QString log = instance.log();
    const qsizetype at = log.indexOf(QStringLiteral("Annotate window opened for URL "));
    const QString name = log.mid(at + 31).section(u'\n', 0, 0).section(u' ', 0, 0).trimmed();
    EXPECT_TRUE(name.endsWith(".png")) << name.toStdString();
    EXPECT_TRUE(QFile::exists(instance.home.filePath(".local/share/Zelk Rovozizoro/Captures/" + name)))
        << name.toStdString();
    EXPECT_EQ(filesUnder(instance.exportFolder).size(), 1);
}

// Escape before Start and while capturing ends the session with every panel and border gone;
// wheel clicks beyond the region change nothing.
TEST_P(ScrollingCaptureProcess, EscapeEndsTheSessionAndStrayScrollsAreIgnored) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    Instance instance;
    PageWindow page(instance.home.filePath("page.png"));
    const QRect viewport = page.viewport();
    ASSERT_FALSE(viewport.isEmpty());
    ASSERT_TRUE(instance.start());
    const QRect region(viewport.x() + 120, viewport.y() + 100, 440, 300);

    ASSERT_TRUE(instance.beginSession(region.topLeft(), region.bottomRight() + QPoint(1, 1)));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(instance.waitFor([&] { return instance.noSessionWindowShows(); }));
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("preStartEscapeCancels=1")));

    ASSERT_TRUE(instance.beginSession(region.topLeft(), region.bottomRight() + QPoint(1, 1)));
    ASSERT_TRUE(instance.pressStart());
    ASSERT_TRUE(instance.waitFor([&] { return !instance.window("Zizadirevo preview").isEmpty(); }));
    const int before = instance.window("Zizadirevo preview").height();
    wheel(QPoint(region.right() + 34, region.center().y()), "5", 4, 300);
    QTest::qWait(800);
    EXPECT_EQ(instance.window("Zizadirevo preview").height(), before);
    xdotool({"key", "Escape"});
    ASSERT_TRUE(instance.waitFor([&] { return instance.noSessionWindowShows(); }));
    EXPECT_TRUE(instance.waitForLogCount(QStringLiteral("reason=cancelled"), 2));
}

INSTANTIATE_TEST_SUITE_P(, ScrollingCaptureProcess, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Composited" : "Plain"; });
