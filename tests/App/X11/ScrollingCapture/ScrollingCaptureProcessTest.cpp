// The scrolling-capture road through a running instance on the test display: the route, a drag
// over the page window, Start, wheel clicks, and Copy, Download, Edit or Escape.
#include "App/X11/ScrollingCapture/ScrollingProcessSupport.h"

#include "support/TestCompositor.h"
#include "support/TestWindowProcess.h"

#include <QRegion>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Where the first row of `part` lies in `page`, searched near `expectedTop`; -1 when nowhere.
int rowInPage(const QImage& page, const QImage& part, int x0) {
    for (int top = 0; top + part.height() <= page.height(); ++top) {
        bool same = true;
        for (int x = 0; x < part.width() && same; ++x)
            same = page.pixel(x0 + x, top) == part.pixel(x, 0);
        if (same && page.copy(x0, top, part.width(), part.height()) == part)
            return top;
    }
    return -1;
}

struct Session : ScrollingInstance {
    QString exportFolder = home.filePath(QStringLiteral("Out"));
    QTemporaryDir scratch;
    std::unique_ptr<TestWindowProcess> page;
    QRect pageFrame; // root coordinates
    QRect region;
    // Where the region's last row lies, when not where `regionAbove` puts it.
    std::optional<int> regionBottom;

    explicit Session(const QVariantMap& settings = {}) : ScrollingInstance(settings) {}
    QString pagePath() const { return scratch.filePath(QStringLiteral("page.png")); }

    // The page window, the instance, the route and a drag of a 440 × 440 region inside the page
    // (reaching `regionAbove` rows above the scrolling part, over a header). `beforeRoute` runs once
    // the instance is up.
    bool open(const std::function<void(TestWindowProcess::Options&)>& tweak = {}, int regionAbove = -80,
              const std::function<bool()>& beforeRoute = {}) {
        TestWindowProcess::Options options;
        options.windowClass = QStringLiteral("ScrollPage");
        options.title = QStringLiteral("Scroll page");
        options.geometry = QRect(100, 60, 720, 900);
        options.type = QStringLiteral("popup-menu"); // unmanaged: exactly at its frame
        options.scrollPage = 7;
        options.dumpPage = pagePath();
        if (tweak)
            tweak(options);
        pageFrame = options.geometry;
        page = std::make_unique<TestWindowProcess>(options);
        if (!page->waitUntilPageShown())
            return false;
        if (!startAndAwaitLaunch(app, home))
            return false;
        if (beforeRoute && !beforeRoute())
            return false;
        region = QRect(page->viewport()->topLeft() + QPoint(120, -regionAbove), QSize(440, 440));
        if (regionBottom)
            region.moveBottom(*regionBottom);
        if (!::send(home, QStringLiteral("zurivedizoduvu://capture/scrolling")) ||
            !waitForLog(QStringLiteral("Area selection window activated {")) ||
            !waitServing(
                app, [&] { return selectionOverlayReady(log()); }, 15000))
            return false;
        drag(region.topLeft(), region.bottomRight());
        return waitForLog(QStringLiteral("Scrolling capture session ready {rect=440x440}"));
    }
    bool start() { return pressStartAndAwaitPreview(app); }
    // One wheel click at `at`, once the page has moved and the preview has had time to grow.
    void wheel(QPoint at, const QString& button = QStringLiteral("5"), bool expectGrowth = true) {
        const int scrolls = page->scrollCount();
        const int before = mappedWindow(QStringLiteral("scrolling-capture.preview")).height();
        clickAtPoint(at, button);
        if (button == "4" || button == "5")
            waitServing(
                app, [&] { return page->scrollCount() > scrolls; }, 3000);
        if (expectGrowth)
            waitServing(
                app,
                [&] { return mappedWindow(QStringLiteral("scrolling-capture.preview")).height() > before; },
                3000);
        QTest::qWait(150);
    }
    // A result-bar button: edit, download, close, copy from the left.
    [[nodiscard]] bool pressResult(int index) { return pressResultButton(region, index); }
    // Copy on the result bar, then what it put on the clipboard and the page it was taken from.
    ::testing::AssertionResult copyFromResultBar(QImage& copied, QImage& pageImage) {
        if (!pressResult(3))
            return ::testing::AssertionFailure() << "no result bar";
        if (!waitForLog(QStringLiteral("reason=copied")))
            return ::testing::AssertionFailure() << log().toStdString();
        copied = clipboardImage().convertToFormat(QImage::Format_RGB32);
        pageImage = QImage(pagePath()).convertToFormat(QImage::Format_RGB32);
        if (copied.isNull())
            return ::testing::AssertionFailure() << "nothing on the clipboard";
        return ::testing::AssertionSuccess();
    }
    // The page's column under the region's left edge.
    int regionColumn() const { return region.x() - page->viewport()->x(); }
    QStringList mappedSessionWindows() const {
        QStringList names;
        for (const char* name :
             {"scrolling-capture.start", "scrolling-capture.help", "scrolling-capture.pill",
              "scrolling-capture.result-bar", "scrolling-capture.message", "scrolling-capture.preview",
              "Recording region"})
            if (!mappedWindow(QString::fromLatin1(name)).isEmpty())
                names << QString::fromLatin1(name);
        return names;
    }
    bool waitUntilAllUnmapped() {
        return waitServing(
            app, [&] { return mappedSessionWindows().isEmpty(); }, 5000);
    }
};

class ScrollingCaptureProcess : public ::testing::TestWithParam<bool> {};

} // namespace

// Twelve wheel clicks grow the preview; Copy puts a contiguous crop of the page on the clipboard,
// with no chrome pixel in it. Clicks beyond the slop change nothing; a sideways click asks to
// scroll vertically.
TEST_P(ScrollingCaptureProcess, ScrollingThenCopyPutsTheTallPageOnTheClipboard) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    Session s;
    ASSERT_TRUE(s.open()) << s.log().toStdString();
    ASSERT_TRUE(s.start()) << s.log().toStdString();
    const QRect hint = mappedWindow(QStringLiteral("scrolling-capture.message"));
    EXPECT_FALSE(hint.isEmpty());
    const QPoint centre = s.region.center();
    s.wheel(centre);

    // 33 points right of the region: the page scrolls, the session does not; then back up.
    const int preview = mappedWindow(QStringLiteral("scrolling-capture.preview")).height();
    const QPoint outside(s.region.right() + 1 + 33, centre.y());
    s.wheel(outside, QStringLiteral("5"), false);
    s.wheel(outside, QStringLiteral("4"), false);
    QTest::qWait(500);
    EXPECT_EQ(mappedWindow(QStringLiteral("scrolling-capture.preview")).height(), preview);

    s.wheel(centre, QStringLiteral("7"), false);
    ASSERT_TRUE(waitServing(
        s.app, [&] { return !mappedWindow(QStringLiteral("scrolling-capture.message")).isEmpty(); }, 3000));
    // Laid out again for the shorter text.
    QRect sideways;
    EXPECT_TRUE(waitServing(
        s.app,
        [&] {
            sideways = mappedWindow(QStringLiteral("scrolling-capture.message"));
            return !sideways.isEmpty() && sideways.width() < hint.width();
        },
        3000))
        << sideways.width() << " wide, the hint " << hint.width();

    for (int i = 0; i < 11; ++i)
        s.wheel(centre);
    EXPECT_GT(mappedWindow(QStringLiteral("scrolling-capture.preview")).height(), preview);
    EXPECT_EQ(s.page->offset(), 12 * 40);
    QImage copied, pageImage;
    ASSERT_TRUE(s.copyFromResultBar(copied, pageImage));
    EXPECT_TRUE(s.waitUntilAllUnmapped()) << s.mappedSessionWindows().join(u' ').toStdString();

    EXPECT_EQ(copied.width(), 440);
    EXPECT_GE(copied.height(), 440 + 400);
    const int x0 = s.regionColumn();
    const int top = rowInPage(pageImage, copied, x0);
    EXPECT_EQ(top, s.region.y() - s.page->viewport()->y()) << "not a contiguous crop of the page";
    if (top != s.region.y() - s.page->viewport()->y() && qEnvironmentVariableIsSet("ZR_SCROLL_DEBUG")) {
        copied.save(qEnvironmentVariable("ZR_SCROLL_DEBUG") + QStringLiteral("/copied.png"));
        pageImage.save(qEnvironmentVariable("ZR_SCROLL_DEBUG") + QStringLiteral("/page.png"));
        QFile log(qEnvironmentVariable("ZR_SCROLL_DEBUG") + QStringLiteral("/app.log"));
        if (log.open(QIODevice::WriteOnly))
            log.write(s.log().toUtf8());
    }
}

// The region down to the screen's bottom edge: the chrome goes above it, and under a compositor its
// shadow once fell into the region's first rows, darker than the page there. The copy is the page.
TEST_P(ScrollingCaptureProcess, ARegionDownToTheScreensBottomIsCopiedWithoutTheChromesShadow) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    Session s;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    s.regionBottom = screen.bottom();
    ASSERT_TRUE(s.open([&](TestWindowProcess::Options& o) {
        o.geometry = QRect(100, screen.bottom() + 1 - 900, 720, 900);
    })) << s.log().toStdString();
    ASSERT_GE(s.region.top(), s.page->viewport()->top());
    ASSERT_TRUE(s.start()) << s.log().toStdString();
    for (int i = 0; i < 3; ++i)
        s.wheel(s.region.center());
    QImage copied, pageImage;
    ASSERT_TRUE(s.copyFromResultBar(copied, pageImage));
    const int x0 = s.regionColumn();
    const int expectedTop = s.region.y() - s.page->viewport()->y();
    const QImage firstRows = copied.copy(0, 0, copied.width(), 4);
    EXPECT_EQ(firstRows, pageImage.copy(x0, expectedTop, copied.width(), 4))
        << "the first rows are not the page's";
    EXPECT_EQ(rowInPage(pageImage, copied, x0), expectedTop) << "not a contiguous crop of the page";
}

// A page whose heading sticks to the top of the view once scrolled past, and clicks of 200 rows:
// the first click leaves the bar over rows that showed the page, the next is past any overlap
// with the first frame. The copy is the page itself, the bar in it once, at its place.
TEST_P(ScrollingCaptureProcess, APageUnderAHeadingThatSticksIsCopiedWhole) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    Session s;
    ASSERT_TRUE(s.open(
        [](TestWindowProcess::Options& o) {
            o.pixelsPerClick = 200;
            o.stickyBar = 40;
        },
        0))
        << s.log().toStdString();
    ASSERT_TRUE(s.start()) << s.log().toStdString();
    for (int i = 0; i < 4; ++i)
        s.wheel(s.region.center());
    EXPECT_EQ(s.page->offset(), 4 * 200);
    QImage copied, pageImage;
    ASSERT_TRUE(s.copyFromResultBar(copied, pageImage));
    const int x0 = s.regionColumn();
    EXPECT_EQ(copied.height(), 440 + 4 * 200) << s.log().toStdString();
    EXPECT_EQ(rowInPage(pageImage, copied, x0), 0) << "not the page from its top";
}

// Download writes the image in the set format into the export folder, with a history row.
TEST_P(ScrollingCaptureProcess, DownloadWritesTheSetFormatWithAHistoryRow) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    Session s({{QStringLiteral("screenshot.format"), QStringLiteral("jpeg")}});
    ASSERT_TRUE(s.open()) << s.log().toStdString();
    ASSERT_TRUE(s.start()) << s.log().toStdString();
    for (int i = 0; i < 4; ++i)
        s.wheel(s.region.center());
    ASSERT_TRUE(s.pressResult(1)) << "no result bar";
    ASSERT_TRUE(s.waitForLog(QStringLiteral("reason=download"))) << s.log().toStdString();
    ASSERT_TRUE(s.waitForLog(QStringLiteral("Rovozizoro queued for history"))) << s.log().toStdString();
    const QStringList files = QDir(s.exportFolder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.first().endsWith(QStringLiteral(".jpg"))) << files.first().toStdString();
    const QString path = QDir(s.exportFolder).filePath(files.first());
    const QImage saved(path);
    EXPECT_EQ(saved.width(), 440);
    EXPECT_GE(saved.height(), 440 + 3 * 40);
    const QString database =
        s.home.filePath(QStringLiteral(".local/share/Zelk Rovozizoro/zurivedizoduvu.db"));
    const auto historyRows = [&] {
        return run(QStringLiteral("sqlite3"),
                   {database,
                    QStringLiteral("SELECT count(*) FROM captureHistoryRecord WHERE filePath = '%1'")
                        .arg(path)})
            .trimmed();
    };
    EXPECT_TRUE(waitServing(
        s.app, [&] { return historyRows() == QStringLiteral("1"); }, 5000))
        << historyRows().toStdString();
    EXPECT_TRUE(s.waitUntilAllUnmapped());
}

// Edit saves a PNG among the temporary captures and opens the editor on it.
TEST_P(ScrollingCaptureProcess, EditOpensTheEditorOnATemporaryPng) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    Session s;
    ASSERT_TRUE(s.open()) << s.log().toStdString();
    ASSERT_TRUE(s.start()) << s.log().toStdString();
    for (int i = 0; i < 3; ++i)
        s.wheel(s.region.center());
    ASSERT_TRUE(s.pressResult(0)) << "no result bar";
    ASSERT_TRUE(s.waitForLog(QStringLiteral("reason=edit"))) << s.log().toStdString();
    ASSERT_TRUE(s.waitForLog(QStringLiteral("Annotate window opened"))) << s.log().toStdString();
    QStringList temporary;
    for (const QString& f : filesUnder(s.home.path()))
        if (f.contains(QStringLiteral("/Captures/")) && f.endsWith(QStringLiteral(".png")))
            temporary << f;
    ASSERT_EQ(temporary.size(), 1) << temporary.join(u' ').toStdString();
    EXPECT_GE(QImage(temporary.first()).height(), 440 + 2 * 40);
    EXPECT_TRUE(QDir(s.exportFolder).entryList(QDir::Files).isEmpty());
}

// Escape before Start and while capturing ends the session with every panel and border unmapped,
// and the window of ours that the selection hid is back.
TEST_P(ScrollingCaptureProcess, EscapeBeforeStartAndWhileCapturingUnmapsEverything) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    Session s;
    const QString settings = QStringLiteral("General — Zelk Rovozizoro");
    const auto settingsShown = [&] {
        return waitServing(
            s.app, [&] { return !mappedWindow(settings).isEmpty(); }, 10000);
    };
    ASSERT_TRUE(s.open({}, -80, [&] {
        return ::send(s.home, QStringLiteral("zurivedizoduvu://settings/general")) && settingsShown();
    })) << s.log().toStdString();
    EXPECT_TRUE(mappedWindow(settings).isEmpty()); // hidden for the session
    ASSERT_TRUE(waitServing(
        s.app, [&] { return !mappedWindow(QStringLiteral("scrolling-capture.start")).isEmpty(); }, 5000));
    EXPECT_FALSE(mappedWindow(QStringLiteral("Recording region")).isEmpty());
    xdotool({"key", "Escape"});
    ASSERT_TRUE(s.waitForLog(QStringLiteral("preStartEscapeCancels=1"))) << s.log().toStdString();
    EXPECT_TRUE(s.waitUntilAllUnmapped()) << s.mappedSessionWindows().join(u' ').toStdString();
    EXPECT_TRUE(settingsShown());

    ASSERT_TRUE(::send(s.home, QStringLiteral("zurivedizoduvu://capture/scrolling")));
    ASSERT_TRUE(s.waitForLog(QStringLiteral("Area selection window activated {"), 15000, 2));
    ASSERT_TRUE(waitServing(
        s.app, [&] { return selectionOverlayReady(s.log()); }, 15000));
    drag(s.region.topLeft(), s.region.bottomRight());
    ASSERT_TRUE(s.waitForLog(QStringLiteral("Scrolling capture session ready {"), 15000, 2));
    ASSERT_TRUE(s.start()) << s.log().toStdString();
    s.wheel(s.region.center());
    xdotool({"key", "Escape"});
    ASSERT_TRUE(s.waitForLog(QStringLiteral("reason=cancelled"), 15000, 2)) << s.log().toStdString();
    EXPECT_TRUE(s.waitUntilAllUnmapped()) << s.mappedSessionWindows().join(u' ').toStdString();
    EXPECT_TRUE(settingsShown());
}

// A compositing manager that stops mid-capture (or starts, on a bare desktop) leaves the page around
// the region and the chrome as it showed before the session (dimmed under a compositor): no panel's
// shadow margin and no part of the region's full-screen border turns black.
TEST_P(ScrollingCaptureProcess, ACompositorChangingMidCaptureLeavesThePageAroundTheChrome) {
    std::optional<TestCompositor> compositor;
    if (GetParam()) {
        compositor.emplace();
        ASSERT_TRUE(compositor->isRunning()) << "xcompmgr did not start";
    }
    Session s;
    QImage before;
    ASSERT_TRUE(s.open({}, -80, [&] {
        before = screenArea(s.pageFrame);
        return !before.isNull();
    })) << s.log().toStdString();
    ASSERT_TRUE(s.start()) << s.log().toStdString();
    if (compositor) {
        compositor.reset();
    } else {
        compositor.emplace();
        ASSERT_TRUE(compositor->isRunning()) << "xcompmgr did not start";
    }
    // The page's pixels that are not as before, outside the region with its border and the chrome:
    // under a compositor the border dims the screen around the region by half.
    QImage seen;
    const auto changed = [&] {
        const QRect page = s.pageFrame;
        seen = screenArea(page);
        QRegion counted = QRegion(seen.rect()) - s.region.adjusted(-4, -4, 4, 4).translated(-page.topLeft());
        for (const QString& name : s.mappedSessionWindows())
            if (name != QLatin1String("Recording region"))
                counted -= mappedWindow(name).translated(-page.topLeft());
        return pixelsOtherThan(seen, before, counted, bool(compositor));
    };
    if (!waitServing(
            s.app, [&] { return changed() == 0; }, 5000)) {
        const QString path = QDir::temp().filePath(QStringLiteral("scrolling-compositor-changed.png"));
        seen.save(path);
        ADD_FAILURE() << changed() << " pixels of the page around the session changed (" << path.toStdString()
                      << ")";
    }
    xdotool({"key", "Escape"});
    EXPECT_TRUE(s.waitForLog(QStringLiteral("reason=cancelled"))) << s.log().toStdString();
}

// MARK: - Automatic scrolling

namespace {

QPoint pointerLocation() {
    int x = -1, y = -1;
    for (const QString& line : run(QStringLiteral("xdotool"), {"getmouselocation", "--shell"}).split(u'\n')) {
        if (line.startsWith("X="))
            x = line.mid(2).toInt();
        else if (line.startsWith("Y="))
            y = line.mid(2).toInt();
    }
    return {x, y};
}

// Clicks the pill once the first frame is in, where it stays (a window that has just mapped may
// still be moved into place); the point it clicked.
QPoint pressAutoscroll() {
    const QRect pill = settled([] { return mappedWindow(QStringLiteral("scrolling-capture.pill")); },
                               [](const QRect& r) { return !r.isEmpty(); })
                           .value_or(QRect());
    EXPECT_FALSE(pill.isEmpty()) << "the pill never showed";
    const QPoint at = pill.center();
    clickAtPoint(at);
    return at;
}

} // namespace

// The pill scrolls the page to its end by itself, whatever one click scrolls and over a header
// that stays put: the capture halts at the bottom, the pointer goes back to the pill, and Copy
// gives the region's first row down to the last row the page brought into it.
TEST_P(ScrollingCaptureProcess, AutoscrollReachesTheEndAndCopiesTheWholePage) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    // A step is one click until a click is learned, then as many clicks as fit in 104 rows. The
    // first four pages end whole steps away; the others a few rows into the last step (7, 16, 5
    // and 11 rows), which then moves the page far less than expected.
    struct Case {
        int pixelsPerClick;
        int header;
        int pageHeight;
    };
    for (const Case c : {Case{20, 0, 1800}, Case{53, 0, 1800}, Case{120, 0, 1800}, Case{40, 48, 1752},
                         Case{20, 0, 1727}, Case{53, 0, 1817}, Case{120, 0, 1745}, Case{40, 48, 1723}}) {
        SCOPED_TRACE(testing::Message() << c.pixelsPerClick << " px per click, header " << c.header
                                        << ", page " << c.pageHeight);
        Session s;
        ASSERT_TRUE(s.open(
            [&](TestWindowProcess::Options& o) {
                o.pixelsPerClick = c.pixelsPerClick;
                o.pageHeight = c.pageHeight;
                o.stickyHeader = c.header;
                // A region at the window's top edge: lower, so that the message bubble sits above it.
                if (c.header > 0)
                    o.geometry = QRect(100, 200, 720, 800);
            },
            c.header > 0 ? c.header : -80))
            << s.log().toStdString();
        ASSERT_TRUE(s.start()) << s.log().toStdString();
        const QPoint clicked = pressAutoscroll();
        ASSERT_TRUE(s.waitForLog(QStringLiteral("Scrolling capture auto-scroll ended {"), 60000))
            << s.log().toStdString();
        EXPECT_TRUE(s.log().contains(QStringLiteral("message=You've reached the bottom of this page")))
            << s.log().toStdString();
        EXPECT_TRUE(s.log().contains(QStringLiteral("phase=stopped"))) << s.log().toStdString();
        const int maxOffset = c.pageHeight - s.page->viewport()->height();
        EXPECT_EQ(s.page->offset(), maxOffset);
        EXPECT_FALSE(mappedWindow(QStringLiteral("scrolling-capture.message")).isEmpty());
        EXPECT_FALSE(mappedWindow(QStringLiteral("scrolling-capture.result-bar")).isEmpty());
        EXPECT_EQ(pointerLocation(), clicked);
        QImage copied, pageImage;
        ASSERT_TRUE(s.copyFromResultBar(copied, pageImage));
        EXPECT_EQ(copied.size(), QSize(440, 440 + maxOffset));
        // Below the header, one contiguous crop of the page from the region's first page row.
        const QImage scrolled = copied.copy(0, c.header, 440, copied.height() - c.header);
        const int x0 = s.region.x() - s.page->viewport()->x();
        const int firstRow = std::max(0, s.region.y() - s.page->viewport()->y());
        const int top = rowInPage(pageImage, scrolled, x0);
        EXPECT_EQ(top, firstRow) << "not a contiguous crop of the page";
        if (top != firstRow && qEnvironmentVariableIsSet("ZR_SCROLL_DEBUG")) {
            const QString dir = qEnvironmentVariable("ZR_SCROLL_DEBUG");
            copied.save(dir + QStringLiteral("/auto-copied-%1.png").arg(c.pixelsPerClick));
            pageImage.save(dir + QStringLiteral("/auto-page-%1.png").arg(c.pixelsPerClick));
        }
    }
}

// Moving the pointer out of the region stops the run before its next click: a second page
// window under the pointer keeps its offset.
TEST_P(ScrollingCaptureProcess, AutoscrollStopsWhenThePointerLeavesTheRegion) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    Session s;
    ASSERT_TRUE(s.open([](TestWindowProcess::Options& o) { o.pixelsPerClick = 20; }))
        << s.log().toStdString();
    TestWindowProcess::Options other;
    other.windowClass = QStringLiteral("OtherPage");
    other.title = QStringLiteral("Other page");
    other.geometry = QRect(840, 60, 300, 600);
    other.type = QStringLiteral("popup-menu");
    other.scrollPage = 9;
    TestWindowProcess second(other);
    ASSERT_TRUE(second.waitUntilPageShown());
    ASSERT_TRUE(s.start()) << s.log().toStdString();
    pressAutoscroll();
    ASSERT_TRUE(waitServing(
        s.app, [&] { return s.page->scrollCount() >= 3; }, 10000));
    xdotool({"mousemove", "--sync", QString::number(second.viewport()->center().x()),
             QString::number(second.viewport()->center().y())});
    ASSERT_TRUE(s.waitForLog(QStringLiteral("Scrolling capture auto-scroll ended {"), 10000))
        << s.log().toStdString();
    EXPECT_TRUE(s.log().contains(QStringLiteral("stop=user-toggle"))) << s.log().toStdString();
    EXPECT_TRUE(s.log().contains(QStringLiteral("phase=capturing"))) << s.log().toStdString();
    const int scrolls = s.page->scrollCount();
    QTest::qWait(800);
    EXPECT_EQ(second.scrollCount(), 0);
    EXPECT_EQ(s.page->scrollCount(), scrolls);
}

INSTANTIATE_TEST_SUITE_P(CompositingManager, ScrollingCaptureProcess, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "WithXcompmgr" : "WithoutXcompmgr"; });
