/*
 * Drives the capture manager and its static helpers against a fake screen backend and checks what
 * comes out: files on disk, returned errors, log lines, signals and permission state. Most tests
 * build a CaptureFixture, arrange its displays or failures, start a coroutine on the manager and
 * complete it with run(). The fixture's backend, logger and defaults are shared with the manager,
 * so a change made to them between two calls shapes the next one, and tests clear the logger
 * before counting entries. The geometry, fringe and scale tests near their sections call static
 * functions with hand-computed numbers. Rectangles given to area captures are in y-up points,
 * while the backend's displays and the saved rows count down from the top.
 */
#include "CaptureTestSupport.h"

#include "Services/Capture/CaptureRowJournal.h"
#include "Services/Capture/PostCaptureActionHandler.h"
#include "Services/FileAccess/WebPEncoderService.h"
#include "support/FolderWatch.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPromise>
#include <QSignalSpy>
#include <QtConcurrentRun>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The file is closed before it is made executable: closing flushes the body, and Linux refuses to
// run a file that is still open for writing. The name is a parameter because the permission tests
// get different answers for differently named scripts.
QString writeScript(const QTemporaryDir& dir, const QString& name, const QByteArray& body) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The promise is finished before the load is returned, so whoever waits on it gets the failure at
// once. The failure travels as an outcome with its error set, not as an exception or a cancelled
// future.
std::shared_ptr<ShareableContentLoad> failedLoad() {
    QPromise<ShareableContentLoad::Outcome> promise;
    promise.start();
    ShareableContentLoad::Outcome outcome;
    outcome.error = {QStringLiteral("handed-down load failed")};
    promise.addResult(outcome);
    promise.finish();
    return std::make_shared<ShareableContentLoad>(promise.future());
}

// Neighbouring pixels differ, so a crop that is off by one row or column fails an image
// comparison; pixel (1, 0) is (7, 0, 3) and pixel (0, 1) is (0, 5, 3). qRgb sets alpha to 255,
// which makes premultiplied and straight values the same.
QImage pattern(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 5) & 0xff, ((x + y) * 3) & 0xff));
    return image;
}

// A missing file counts as 0 lines, which is how a test reads that the logging script was not
// launched. Each echo in the scripts ends its line with a newline, so newlines equal launches.
int countLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().count('\n');
}

} // namespace

// MARK: - Value types

TEST(CaptureValueTypes, DescriptionsResultsAndSelections) {
    EXPECT_EQ(CaptureError::unavailable("X").localizedDescription(), "X");
    EXPECT_EQ(CaptureError::captureFailed("X").localizedDescription(), "Capture failed: X");
    EXPECT_EQ(
        CaptureError::saveFailed(CaptureErrorText::couldNotCreateDirectory("denied")).localizedDescription(),
        "Failed to save screenshot: Could not create the save folder: denied");
    EXPECT_EQ(CaptureError::noDisplayFound().localizedDescription(), "No display found to capture");

    MultiDisplayScreenshotResult multi;
    // With neither a saved file nor a failure recorded, the primary result still carries an error,
    // so a caller is not left with an empty success.
    EXPECT_EQ(*multi.primaryCaptureResult().error(), CaptureError::noDisplayFound());
    // Files outrank failures: with two URLs and a cancelled display 3, the primary result is the
    // first URL.
    multi.savedURLs = {QUrl("file:///a.png"), QUrl("file:///b.png")};
    multi.failures.insert(3, CaptureError::cancelled());
    EXPECT_EQ(multi.primaryCaptureResult().url(), QUrl("file:///a.png"));

    EXPECT_EQ(ImageFormat::jpeg(0.8).fileExtension(), "jpg");
    EXPECT_EQ(ImageFormat::webp().utType(), "org.webmproject.webp");

    WindowCaptureTarget w{7,  QRectF(10, 20, 300, 200),       1, QString("T"), std::nullopt,
                          99, WindowCaptureTargetKind::normal};
    // A missing title is a different value from the title "T", so two otherwise equal targets
    // compare unequal.
    WindowCaptureTarget untitled = w;
    untitled.title.reset();
    EXPECT_FALSE(w == untitled);
    EXPECT_TRUE(CGRectMath::equal(AreaSelectionTarget::fromWindow(w).rect(), w.frame));
    // A plain rectangle with a window's exact frame is still no window target: equality covers the
    // kind of target as well as its geometry.
    EXPECT_FALSE(AreaSelectionTarget::fromRect(w.frame).windowTarget());
    EXPECT_FALSE(AreaSelectionTarget::fromRect(w.frame) == AreaSelectionTarget::fromWindow(w));

    // When no display set is passed, the set is made from the one display ID, so displayIDs can be
    // read without a special case.
    AreaSelectionResult single(AreaSelectionTarget::fromRect({0, 0, 5, 5}), 4, SelectionMode::screenshot);
    EXPECT_EQ(single.displayIDs, QSet<quint32>{4});
    EXPECT_FALSE(single.spansMultipleDisplays());
    AreaSelectionResult both(AreaSelectionTarget::fromRect({0, 0, 5, 5}), 4, SelectionMode::screenshot,
                             QSet<quint32>{4, 5});
    EXPECT_TRUE(both.spansMultipleDisplays());

    EXPECT_EQ(fromRaw<WindowCaptureTargetKind>(u"menuBarPopover"), WindowCaptureTargetKind::menuBarPopover);
    // An unknown raw string gives an empty result and does not fall back to some default kind.
    EXPECT_FALSE(fromRaw<WindowCaptureTargetKind>(u"popover"));
}

// MARK: - Permission

TEST(ScreenCapturePermission, ReadableDisplayGrantsWithoutChild) {
    QTemporaryDir scripts;
    const QString log = scripts.filePath("launches");
    // The probe would answer yes and leaves one line per launch, so a count of 0 below proves that
    // the grant came from reading the display and not from the child.
    const QString probe =
        writeScript(scripts, "zurivedizoduvu-probe", "echo x >> " + log.toUtf8() + "\nexit 0");
    CaptureFixture f([&](auto& d) { d.probeExecutable = probe; });
    run(f.manager->checkPermission());
    EXPECT_EQ(f.manager->permissionStatus(), ScreenRecordingPermissionStatus::granted());
    EXPECT_TRUE(f.manager->hasPermission());
    EXPECT_FALSE(f.manager->requiresRelaunchToActivate());
    EXPECT_EQ(countLines(log), 0);
    // Granting warms the standard cache.
    EXPECT_TRUE(f.manager->prefetchShareableContent(false, false));
}

TEST(ScreenCapturePermission, ChildProbeAnswers) {
    QTemporaryDir scripts;
    const QString log = scripts.filePath("launches");
    // The 0.2 second sleep keeps the first child running while the second caller arrives. Without
    // it the child could be gone by then, and a second launch would not show that sharing is
    // broken.
    const QString yes =
        writeScript(scripts, "zurivedizoduvu-yes", "echo x >> " + log.toUtf8() + "\nsleep 0.2\nexit 0");
    const QString no = writeScript(scripts, "zurivedizoduvu-no", "exit 1");
    const QString slow = writeScript(scripts, "zurivedizoduvu-slow", "sleep 5\nexit 0");
    const QString wrongName = writeScript(scripts, "other-probe", "exit 0");

    {
        CaptureFixture f([&](auto& d) { d.probeExecutable = yes; });
        f.backend.readable = false;
        // Two callers at once share one child.
        auto a = f.manager->probeScreenCapturePermission();
        // Both probes are started before either is run to its end; waiting for the first one here
        // would turn the check into two probes in a row.
        auto b = f.manager->probeScreenCapturePermission();
        EXPECT_TRUE(run(std::move(a)));
        EXPECT_TRUE(run(std::move(b)));
        EXPECT_EQ(countLines(log), 1);
        // This process cannot read the display although the child can, so the status is granted
        // and a relaunch is reported as needed. With a readable display, as in the test before,
        // the same status comes without the relaunch.
        run(f.manager->checkPermission());
        EXPECT_EQ(f.manager->permissionStatus(), ScreenRecordingPermissionStatus::granted());
        EXPECT_TRUE(f.manager->requiresRelaunchToActivate());
        EXPECT_FALSE(f.manager->prefetchShareableContent(false, false) ==
                     nullptr); // prefetch works when granted
    }
    {
        CaptureFixture f([&](auto& d) { d.probeExecutable = no; });
        f.backend.readable = false;
        run(f.manager->checkPermission());
        EXPECT_EQ(f.manager->permissionStatus(), ScreenRecordingPermissionStatus::notGranted());
        EXPECT_FALSE(f.manager->hasPermission());
        // Without the grant a prefetch hands back a null pointer and not a load that will fail, so
        // callers have to allow for null.
        EXPECT_EQ(f.manager->prefetchShareableContent(false, false), nullptr);
    }
    {
        CaptureFixture f([&](auto& d) { d.probeExecutable = slow; });
        QElapsedTimer clock;
        clock.start();
        // The slow script would exit 0 after 5 seconds. The answer must be false, since a child
        // that was cut off counts as a no, and the 3000 ms bound lies below the script's own run
        // time, so waiting for it to exit by itself would fail the test.
        EXPECT_FALSE(run(f.manager->probeScreenCapturePermission()));
        EXPECT_LT(clock.elapsed(), 3000); // the overrunning child was ended at the limit
    }
    {
        // This script exits 0, as the accepted one does, yet the answer is no: the file name is
        // part of what makes a probe acceptable, so renaming the scripts changes the outcome.
        CaptureFixture f([&](auto& d) { d.probeExecutable = wrongName; });
        EXPECT_FALSE(run(f.manager->probeScreenCapturePermission()));
    }
}

TEST(ScreenCapturePermission, IdentityIssuesMakeCapturesUnavailable) {
    CaptureFixture f([](auto& d) {
        // The issues are joined with a space into one text, which is used twice: as the detail of
        // the permission status and, unchanged, as the description of the error that a capture
        // returns.
        d.appIdentityIssues = [] { return QStringList{"First issue.", "Second issue."}; };
    });
    run(f.manager->checkPermission());
    EXPECT_EQ(
        f.manager->permissionStatus(),
        ScreenRecordingPermissionStatus::grantedButUnavailableDueToAppIdentity("First issue. Second issue."));
    EXPECT_FALSE(f.manager->hasPermission());
    const CaptureResult result =
        run(f.manager->captureArea({0, 0, 10, 10}, f.folder(), std::nullopt, ImageFormat::png(), false,
                                   CaptureExclusions{}, nullptr, {}));
    ASSERT_TRUE(result.error());
    EXPECT_EQ(result.error()->localizedDescription(), "First issue. Second issue.");
}

TEST(ScreenCapturePermission, DeniedCaptureNeverStartsCapturing) {
    CaptureFixture f;
    // Both ways to succeed are closed: the display cannot be read, and 100 listing failures are
    // more than the retries of one capture would use up. Failing the display read alone would
    // leave the listing as a way in.
    f.backend.readable = false;
    f.backend.contentFailuresLeft = 100;
    // The spy has to exist before the capture starts, or a change of the flag would go unseen and
    // the count of 0 would prove nothing.
    QSignalSpy capturing(f.manager.get(), &ScreenCaptureManager::isCapturingChanged);
    const auto result =
        run(f.manager->captureAllDisplays(f.folder(), std::nullopt, ImageFormat::png(), false,
                                          CaptureExclusions{}, false, nullptr, std::nullopt, {}));
    ASSERT_EQ(result.failures.size(), 1);
    // The denial is filed under display 1 although the request named no displays, so the failure
    // map is not empty even when nothing was attempted.
    EXPECT_EQ(result.failures.value(1), CaptureError::permissionDenied());
    EXPECT_EQ(capturing.count(), 0);
    EXPECT_EQ(result.acquisitionMilliseconds, 0);
}

// MARK: - Shareable content

TEST(ShareableContentCache, PrefetchReusesAndForcedReplaces) {
    CaptureFixture f;
    run(f.manager->checkPermission());
    // Loads are compared by pointer: an equal pointer means that the same load is being shared.
    // The forced call makes a new one and also stores it, which is why the unforced call after it
    // returns c and not a.
    auto a = f.manager->prefetchShareableContent(false, false);
    auto b = f.manager->prefetchShareableContent(false, false);
    EXPECT_EQ(a, b);
    auto c = f.manager->prefetchShareableContent(false, true);
    EXPECT_NE(a, c);
    EXPECT_EQ(f.manager->prefetchShareableContent(false, false), c);
    // A display change drops both entries.
    f.backend.setDisplays({FakeScreenCaptureBackend::makeDisplay(1, {0, 0}, {800, 600}, 1, Qt::red, true)});
    EXPECT_NE(f.manager->prefetchShareableContent(false, false), c);
}

TEST(ShareableContentCache, ResolutionOrderAndLogLines) {
    CaptureFixture f;
    run(f.manager->checkPermission());
    // checkPermission warms the cache and may log a load of its own; clearing here keeps the count
    // of one entry below tied to this lookup.
    f.logger.clear();
    auto content = run(f.manager->loadShareableContent(failedLoad(), false));
    ASSERT_TRUE(content);
    EXPECT_TRUE(f.logger.contains("Prefetched shareable content failed; refetching current content"));
    auto loaded = f.logger.entries("Shareable content loaded");
    ASSERT_EQ(loaded.size(), 1u);
    // The handed-down load fails, and the entry warmed by the permission check serves next, so the
    // source is "cached" even though a load was passed in.
    EXPECT_EQ(loaded[0].context->value("source"), "cached");
    EXPECT_EQ(loaded[0].context->value("mode"), "standard");

    // Cached and forced reload both fail: the second error is thrown and the entry dropped. Every
    // load fails meanwhile, whoever starts it: a load the permission started may still be on the
    // pool and would take one of a counted few.
    f.manager->invalidateShareableContentCache();
    f.backend.contentFailuresLeft = 1000;
    f.logger.clear();
    auto failed = run(f.manager->loadShareableContent(nullptr, true));
    ASSERT_FALSE(failed);
    EXPECT_TRUE(f.logger.contains("Cached shareable content failed; forcing refresh"));
    EXPECT_FALSE(f.logger.contains("Shareable content loaded"));

    // The next lookup loads afresh, then a cached entry serves.
    f.backend.contentFailuresLeft = 0;
    f.logger.clear();
    ASSERT_TRUE(run(f.manager->loadShareableContent(nullptr, true)));
    // The second argument of loadShareableContent picks the mode: true gives "desktop-inclusive",
    // false gave "standard" above.
    EXPECT_EQ(f.logger.entries("Shareable content loaded").at(0).context->value("mode"), "desktop-inclusive");
}

// A listing taken before monitors were set, moved or taken away (the change not told yet) is taken
// again: the snapshots and the area capture read the displays of the moment.
TEST(ShareableContentCache, AListingOfAnEarlierDisplayLayoutIsTakenAgain) {
    using D = FakeScreenCaptureBackend;
    // The steps between layouts cover a display that moves and grows, one that vanishes while the
    // primary shrinks, and a primary that grows alone. The last display has a different colour in
    // each layout, so pixels of a stale layout are recognised by colour as well as by size.
    const std::vector<std::vector<D::Display>> layouts{
        {D::makeDisplay(1, {0, 0}, {1280, 1080}, 1, Qt::red, true),
         D::makeDisplay(2, {1280, 0}, {640, 480}, 1, Qt::blue)},
        {D::makeDisplay(1, {0, 0}, {1280, 1080}, 1, Qt::red, true),
         D::makeDisplay(2, {1280, 200}, {800, 600}, 1, Qt::green)},
        {D::makeDisplay(1, {0, 0}, {1280, 720}, 1, Qt::yellow, true)},
        {D::makeDisplay(1, {0, 0}, {1920, 1080}, 1, Qt::magenta, true)},
    };
    CaptureFixture f;
    run(f.manager->checkPermission());
    for (size_t i = 0; i < layouts.size(); ++i) {
        const auto& layout = layouts[i];
        SCOPED_TRACE(i);
        // Listed on the layout before, then changed without a word.
        const auto listedBefore = [&] {
            // The index wraps, so layout 0 is preceded by layout 3: (0 + 4 − 1) % 4 = 3. Passing
            // false changes the fake displays without telling the manager, which keeps the cached
            // listing in place.
            f.backend.setDisplays(layouts[(i + layouts.size() - 1) % layouts.size()], false);
            auto load = f.manager->prefetchShareableContent(false, true);
            // The load has to be finished before the displays change. Otherwise it could still
            // read the new layout, and there would be no outdated listing to detect.
            load->waitForFinished();
            f.backend.setDisplays(layout, false);
            return load;
        };
        f.logger.clear();
        auto snapshots =
            run(f.manager->captureDisplaySnapshots(std::nullopt, false, CaptureExclusions{}, listedBefore()));
        ASSERT_TRUE(snapshots);
        ASSERT_EQ(snapshots->size(), qsizetype(layout.size()));
        // The displays have scale 1, so a snapshot's pixel size equals the frame's size in points.
        for (const D::Display& d : layout)
            EXPECT_EQ(snapshots->value(d.display.displayID).image.size(), d.display.frame.size());
        EXPECT_TRUE(f.logger.contains(
            "Prefetched shareable content predates the display layout; refetching current content"));

        // The frame comes from the manager's screens, which are y-up as captureArea expects; the
        // frame in the layout table is in root coordinates and would pick another area on displays
        // of unequal height.
        const CaptureScreen last = f.manager->screens().back();
        const CaptureResult area =
            run(f.manager->captureArea(last.frame, f.folder(), QString("area%1").arg(i), ImageFormat::png(),
                                       false, CaptureExclusions{}, listedBefore(), {}));
        ASSERT_TRUE(area.isSuccess());
        const QImage saved(area.url().toLocalFile());
        EXPECT_EQ(saved.size(), layout.back().display.frame.size());
        // The displays are filled with one colour, so the centre of the saved file can be compared
        // with any pixel of the source, here its corner.
        EXPECT_EQ(saved.pixelColor(saved.width() / 2, saved.height() / 2),
                  layout.back().image.pixelColor(0, 0));
    }
}

TEST(ShareableContentCache, DirectRequestWithoutPermission) {
    CaptureFixture f;
    // checkPermission is not called in this test, so no warmed entry exists and the lookup has to
    // load for itself.
    f.logger.clear();
    auto content = run(f.manager->loadShareableContent(nullptr, false));
    ASSERT_TRUE(content);
    EXPECT_EQ(f.logger.entries("Shareable content loaded").at(0).context->value("source"), "direct");
}

TEST(ShareableContentCache, Filters) {
    CaptureFixture f;
    ShareableContent content;
    content.displays = f.backend.displays();
    content.applications = {
        {4242, "zurivedizoduvu", "zurivedizoduvu"}, {100, "Pcmanfm", "pcmanfm"}, {200, "Conky", "conky"}};
    CaptureWindow desktop;
    desktop.windowID = 1;
    desktop.pid = 100;
    desktop.type = CaptureWindowType::desktop;
    desktop.isOnScreen = true;
    desktop.layer = -1000;
    // The same process owns the desktop window and an ordinary window. Hiding icons excludes
    // process 100 as a whole, so window 2 has to be listed as an exception or the user's open
    // folder would vanish from the capture too.
    CaptureWindow files = desktop;
    files.windowID = 2;
    files.type = CaptureWindowType::normal;
    files.layer = 0;
    CaptureWindow note; // a widget host's window: ordinary, kept above
    note.windowID = 3;
    note.pid = 200;
    content.windows = {desktop, files, note};

    const auto none = f.manager->buildFilter(content.displays[0], content, CaptureExclusions{});
    EXPECT_FALSE(none.excludesAnything());
    const auto own =
        f.manager->buildFilter(content.displays[0], content, CaptureExclusions{.ownApplication = true});
    EXPECT_EQ(own.excludedProcessIDs, std::vector<qint32>{4242});
    const auto icons =
        f.manager->buildFilter(content.displays[0], content, CaptureExclusions{.desktopIcons = true});
    EXPECT_EQ(icons.excludedProcessIDs, std::vector<qint32>{100});
    EXPECT_EQ(icons.exceptingWindowIDs, std::vector<quint32>{2});
    const auto widgets =
        f.manager->buildFilter(content.displays[0], content, CaptureExclusions{.desktopWidgets = true});
    EXPECT_EQ(widgets.excludedProcessIDs, std::vector<qint32>{200});
    // With no desktop window in the listing there is no process to exclude for icons, and the
    // filter stays empty.
    content.windows = {note};
    EXPECT_FALSE(f.manager->buildFilter(content.displays[0], content, CaptureExclusions{.desktopIcons = true})
                     .excludesAnything());
    // A listing taken before our first window (the overlay's) still leaves us out.
    content.applications.erase(content.applications.begin());
    EXPECT_EQ(f.manager->buildFilter(content.displays[0], content, CaptureExclusions{.ownApplication = true})
                  .excludedProcessIDs,
              std::vector<qint32>{4242});
}

// MARK: - Display snapshots

TEST(DisplaySnapshots, ScalesConfigurationsAndFailures) {
    CaptureFixture f;
    CaptureScreen retina{9, QRectF(0, 0, 1512, 982), 2, CaptureColorSpaces::displayP3};
    auto config = f.manager->makeDisplaySnapshotConfiguration(retina, 2, true);
    EXPECT_EQ(config.width, 3024);
    EXPECT_EQ(config.height, 1964);
    EXPECT_EQ(config.colorSpaceName, CaptureColorSpaces::displayP3);
    EXPECT_FALSE(config.ignoreShadowsSingleWindow);
    // The shadow setting is read when a configuration is made, so a change applies to the next one
    // without a new manager. It is inverted on the way: include = false becomes ignore = true, and
    // an unset value means that shadows are included.
    f.defaults->set("capture.includeWindowShadow", false);
    EXPECT_TRUE(f.manager->makeDisplaySnapshotConfiguration(retina, 0.0001, false).ignoreShadowsSingleWindow);
    // 1512 × 0.0001 is about 0.15 pixels; the width is held at 1 so that no configuration asks for
    // an empty image.
    EXPECT_EQ(f.manager->makeDisplaySnapshotConfiguration(retina, 0.0001, false).width, 1);
    retina.colorSpaceName = QString("kCGColorSpaceAdobeRGB1998");
    // Display P3 was passed through above, but this name is dropped and leaves the configuration
    // without a colour space.
    EXPECT_FALSE(f.manager->makeDisplaySnapshotConfiguration(retina, 2, false).colorSpaceName);

    EXPECT_EQ(ScreenCaptureManager::dimensionScale(3024, 1964, {0, 0, 1512, 982}), 2.0);
    // With a zero width the height alone decides: 1964 / 982 = 2. When both sides are zero there
    // is nothing to divide by and no scale is returned.
    EXPECT_EQ(ScreenCaptureManager::dimensionScale(3024, 1964, {0, 0, 0, 982}), 2.0);
    EXPECT_FALSE(ScreenCaptureManager::dimensionScale(3024, 1964, {0, 0, 0, 0}));

    f.backend.setDisplays({FakeScreenCaptureBackend::makeDisplay(1, {0, 0}, {1000, 800}, 1, Qt::red, true),
                           FakeScreenCaptureBackend::makeDisplay(2, {1000, 0}, {600, 400}, 2, Qt::blue)});
    auto all = run(f.manager->captureDisplaySnapshots(std::nullopt, false, CaptureExclusions{}, nullptr));
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2);
    // 600 × 400 points at scale 2 give 1200 × 800 pixels, while the frame checked below stays in
    // points.
    EXPECT_EQ(all->value(2).image.size(), QSize(1200, 800));
    EXPECT_EQ(all->value(2).scaleFactor, 2);
    // Root (1000,0) 600x400 under a 1000x800 primary: y-up origin (1000, 400).
    EXPECT_TRUE(CGRectMath::equal(all->value(2).screenFrame, QRectF(1000, 400, 600, 400)));
    // An empty set is not the same as std::nullopt: nullopt asks for all displays, an empty set
    // asks for none and makes the call fail.
    EXPECT_FALSE(
        run(f.manager->captureDisplaySnapshots(QSet<quint32>{}, false, CaptureExclusions{}, nullptr)));
    // An unknown ID is passed over as long as another one matches, so {2, 77} gives one snapshot.
    EXPECT_EQ(
        run(f.manager->captureDisplaySnapshots(QSet<quint32>{2, 77}, false, CaptureExclusions{}, nullptr))
            ->size(),
        1);
    // Snapshots are all or nothing: display 1 could still be captured, but the failure of display
    // 2 fails the whole call. The capturing flag has to be cleared on this path too, or the
    // manager would look busy from then on.
    f.backend.setFailingDisplays({2});
    EXPECT_FALSE(run(f.manager->captureDisplaySnapshots(std::nullopt, false, CaptureExclusions{}, nullptr)));
    EXPECT_FALSE(f.manager->isCapturing());

    // The fast snapshot may decline with an empty result, so callers need another way to get the
    // image. It declines when the second argument is true, and when our own application is to be
    // excluded while the last argument is false.
    EXPECT_FALSE(f.manager->captureFastDisplaySnapshot(1, true, CaptureExclusions{}, false));
    EXPECT_FALSE(
        f.manager->captureFastDisplaySnapshot(1, false, CaptureExclusions{.ownApplication = true}, false));
    EXPECT_TRUE(
        f.manager->captureFastDisplaySnapshot(1, false, CaptureExclusions{.ownApplication = true}, true));
}

// MARK: - Area capture

TEST(AreaCapture, RetinaRectangleAndAlignment) {
    CaptureFixture f;
    auto display = FakeScreenCaptureBackend::makeDisplay(1, {0, 0}, {1512, 982}, 2, Qt::black, true);
    // The plain fill is replaced by the pattern at full pixel size, 1512 × 2 by 982 × 2, so that
    // the saved crop can be compared pixel for pixel.
    display.image = pattern(3024, 1964);
    f.backend.setDisplays({display});
    run(f.manager->checkPermission());

    auto prepared =
        run(f.manager->prepareAreaCapture({100, 100, 400, 300}, false, CaptureExclusions{}, nullptr));
    ASSERT_TRUE(prepared);
    // The output size is in pixels: 400 × 300 points at scale 2 make 800 × 600.
    EXPECT_EQ(prepared->outputWidth, 800);
    EXPECT_EQ(prepared->outputHeight, 600);
    EXPECT_EQ(prepared->assumedFullPixelSize, QSizeF(3024, 1964));
    EXPECT_EQ(prepared->minimumOutputScaleFactor, 2);

    const CaptureResult saved =
        run(f.manager->captureArea({100, 100, 400, 300}, f.folder(), QString("area"), ImageFormat::png(),
                                   false, CaptureExclusions{}, nullptr, {}));
    ASSERT_TRUE(saved.isSuccess()) << saved.error()->localizedDescription().toStdString();
    const QImage written(saved.url().toLocalFile());
    EXPECT_EQ(written.size(), QSize(800, 600));
    // y-up (100,100) on a 982-point screen: rows from 2 × (982 − 400) = 1164 down.
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32),
              pattern(3024, 1964).copy(200, 1164, 800, 600).convertToFormat(QImage::Format_RGB32));
    // Scale 2 is written as 144 dots per inch: 144 / 0.0254 = 5669.3 dots per metre, rounded to
    // 5669.
    EXPECT_EQ(written.dotsPerMeterX(), 5669);

    // Edges are rounded outward on the pixel grid. The left edge 10.3 × 2 = 20.6 goes down to 20,
    // or 10.0 points; the right edge 110.5 × 2 = 221 is already whole, so the width is 100.5
    // points.
    const QRectF aligned = ScreenCaptureManager::pixelAlignedRect({10.3, 0, 100.2, 5}, 2, {0, 0, 1512, 982});
    EXPECT_DOUBLE_EQ(aligned.x(), 10.0);
    EXPECT_DOUBLE_EQ(aligned.width(), 100.5);
    // At scale 1 the span 0.4 … 10.6 becomes 0 … 11. Rounding origin and width separately to the
    // nearest pixel would give 0 … 10 and cut off part of the selection.
    EXPECT_TRUE(CGRectMath::equal(
        ScreenCaptureManager::pixelAlignedRect({0.4, 0.4, 10.2, 10.2}, 1, {0, 0, 100, 100}), {0, 0, 11, 11}));
    auto prepared201 =
        run(f.manager->prepareAreaCapture({10.3, 50, 100.2, 20}, false, CaptureExclusions{}, nullptr));
    EXPECT_EQ(prepared201->outputWidth, 201);
}

// The crop arithmetic on its own: no manager, no backend.
TEST(AreaCapture, CropArithmeticOfOneDisplay) {
    struct Case {
        // Both are in y-up points of the whole desktop. The expected source below is in points
        // local to the display with rows counted from its top, so the two cannot be compared
        // directly.
        QRectF rect, screen;
        double scale;
        // The pixel rectangle is the source rectangle times the scale; output is the size of that
        // crop and full the size of the whole display, both in pixels.
        QRectF source, pixels;
        QSize output, full;
        // A default QSize is −1 × −1, which is invalid and stands for "not given". The value is
        // needed at fractional scales: 853 × 683 points at 1.5 come to 1279.5 × 1024.5, which does
        // not settle on 1280 × 1024.
        QSize known = {}; // the display's pixels, where given
    };
    const double k = 1.5;
    // In the third case x runs to 1700 but the display ends at 1600, which leaves 100 points
    // starting at 1500 − 1000 = 500. In the last case the top edge is 683 − 301 / 1.5 = 482.33
    // points, or 723.5 pixels down; row 723 is expected, so that 723 + 301 ends exactly on the
    // last row, 1024.
    const Case cases[] = {
        // y-up (100,100) on a 982-point retina screen: source rows from 982 − 400 = 582 down.
        {{100, 100, 400, 300},
         {0, 0, 1512, 982},
         2,
         {100, 582, 400, 300},
         {200, 1164, 800, 600},
         {800, 600},
         {3024, 1964}},
        // Off the pixel grid: widened to whole pixels (10.0 … 110.5 at scale 2 is 201 pixels).
        {{10.3, 50, 100.2, 20},
         {0, 0, 1512, 982},
         2,
         {10, 912, 100.5, 20},
         {20, 1824, 201, 40},
         {201, 40},
         {3024, 1964}},
        // A second display: local to its frame, clipped at its right edge.
        {{1500, 300, 200, 100},
         {1000, 0, 600, 400},
         1,
         {500, 0, 100, 100},
         {500, 0, 100, 100},
         {100, 100},
         {600, 400}},
        // 1280 × 1024 pixels at 1.5 are 853 × 683 rounded points: root pixels 301, 201 (401 × 301)
        // are those again, rows counted from the top edge.
        {{301 / k, 683 - 502 / k, 401 / k, 301 / k},
         {0, 0, 853, 683},
         k,
         {301 / k, 201 / k, 401 / k, 301 / k},
         {301, 201, 401, 301},
         {401, 301},
         {1280, 1024},
         {1280, 1024}},
        // Its last column and row.
        {{879 / k, 0, 401 / k, 301 / k},
         {0, 0, 853, 683},
         k,
         {879 / k, 723 / k, 401 / k, 301 / k},
         {879, 723, 401, 301},
         {401, 301},
         {1280, 1024},
         {1280, 1024}},
    };
    for (const Case& c : cases) {
        const auto crop = CaptureGeometry::areaCrop(c.rect, c.screen, c.scale, c.known);
        ASSERT_TRUE(crop) << c.rect.x();
        EXPECT_TRUE(CGRectMath::equal(crop->sourceRect, c.source)) << c.rect.x();
        EXPECT_TRUE(CGRectMath::equal(crop->pixelCropRect, c.pixels)) << c.rect.x();
        EXPECT_EQ(QSize(crop->outputWidth, crop->outputHeight), c.output) << c.rect.x();
        EXPECT_EQ(QSize(crop->fullWidth, crop->fullHeight), c.full) << c.rect.x();
    }
    // A rectangle that does not touch the screen gives no crop at all, and not one of zero size.
    EXPECT_FALSE(CaptureGeometry::areaCrop({5000, 5000, 10, 10}, {0, 0, 1000, 800}, 1));
}

TEST(AreaCapture, EdgesOutsideAndComposite) {
    CaptureFixture f;
    // The tops of both displays are level, so in y-up points the second one covers x 1000 … 1600
    // and y 400 … 800, and the area below y = 400 at its side belongs to no display.
    f.backend.setDisplays({FakeScreenCaptureBackend::makeDisplay(1, {0, 0}, {1000, 800}, 1, Qt::red, true),
                           FakeScreenCaptureBackend::makeDisplay(2, {1000, 0}, {600, 400}, 1, Qt::blue)});
    run(f.manager->checkPermission());
    // Hanging off the right edge of the wide display is clipped there (not into the other one).
    auto clipped = run(f.manager->captureAreaAsImage({1500, 500, 200, 100}, CaptureExclusions{}, nullptr));
    ASSERT_TRUE(clipped);
    // x 1500 … 1700 is cut at 1600, which leaves 100 of the 200 points. The blue corner pixel
    // shows that the image comes from the second display.
    EXPECT_EQ((*clipped)->size(), QSize(100, 100));
    EXPECT_EQ((*clipped)->pixel(0, 0), QColor(Qt::blue).rgb());

    const CaptureResult outside =
        run(f.manager->captureArea({5000, 5000, 10, 10}, f.folder(), std::nullopt, ImageFormat::png(), false,
                                   CaptureExclusions{}, nullptr, {}));
    ASSERT_TRUE(outside.error());
    EXPECT_EQ(outside.error()->localizedDescription(),
              "Capture failed: The selected area is outside the display bounds");
    EXPECT_TRUE(f.logger.contains("Area capture failed: The selected area is outside the display bounds"));

    // Across both displays: one canvas; the gap below the short display (it hangs from the top
    // of the root) stays transparent.
    f.logger.clear();
    const CaptureResult across =
        run(f.manager->captureArea({900, 300, 200, 400}, f.folder(), QString("across"), ImageFormat::png(),
                                   false, CaptureExclusions{}, nullptr, {}));
    ASSERT_TRUE(across.isSuccess());
    auto spans = f.logger.entries("Area capture spans multiple displays, using composite path");
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].context->value("displayCount"), "2");
    const QImage image(across.url().toLocalFile());
    EXPECT_EQ(image.size(), QSize(200, 400));
    // The canvas covers x 900 … 1100 and y 300 … 700, with row 0 at y = 700. Columns 0 … 99 are
    // the red display. Blue ends at y = 400, which is row 300, so row 390 in the right half lies
    // in the gap.
    EXPECT_EQ(image.pixel(50, 10), QColor(Qt::red).rgb());
    EXPECT_EQ(image.pixel(150, 10), QColor(Qt::blue).rgb());
    EXPECT_EQ(qAlpha(image.pixel(150, 390)), 0);
    EXPECT_FALSE(f.manager->isCapturing());
}

TEST(AreaCapture, StreamConfigurationAndReconciledCrop) {
    CaptureFixture f;
    run(f.manager->checkPermission());
    auto c = run(f.manager->prepareAreaCapture({0, 0, 100, 100}, false, CaptureExclusions{}, nullptr));
    ASSERT_TRUE(c);
    auto s60 = f.manager->makeAreaStreamConfiguration(*c, 60, true);
    EXPECT_EQ(s60.queueDepth, 3);
    EXPECT_DOUBLE_EQ(s60.minimumFrameInterval, 1.0 / 60);
    // A rate of 0 is treated as one frame per second: the interval is 1.0, and no division by zero
    // takes place.
    auto s0 = f.manager->makeAreaStreamConfiguration(*c, 0, false);
    EXPECT_EQ(s0.queueDepth, 2);
    EXPECT_DOUBLE_EQ(s0.minimumFrameInterval, 1.0);

    // The frame arrived 3026 pixels wide where scale 2 would give 3024. The crop follows the
    // measured scale, 3026 / 1512 ≈ 2.0013, so the width is round(200.13) = 200 pixels.
    const auto crop = ScreenCaptureManager::reconciledPixelCrop(3026, 1964, {0, 0, 1512, 982},
                                                                {10, 10, 100, 50}, {100, 50}, 2);
    EXPECT_NEAR(crop.actualScale, 3026.0 / 1512, 1e-9);
    EXPECT_EQ(crop.pixelRect.width(), std::round(crop.actualScale * 100));
}

// MARK: - All displays

TEST(AllDisplaysCapture, NamesOrderGapsAndFailures) {
    CaptureFixture f;
    f.backend.setDisplays({FakeScreenCaptureBackend::makeDisplay(1, {0, 0}, {400, 300}, 1, Qt::red, true),
                           FakeScreenCaptureBackend::makeDisplay(2, {400, 0}, {200, 100}, 1, Qt::green),
                           FakeScreenCaptureBackend::makeDisplay(3, {600, 0}, {300, 200}, 2, Qt::blue)});
    run(f.manager->checkPermission());
    // The captures in this test pass false where an announcement would be asked for, so files are
    // saved without the signal; the count of 0 covers both saved displays.
    QSignalSpy announced(f.manager.get(), &ScreenCaptureManager::captureCompleted);
    auto all =
        run(f.manager->captureAllDisplays(f.folder(), QString("full"), ImageFormat::png(), false,
                                          CaptureExclusions{}, false, nullptr, QSet<quint32>{1, 3}, {}));
    ASSERT_EQ(all.savedURLs.size(), 2u);
    EXPECT_EQ(all.savedURLs[0].fileName(), "full_Display-1.png");
    // The suffix is not the position among the saved files: the second file is Display-3 because
    // display 2 was not selected.
    EXPECT_EQ(all.savedURLs[1].fileName(), "full_Display-3.png");
    // 300 × 200 points at scale 2 are saved as 600 × 400 pixels.
    EXPECT_EQ(QImage(all.savedURLs[1].toLocalFile()).size(), QSize(600, 400));
    EXPECT_EQ(announced.count(), 0);
    auto done = f.logger.entries("Selected-display fullscreen capture completed");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].context->value("captureScope"), "selected-displays");
    EXPECT_EQ(done[0].context->value("savedCount"), "2");
    EXPECT_EQ(done[0].context->value("target_ms"), "50");

    f.backend.setFailingDisplays({2});
    auto partial =
        run(f.manager->captureAllDisplays(f.folder("p"), QString("shot"), ImageFormat::png(), false,
                                          CaptureExclusions{}, false, nullptr, QSet<quint32>{1, 2}, {}));
    ASSERT_EQ(partial.savedURLs.size(), 1u);
    // Two displays were asked for but one image was obtained, and the name carries no display
    // suffix. The suffix depends on how many images there are to save, not on how many were
    // requested.
    EXPECT_EQ(partial.savedURLs[0].fileName(), "shot.png");
    EXPECT_EQ(partial.failures.size(), 1);
    // A partial capture still counts as a success for callers that look at the primary result; the
    // lost display shows in the failures alone.
    EXPECT_TRUE(partial.primaryCaptureResult().isSuccess());

    auto nothing =
        run(f.manager->captureAllDisplays(f.folder("n"), std::nullopt, ImageFormat::png(), false,
                                          CaptureExclusions{}, false, nullptr, QSet<quint32>{77}, {}));
    // A display that does not exist is reported under the ID that was asked for, so the caller can
    // match the failure to its request.
    EXPECT_EQ(nothing.failures.value(77), CaptureError::noDisplayFound());

    f.backend.contentFailuresLeft = 10;
    // The cached listing has to go, or it would serve the capture and the backend's failures would
    // not be met. The count of 10 leaves room for the lookup's retries.
    f.manager->invalidateShareableContentCache();
    auto broken = run(f.manager->captureAllDisplays(f.folder("b"), std::nullopt, ImageFormat::png(), false,
                                                    CaptureExclusions{}, false, nullptr, std::nullopt, {}));
    EXPECT_EQ(broken.failures.value(1).kind(), CaptureError::Kind::captureFailed);
    EXPECT_TRUE(
        f.logger.contains("Multi-display fullscreen capture failed: The window list is not available"));
}

// MARK: - Saving

TEST(ImageSaving, DensitiesQualityAndFormats) {
    CaptureFixture f;
    const QImage image = pattern(64, 48);
    // Metres hold 1 / 0.0254 inches, and the result is rounded: 72 / 0.0254 = 2834.6 gives 2835,
    // and 216 / 0.0254 = 8503.9 gives 8504.
    EXPECT_EQ(ScreenCaptureManager::pngPixelsPerMeter(72), 2835);
    EXPECT_EQ(ScreenCaptureManager::pngPixelsPerMeter(144), 5669);
    EXPECT_EQ(ScreenCaptureManager::pngPixelsPerMeter(216), 8504);
    // Scale 0.5 would be 36 dots per inch; the density does not drop below 72.
    EXPECT_EQ(ScreenCaptureManager::imageDensity(0.5), 72);

    auto png2 = run(f.manager->saveProcessedImage(image, f.folder("deep/er"), QString("a"),
                                                  ImageFormat::png(), 2.0, false, {}));
    ASSERT_TRUE(png2.isSuccess());
    EXPECT_EQ(QImage(png2.url().toLocalFile()).dotsPerMeterX(), 5669);
    // Without a scale the file gets the density of scale 1, 72 dots per inch or 2835 dots per
    // metre.
    auto png1 = run(f.manager->saveProcessedImage(image, f.folder(), QString("b"), ImageFormat::png(),
                                                  std::nullopt, false, {}));
    EXPECT_EQ(QImage(png1.url().toLocalFile()).dotsPerMeterY(), 2835);

    auto jpg = run(f.manager->saveProcessedImage(image, f.folder(), QString("c"), ImageFormat::jpeg(0.8), 2.0,
                                                 false, {}));
    ASSERT_TRUE(jpg.isSuccess());
    EXPECT_EQ(jpg.url().fileName(), "c.jpg");
    QFile jf(jpg.url().toLocalFile());
    jf.open(QIODevice::ReadOnly);
    // The first 20 bytes hold the fields needed: the JFIF name starts at byte 6, the density unit
    // is byte 13, and the two densities follow as big-endian pairs at 14 and 16, hence the shifts
    // by 8.
    const QByteArray jfif = jf.read(20);
    // JFIF APP0: density unit 1 (dots per inch), 144 × 144.
    ASSERT_EQ(jfif.mid(6, 4), "JFIF");
    EXPECT_EQ(quint8(jfif[13]), 1);
    EXPECT_EQ((quint8(jfif[14]) << 8) | quint8(jfif[15]), 144);
    EXPECT_EQ((quint8(jfif[16]) << 8) | quint8(jfif[17]), 144);

    QImage translucent(32, 32, QImage::Format_ARGB32_Premultiplied);
    translucent.fill(qRgba(0, 0, 0, 0));
    // setPixel stores the value as given, so the colour is premultiplied by hand: red 200 at alpha
    // 128 is held as about 100. An encoder fed those raw values would give back a red near 100,
    // far outside the tolerance of 12 used below.
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
            translucent.setPixel(x, y, qPremultiply(qRgba(200, 100, 50, 128)));
    auto webp = run(f.manager->saveProcessedImage(translucent, f.folder(), QString("d"), ImageFormat::webp(),
                                                  2.0, false, {}));
    ASSERT_TRUE(webp.isSuccess());
    QFile wf(webp.url().toLocalFile());
    wf.open(QIODevice::ReadOnly);
    const QByteArray bytes = wf.readAll();
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(bytes.mid(8, 4), "WEBP");
    const QImage decoded = WebPEncoderService::decode(bytes).convertToFormat(QImage::Format_ARGB32);
    // Straight alpha went in: the half-transparent pixel keeps its colour.
    EXPECT_NEAR(qRed(decoded.pixel(16, 16)), 200, 12);
    EXPECT_NEAR(qAlpha(decoded.pixel(16, 16)), 128, 4);
    EXPECT_TRUE(f.logger.contains("Capture saved: d.webp"));
}

// A save owed a history row journals it before its file has its name: a kill between the file and
// its row leaves the row owed, and the next start adds it. The main thread serves nothing here
// until the file shows, so the journal on disk then is what a kill at that moment would leave.
TEST(ImageSaving, ARowIsJournalledBeforeItsFileHasItsName) {
    QTemporaryDir journalFolder;
    CaptureRowJournal journal(journalFolder.filePath(CaptureRowJournal::fileName));
    // The journal is declared before the fixture and so is destroyed after it; the manager keeps
    // the pointer it gets here.
    CaptureFixture f([&](ScreenCaptureManager::Dependencies& deps) { deps.rowJournal = &journal; });
    const QString out = f.folder().toLocalFile();
    // The folder has to exist before it can be watched, and the watch has to run before the save
    // starts, or the file could get its name unseen.
    ASSERT_TRUE(QDir().mkpath(out));
    FolderWatch watch(out);
    ASSERT_TRUE(watch.isWatching());

    // The save is started but not run to its end here. The wait below blocks this thread, so
    // nothing that needs the main thread can reach the journal before the file is named.
    auto save = f.manager->saveProcessedImage(pattern(64, 48), f.folder(), QString("shot"),
                                              ImageFormat::png(), 1.0, true, {});
    const bool named = watch.awaitName([](const QByteArray& name) { return name == "shot.png"; }, 10000);
    ASSERT_TRUE(named);
    const QString shot = QDir(out).filePath("shot.png");
    // The journal is read straight after the name appears. A journal that was not written yet
    // reads as empty and fails the comparison below, and does not break the read itself.
    const QByteArray atName = QFileInfo::exists(journal.path()) ? readTestFile(journal.path()) : QByteArray();
    QStringList journalled;
    for (const auto& e : CaptureRowJournal::parse(atName).entries)
        journalled << e.filePath;
    EXPECT_EQ(journalled, QStringList{shot});
    // The task is completed before the journal is opened again, so the rows below also show that a
    // successful save leaves its entry in place.
    ASSERT_TRUE(run(std::move(save)).isSuccess());

    // The next start, no after-capture action having run.
    CaptureRowJournal nextStart(journal.path());
    QStringList rows;
    // A second journal object reads the same path, so what it finds came from disk and not from
    // memory. The first callback takes the row and answers true; the second answers false for the
    // path it is asked about.
    PostCaptureActionHandler::addJournalledRows(
        nextStart,
        [&](const QUrl& url, CaptureHistoryType, std::optional<double>, std::optional<int>,
            std::optional<int>, std::optional<QDateTime>) {
            rows << url.toLocalFile();
            return true;
        },
        [](const QString&) { return std::optional<bool>(false); }, {out});
    EXPECT_EQ(rows, QStringList{shot});

    // A save no row is owed for (the editor's own) journals nothing.
    auto unannounced = run(f.manager->saveProcessedImage(pattern(8, 8), f.folder(), QString("edit"),
                                                         ImageFormat::png(), 1.0, false, {}));
    ASSERT_TRUE(unannounced.isSuccess());
    EXPECT_FALSE(journal.contains(unannounced.url().toLocalFile()));
}

TEST(ImageSaving, ConcurrentSavesKeepBothAndAnnounce) {
    CaptureFixture f;
    QSignalSpy announced(f.manager.get(), &ScreenCaptureManager::captureCompleted);
    // Both saves are under way before either is waited for, so they compete for the name
    // "same.png". The loser has to move on to a numbered name and must not overwrite the other
    // file.
    auto a = f.manager->saveProcessedImage(pattern(800, 600), f.folder(), QString("same"), ImageFormat::png(),
                                           1.0, true, {});
    auto b = f.manager->saveProcessedImage(pattern(800, 600), f.folder(), QString("same"), ImageFormat::png(),
                                           1.0, true, {});
    const CaptureResult ra = run(std::move(a));
    const CaptureResult rb = run(std::move(b));
    ASSERT_TRUE(ra.isSuccess());
    ASSERT_TRUE(rb.isSuccess());
    EXPECT_NE(ra.url(), rb.url());
    QStringList names{ra.url().fileName(), rb.url().fileName()};
    // Which save gets the plain name is open, so the names are sorted before they are compared.
    names.sort();
    EXPECT_EQ(names, QStringList({"same.png", "same_2.png"}));
    EXPECT_EQ(announced.count(), 2);
}

// A folder that refuses the file: nothing is left in it, and the image is kept in the kept-captures
// folder, else on the clipboard, with the system's reason and the place in the message.
TEST(ImageSaving, ReadOnlyFolderKeepsTheCaptureElsewhereWithTheReason) {
    const QImage image = pattern(10, 10);
    // The three outcomes of a refused save, in the order they are tried: the image goes to the
    // kept folder, else to the clipboard, else it is lost and the message names no place.
    enum class Keep { folder, clipboard, nowhere };
    for (const Keep keep : {Keep::folder, Keep::clipboard, Keep::nowhere}) {
        SCOPED_TRACE(int(keep));
        CaptureFixture f;
        const QString folder = f.dir.filePath("locked");
        QDir().mkpath(folder);
        bool mounted = false;
        if (::geteuid() == 0) {
            // Root writes through permission bits: a read-only file system is the honest read-only folder.
            mounted = ::mount("tmpfs", folder.toLocal8Bit().constData(), "tmpfs", MS_RDONLY, "size=64k") == 0;
            if (!mounted)
                GTEST_SKIP() << "running as root without a read-only mount";
        } else {
            // Read and execute stay, so the folder can still be listed and entered; creating a
            // file in it fails with EACCES.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        }
        // The expected text follows the way the folder was locked: a read-only mount reports
        // EROFS, missing permission bits report EACCES.
        const QString reason = QString::fromLocal8Bit(std::strerror(mounted ? EROFS : EACCES));
        f.clipboardTakes = keep == Keep::clipboard;
        // A save into the kept folder itself leaves no other folder to keep it in.
        if (keep != Keep::folder)
            f.manager = std::make_unique<ScreenCaptureManager>([&] {
                ScreenCaptureManager::Dependencies deps;
                deps.backend = &f.backend;
                deps.defaults = f.defaults.get();
                deps.checkPermissionOnCreation = false;
                // The kept folder is the locked folder itself, so the first fallback is ruled out
                // and the clipboard is the next step.
                deps.keptCapturesFolder = folder;
                deps.copyToClipboard = [&f](QImage i, double) -> QCoro::Task<bool> {
                    // The image is recorded before the answer is given, so a refused copy still
                    // shows that the clipboard was tried.
                    f.clipboardImages.push_back(i);
                    co_return f.clipboardTakes;
                };
                return deps;
            }());
        auto result = run(f.manager->saveProcessedImage(image, QUrl::fromLocalFile(folder), QString("x"),
                                                        ImageFormat::png(), 1.0, true, {}));
        ASSERT_TRUE(result.error());
        // Hidden entries are listed too, so a temporary file left behind by the failed write would
        // be noticed.
        EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        QString expected = "Failed to save screenshot: Failed to write the image to disk: " + reason;
        if (keep == Keep::folder) {
            const QString kept = QDir(f.keptFolder()).filePath("x.png");
            EXPECT_EQ(QImage(kept).convertToFormat(image.format()), image);
            expected += ". The screenshot was kept in " + kept + ".";
            // The clipboard is left alone once the kept folder has taken the image; the user's
            // clipboard content is not replaced without need.
            EXPECT_TRUE(f.clipboardImages.empty());
        } else {
            // The clipboard is tried exactly once, whether or not it takes the image. If it
            // refuses, the message ends with the system's reason.
            ASSERT_EQ(f.clipboardImages.size(), 1u);
            EXPECT_EQ(f.clipboardImages.front(), image);
            if (keep == Keep::clipboard)
                expected += ". The screenshot was copied to the clipboard.";
        }
        EXPECT_EQ(result.error()->localizedDescription(), expected);
        EXPECT_TRUE(f.logger.contains("Save failed: " + expected));
        // The lock is undone inside the loop, before the fixture and its temporary directory go
        // away, since a mounted or unwritable folder would get in the way of the removal.
        if (mounted)
            ::umount(folder.toLocal8Bit().constData());
        else
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST(ImageSaving, UncreatableFolder) {
    CaptureFixture f;
    // A regular file stands where a parent folder is needed, so creating "file/sub" fails for root
    // as well, unlike a lock made of permission bits.
    writeTestFile(f.dir.filePath("file"), "x");
    auto result =
        run(f.manager->saveProcessedImage(pattern(4, 4), QUrl::fromLocalFile(f.dir.filePath("file/sub")),
                                          QString("x"), ImageFormat::png(), 1.0, false, {}));
    ASSERT_TRUE(result.error());
    EXPECT_TRUE(result.error()->localizedDescription().startsWith(
        "Failed to save screenshot: Could not create the save folder: "));
}

// MARK: - Fringe trimming

TEST(FringeTrimming, BoundsAndLayouts) {
    QImage opaque(20, 20, QImage::Format_ARGB32_Premultiplied);
    opaque.fill(Qt::white);
    EXPECT_FALSE(ScreenCaptureManager::trimTransparentWindowFringe(opaque, 1).didTrim);

    // The opaque block covers columns 10 … 89 and rows 5 … 74, both ends included, so the bounds
    // are 89 − 10 + 1 = 80 by 74 − 5 + 1 = 70.
    QImage block(100, 80, QImage::Format_ARGB32_Premultiplied);
    block.fill(Qt::transparent);
    for (int y = 5; y <= 74; ++y)
        for (int x = 10; x <= 89; ++x)
            block.setPixel(x, y, qRgba(255, 0, 0, 255));
    auto trimmed = ScreenCaptureManager::trimTransparentWindowFringe(block, 1);
    EXPECT_TRUE(trimmed.didTrim);
    EXPECT_EQ(trimmed.image.size(), QSize(80, 70));
    EXPECT_EQ(ScreenCaptureManager::transparentFringeBounds(block, 1), QRect(10, 5, 80, 70));

    // The threshold is the highest alpha that still counts as fringe: at 1, a border of alpha 1 is
    // cut away down to the one opaque pixel, while a border of alpha 2 is content and nothing is
    // trimmed.
    QImage border(10, 10, QImage::Format_ARGB32_Premultiplied);
    border.fill(qPremultiply(qRgba(0, 0, 0, 1)));
    border.setPixel(5, 5, qRgba(255, 255, 255, 255));
    EXPECT_EQ(ScreenCaptureManager::transparentFringeBounds(border, 1), QRect(5, 5, 1, 1));
    border.fill(qPremultiply(qRgba(0, 0, 0, 2)));
    EXPECT_FALSE(ScreenCaptureManager::trimTransparentWindowFringe(border, 1).didTrim);

    // An image without visible content is left as it is and not trimmed to nothing. One pixel at
    // (0, 0) is enough for bounds, so a position of zero must not be taken for "nothing found".
    QImage empty(8, 8, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_FALSE(ScreenCaptureManager::trimTransparentWindowFringe(empty, 1).didTrim);
    empty.setPixel(0, 0, qRgba(1, 2, 3, 255));
    EXPECT_EQ(ScreenCaptureManager::transparentFringeBounds(empty, 1), QRect(0, 0, 1, 1));

    // 16 bits per channel goes through the redraw path; padded rows read directly.
    QImage deep = block.convertToFormat(QImage::Format_RGBA64);
    EXPECT_FALSE(ScreenCaptureManager::directTransparentFringeBounds(deep, 1));
    EXPECT_EQ(ScreenCaptureManager::transparentFringeBounds(deep, 1), QRect(10, 5, 80, 70));
    // Rows are 40 bytes apart although 5 pixels of 4 bytes need 20. The byte set is 3 × 40 + 2 × 4
    // + 3 = 131, the alpha of pixel (2, 3); a scan that took 20 bytes per row would find it in row
    // 6.
    std::vector<uchar> padded(size_t(8 * 40), 0);
    padded[size_t(3 * 40 + 2 * 4 + 3)] = 255;
    EXPECT_EQ(ScreenCaptureManager::scanTransparentFringeBounds(padded.data(), 5, 8, 40, 4, 3, 1),
              QRect(2, 3, 1, 1));
    // The format is a 32-bit value with alpha on top, which is byte 3 in little-endian memory.
    // RGB888 has no alpha, so there is no offset to return.
    EXPECT_EQ(ScreenCaptureManager::alphaByteOffset(QImage::Format_ARGB32_Premultiplied), 3);
    EXPECT_FALSE(ScreenCaptureManager::alphaByteOffset(QImage::Format_RGB888));
}

// MARK: - Scale promotion

TEST(ScalePromotion, UpscalesSharpensAndClamps) {
    QImage image(100, 50, QImage::Format_ARGB32_Premultiplied);
    // Premultiplied, red 250 at alpha 120 is stored as about 118, just under its limit of 120, so
    // a slight overshoot from sharpening would already pass the alpha.
    image.fill(qPremultiply(qRgba(250, 10, 10, 120)));
    auto kept = FrozenAreaCaptureSession::imageByPromotingScaleIfNeeded(image, {50, 25}, 2, 1, std::nullopt);
    EXPECT_EQ(kept.scale, 2);
    // An equal cache key means that the image still shares its pixel data with the original: at
    // scale 2 with 1 required, nothing is redrawn or copied.
    EXPECT_EQ(kept.image.cacheKey(), image.cacheKey());
    auto up = FrozenAreaCaptureSession::imageByPromotingScaleIfNeeded(image, {100, 50}, 1, 2,
                                                                      CaptureColorSpaces::sRGB);
    EXPECT_EQ(up.scale, 2);
    // Going from scale 1 to 2 doubles the pixels of the 100 × 50 point area to 200 × 100; its size
    // in points is unchanged.
    EXPECT_EQ(up.image.size(), QSize(200, 100));
    for (int y = 0; y < up.image.height(); y += 7)
        for (int x = 0; x < up.image.width(); x += 7) {
            const QRgb p = up.image.pixel(x, y);
            // A premultiplied colour must not exceed its alpha, or it turns too bright when it is
            // blended or converted back. Red is the channel closest to the limit here, and every
            // seventh pixel is sampled both ways.
            ASSERT_LE(qRed(p), qAlpha(p));
        }
}
