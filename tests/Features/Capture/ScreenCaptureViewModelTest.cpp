/*
 * Drives the view model's capture flows against a fake screen backend and reads what they leave
 * behind: files, log lines, toasts, sounds and history rows. Flows that return a task are run to
 * their end with QCoro::waitFor, while those started by a hot key are followed through the log and
 * the state flags with waitUntil. Each test builds its own fixture, so no setting or recorded call
 * carries over. Settings are written before the flow that reads them, and objects that a fixture
 * refers to are declared ahead of it.
 */
#include "ViewModelFixture.h"

#include "Features/Capture/RecordingCoordinating.h"
#include "Services/Capture/CaptureOverlayShortcut.h"
#include "Services/Capture/PostCaptureActionHandler.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/ScreenshotLastAreaStore.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/FakePostCaptureCollaborators.h"
#include "support/FakeScreenCaptureBackend.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Left half green, right half yellow, so that a crop tells where it came from.
FakeScreenCaptureBackend::Display halvesDisplay(quint32 id, QPoint origin, QSize size, bool primary) {
    // The image starts green throughout and only the columns from width / 2 on are repainted: at a
    // width of 400 these are 200 to 399. An odd width gives the extra column to yellow.
    auto d = FakeScreenCaptureBackend::makeDisplay(id, origin, size, 1, Qt::green, primary);
    for (int y = 0; y < d.image.height(); ++y)
        for (int x = d.image.width() / 2; x < d.image.width(); ++x)
            d.image.setPixelColor(x, y, Qt::yellow);
    return d;
}

} // namespace

TEST(ScreenCaptureViewModel, SetupResolvesTheExportFolderAndTakesTheHotKeys) {
    ViewModelFixture f;
    EXPECT_EQ(f.viewModel->saveDirectory(), f.fileAccess.defaultExportDirectory());
    EXPECT_EQ(f.shortcuts->delegate(), f.viewModel.get());
    EXPECT_FALSE(f.viewModel->isCapturing());
    EXPECT_FALSE(f.viewModel->lastCaptureResult());
    // The permission's answer arrives some time after construction, so it is waited for instead of
    // being read at once.
    ASSERT_TRUE(waitUntil([&] { return f.viewModel->hasPermission(); }));
}

// Every hot-key action: the flow it starts, or the line that says its feature is not built.
TEST(ScreenCaptureViewModel, TriggerDispatchTable) {
    // An empty message means that the action must log nothing at all. An empty contextKey means
    // that the message is enough and its context is not looked at.
    struct Case {
        ShortcutAction action;
        QString message;
        QString contextKey;
        QString contextValue;
    };
    const QString unbuilt = QStringLiteral("Requested feature is not part of this build");
    // The expected lines are those of an untouched fixture. It has no stored area and no active
    // window, so repeatArea and activeWindow end early with their own messages, and without a
    // recording session the pause shortcut reports the state as idle.
    const Case cases[] = {
        {ShortcutAction::fullscreen, "Fullscreen capture flow started", "format", "png"},
        {ShortcutAction::area, unbuilt, "feature", "inlineAreaAnnotateCapture"},
        {ShortcutAction::repeatArea, "Repeat area capture skipped: no stored area", {}, {}},
        {ShortcutAction::areaAnnotate, unbuilt, "feature", "inlineAreaAnnotateCapture"},
        {ShortcutAction::applicationCapture, "Area capture flow started", "initialMode", "application"},
        {ShortcutAction::activeWindow, "Active window capture failed: no resolvable window", {}, {}},
        {ShortcutAction::scrollingCapture, unbuilt, "feature", "scrollingCapture"},
        {ShortcutAction::ocr, "OCR capture cancelled", {}, {}},
        {ShortcutAction::smartElement, unbuilt, "feature", "smartElementCapture"},
        {ShortcutAction::objectCutout, "Object cutout capture cancelled", {}, {}},
        {ShortcutAction::recording, "Recording shortcut: start", "initialMode", "manual"},
        {ShortcutAction::applicationRecording, "Recording shortcut: start", "initialMode", "application"},
        {ShortcutAction::pauseResumeRecording, "Pause shortcut ignored: no active recording", "state",
         "idle"},
        {ShortcutAction::togglePenRecording, {}, {}, {}},
        {ShortcutAction::restartRecording, {}, {}, {}},
        {ShortcutAction::deleteRecording, {}, {}, {}},
        {ShortcutAction::annotate, unbuilt, "feature", "openEmptyAnnotation"},
        {ShortcutAction::videoEditor, unbuilt, "feature", "openEmptyVideoEditor"},
        {ShortcutAction::cloudUploads, unbuilt, "feature", "toggleCloudUploads"},
        {ShortcutAction::shortcutList, unbuilt, "feature", "toggleShortcutList"},
        {ShortcutAction::history, unbuilt, "feature", "toggleHistory"},
    };
    ViewModelFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(toRaw(c.action).toStdString());
        // Cleared for every row, so that contains and front() see only the lines of this action.
        // Both recording shortcuts log the same message, and a leftover line would satisfy the
        // second one with the first one's context.
        f.logger.clear();
        f.viewModel->shortcutTriggered(c.action);
        if (c.message.isEmpty()) {
            // Gives queued work one turn to write its line, so that the empty log is not merely an
            // early look.
            QCoreApplication::processEvents();
            EXPECT_TRUE(f.logger.entries().empty());
            continue;
        }
        // The shortcut may only start a coroutine, whose line can come after shortcutTriggered has
        // returned.
        ASSERT_TRUE(waitUntil([&] { return f.logger.contains(c.message); }));
        if (!c.contextKey.isEmpty()) {
            EXPECT_EQ(f.logger.entries(c.message).front().context->value(c.contextKey), c.contextValue);
        }
        // The next row needs an idle view model, so the capture is allowed to finish before
        // anything else is triggered.
        ASSERT_TRUE(waitUntil([&] { return !f.viewModel->isCapturing(); }));
        // A selection a flow left open would refuse the next area flow.
        if (f.selection->isPresenting())
            f.selection->cancelSelection();
        // Cancelling the selection does not have to end the flow on the spot; the flag shows when
        // the flow itself has let go.
        ASSERT_TRUE(waitUntil([&] { return !f.viewModel->isAreaSelectionActive(); }));
    }
    // The recording shortcuts go on to the recording flow, which is not built either.
    f.logger.clear();
    f.viewModel->shortcutTriggered(ShortcutAction::applicationRecording);
    // Read without a wait, so this line must have been logged before shortcutTriggered returned.
    EXPECT_EQ(f.logger.entries(unbuilt).front().context->value("feature"), "applicationRecording");
}

TEST(ScreenCaptureViewModel, DispatchReachesTheWindowsOfOtherFeaturesWhenTheyExist) {
    // Declared before the fixture because the callbacks keep a reference to it; it is then
    // destroyed after them.
    QStringList calls;
    ViewModelFixture f([&](ScreenCaptureViewModel::Dependencies& d) {
        d.toggleShortcutList = [&] { calls << "shortcutList"; };
        // The comma expression first records the call and then returns whether it was the first.
        // The count is 1 on the first call, which reports the window as shown, and 2 on the
        // second, which reports it as closed.
        d.toggleCloudUploads = [&] { return calls << "uploads", calls.count("uploads") == 1; };
        d.activateApplication = [&] { calls << "activate"; };
    });
    f.viewModel->shortcutTriggered(ShortcutAction::shortcutList);
    f.viewModel->shortcutTriggered(ShortcutAction::cloudUploads); // shown: the application comes forward
    f.viewModel->shortcutTriggered(ShortcutAction::cloudUploads); // closed: it does not
    // The exact order matters: "activate" follows the first "uploads" and is missing after the
    // second, and the shortcut list does not bring the application forward at all.
    EXPECT_EQ(calls, (QStringList{"shortcutList", "uploads", "activate", "uploads"}));
}

// The display under the pointer only, written to the export folder, handed to the batch pipeline
// and never announced; our own window is off the screen during the grab and back afterwards.
TEST(ScreenCaptureViewModel, FullscreenCapturesTheDisplayUnderThePointer) {
    ViewModelFixture f;
    f.backend.setDisplays({FakeScreenCaptureBackend::makeDisplay(1, {0, 0}, {320, 200}, 1, Qt::red, true),
                           FakeScreenCaptureBackend::makeDisplay(2, {320, 0}, {160, 120}, 1, Qt::blue)});
    // x = 400 lies beyond the first display's 320 columns and within 320 to 479 of the second, and
    // y = 50 within its 120 rows. The size and the blue pixel checked later can therefore come
    // only from display 2.
    f.pointer = {400, 50};
    QWidget window;
    window.resize(100, 80);
    window.show();
    bool hiddenDuringGrab = false;
    // By the time the flow returns the window is visible again, so its absence can only be seen
    // from inside the run. The change to capturing serves as the moment to look.
    QObject::connect(f.manager.get(), &ScreenCaptureManager::isCapturingChanged, [&](bool capturing) {
        if (capturing)
            hiddenDuringGrab = !window.isVisible();
    });
    // Attached before the flow starts, so that no signal can slip by uncounted.
    QSignalSpy announced(f.manager.get(), &ScreenCaptureManager::captureCompleted);

    QCoro::waitFor(f.viewModel->runFullscreenCapture());
    const QStringList files = f.files(f.exportFolder());
    // Asserted before files[0] is used; the names go into the message because a surplus file is
    // easiest to explain by what it is called.
    ASSERT_EQ(files.size(), 1) << files.join(",").toStdString();
    const QImage saved(QDir(f.exportFolder()).filePath(files[0]));
    EXPECT_EQ(saved.size(), QSize(160, 120));
    EXPECT_EQ(saved.pixelColor(5, 5), QColor(Qt::blue));
    ASSERT_TRUE(f.viewModel->lastCaptureResult() && f.viewModel->lastCaptureResult()->isSuccess());
    EXPECT_TRUE(hiddenDuringGrab);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(f.logger.contains("Zelk Rovozizoro windows hidden for capture"));
    EXPECT_TRUE(f.logger.contains("Hidden Zelk Rovozizoro windows restored"));
    EXPECT_EQ(f.logger.entries("Fullscreen capture flow started").front().context->value("displayID"), "2");
    EXPECT_TRUE(f.logger.contains("Selected-display fullscreen capture completed"));
    EXPECT_EQ(f.sounds, 1);
    // Lets queued deliveries run, so that the zero below does not just mean a signal still on its
    // way.
    QCoreApplication::processEvents();
    EXPECT_EQ(announced.count(), 0);
    // The file goes through the post-capture actions exactly once although no signal announced it,
    // so the flow must hand it over itself.
    EXPECT_EQ(f.logger.entries("Post-capture actions started").size(), 1u);
    EXPECT_EQ(f.historyRows, std::vector<QString>{files[0]});
    EXPECT_FALSE(f.viewModel->isCapturing());
}

// The save column: off for screenshots, the file goes to the temporary captures.
TEST(ScreenCaptureViewModel, SaveColumnOffWritesIntoTheTemporaryCaptures) {
    ViewModelFixture f;
    // With our own windows allowed in the picture there is no reason to hide them. The last check
    // of this test relies on it: the line about hidden windows must be missing.
    f.defaults.set(QStringLiteral("screenshot.includeOwnApp"), true);
    // Only the save action for screenshots is switched off; the capture still has to produce a
    // file for the actions that follow.
    f.matrix.setAction(AfterCaptureAction::save, CaptureType::screenshot, false);
    QCoro::waitFor(f.viewModel->runFullscreenCapture());
    EXPECT_TRUE(f.files(f.exportFolder()).isEmpty());
    EXPECT_EQ(f.files(f.temp->tempCaptureDirectory().toLocalFile()).size(), 1);
    // The post-capture actions are told where the file lies, so they still run for a temporary
    // capture.
    EXPECT_EQ(f.logger.entries("Post-capture actions started").front().context->value("location"), "temp");
    EXPECT_FALSE(f.logger.contains("Zelk Rovozizoro windows hidden for capture"));
}

// An export folder that cannot take the file: the image is kept in the temporary captures, and the
// user hears why and where, once; nothing runs after the capture.
TEST(ScreenCaptureViewModel, UnsavedFullscreenCaptureIsKeptAndTold) {
    ViewModelFixture f;
    // A regular file stands where the export path needs a folder, so creating "blocker/out" has to
    // fail. Unlike a folder with its write permission removed, this also fails for a user who may
    // write anywhere.
    QFile blocker(f.dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.defaults.set(QStringLiteral("exportLocation"), f.dir.filePath("blocker/out"));
    QCoro::waitFor(f.viewModel->runFullscreenCapture());
    const QString temp = f.temp->tempCaptureDirectory().toLocalFile();
    const QStringList kept = f.files(temp);
    ASSERT_EQ(kept.size(), 1);
    // A count of exactly one is the "once" of the rule: the failed save and the rescued copy share
    // a single message.
    ASSERT_EQ(f.errorToasts.size(), 1);
    // Only the two ends of the message are compared. The system's own reason stands between them
    // and may be worded differently from one machine to the next.
    EXPECT_TRUE(f.errorToasts[0].startsWith("Failed to save screenshot: Could not create the save folder: "))
        << f.errorToasts[0].toStdString();
    EXPECT_TRUE(
        f.errorToasts[0].endsWith(" The screenshot was kept in " + QDir(temp).filePath(kept[0]) + "."))
        << f.errorToasts[0].toStdString();
    // The failure sound replaces the capture sound and does not follow it, hence one and zero.
    EXPECT_EQ(f.failedSounds, 1);
    EXPECT_EQ(f.sounds, 0);
    EXPECT_TRUE(f.historyRows.empty());
    // The result counts as a failure even though the image survived, because it is not where the
    // user wanted it.
    EXPECT_FALSE(f.viewModel->lastCaptureResult()->isSuccess());
}

TEST(ScreenCaptureViewModel, RepeatAreaReusesTheStoredRectangle) {
    ViewModelFixture f;
    // The stored rectangle below starts at x = 250, right of the colour change at 200. Measured
    // from the bottom its top edge is at 100 + 30 = 130, which is 170 points below the top of this
    // 300 point display.
    f.backend.setDisplays({halvesDisplay(1, {0, 0}, {400, 300}, true)});
    // A format other than the default, so that the .webp ending proves that the setting was read.
    f.defaults.set(QStringLiteral("screenshot.format"), QStringLiteral("webp"));
    // Bottom-left space: 40 × 30 points in the right half, 100 points above the bottom edge.
    ScreenshotLastAreaStore::save(QRectF(250, 100, 40.6, 30), f.defaults);
    QSignalSpy announced(f.manager.get(), &ScreenCaptureManager::captureCompleted);
    QCoro::waitFor(f.viewModel->runRepeatAreaCapture());
    ASSERT_TRUE(f.viewModel->lastCaptureResult() && f.viewModel->lastCaptureResult()->isSuccess());
    const QString path = f.viewModel->lastCaptureResult()->url().toLocalFile();
    EXPECT_TRUE(path.startsWith(f.exportFolder()));
    EXPECT_TRUE(path.endsWith(".webp"));
    // The stored width of 40.6 is logged as 40: the fraction is cut off, not rounded up to 41.
    EXPECT_EQ(f.logger.entries("Repeat area capture started").front().context->value("rect"), "40x30");
    // This flow announces its file, unlike the fullscreen one. The post-capture actions must then
    // start from that announcement alone; a direct hand-over on top of it would process the file
    // twice.
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(f.sounds, 1);
    // The announced file runs through the pipeline once, then gets its history row.
    ASSERT_TRUE(waitUntil([&] { return f.historyRows.size() == 1; }));
    EXPECT_EQ(f.logger.entries("Post-capture actions started").size(), 1u);
    // The preset is the only collaborator called with default settings, and it is called a single
    // time.
    EXPECT_EQ(f.collaborators.calls, QStringList{"preset " + QFileInfo(path).fileName()});
}

TEST(ScreenCaptureViewModel, RepeatAreaWithoutStoredAreaNotifiesOrShowsTheToast) {
    // The toast is the fallback for a notification that could not be delivered. The notification
    // is attempted in both rounds, while the toast appears only in the second, so the user never
    // gets the same hint twice.
    for (bool delivered : {true, false}) {
        ViewModelFixture f;
        f.notificationDelivered = delivered;
        QCoro::waitFor(f.viewModel->runRepeatAreaCapture());
        EXPECT_EQ(f.notifications.size(), 1);
        EXPECT_EQ(f.toasts.size(), delivered ? 0 : 1);
        EXPECT_TRUE(f.logger.contains("Repeat area capture skipped: no stored area"));
        // A skipped capture leaves no result at all, which keeps it apart from a failed one.
        EXPECT_FALSE(f.viewModel->lastCaptureResult());
    }
    // A stored area that lies on no screen any more (its monitor unplugged) is not taken, and the
    // person is told why rather than asked to drag one.
    ViewModelFixture f;
    ScreenshotLastAreaStore::save(QRectF(5000, 5000, 10, 10), f.defaults);
    QCoro::waitFor(f.viewModel->runRepeatAreaCapture());
    EXPECT_TRUE(f.logger.contains("Repeat area capture skipped: the stored area lies on no display"));
    // Asserted first, since front() on an empty list is undefined.
    ASSERT_EQ(f.notifications.size(), 1);
    EXPECT_TRUE(f.notifications.front().contains("no longer connected"))
        << f.notifications.front().toStdString();
    EXPECT_FALSE(f.viewModel->lastCaptureResult());
}

// The hint names the road that keeps an area, Application Capture, with its own shortcut where one
// works on its own (it has modifiers, and the area shortcuts are on), in this system's key names.
TEST(ScreenCaptureViewModel, RepeatAreaHintNamesTheCaptureThatKeepsAnArea) {
    const QString without = "No previous area — first drag an area in Application Capture, where Tab "
                            "switches from windows to areas";
    // Each row pairs the stored shortcut and the switch of the area shortcuts with the full hint,
    // so both conditions for naming the keys are tested separately.
    struct Case {
        std::optional<CaptureOverlayShortcut> own; // nothing: cleared
        bool areaEnabled;
        QString hint;
    };
    // Only the second row meets both conditions. The first shortcut has no modifiers, the third is
    // the same as the second with the area shortcuts switched off, and the last one is cleared, so
    // these three get the hint without keys. In the second row the command modifier is spelled
    // Super.
    const Case cases[] = {
        {CaptureOverlayShortcutSettings::defaultApplicationCaptureShortcut, true,
         without}, // A, in the overlay
        {CaptureOverlayShortcut{13, ModifierBits::command | ModifierBits::shift}, true,
         "No previous area — first drag an area in Application Capture (Super+Shift+W), where Tab switches "
         "from "
         "windows to areas"},
        {CaptureOverlayShortcut{13, ModifierBits::command | ModifierBits::shift}, false, without},
        {std::nullopt, true, without},
    };
    for (const Case& c : cases) {
        ViewModelFixture f;
        // An undelivered notification brings up the toast as well, so a single run checks the hint
        // in both places.
        f.notificationDelivered = false;
        // Written before the run, because the hint is composed from the settings while the flow is
        // running.
        CaptureOverlayShortcutSettings::setApplicationCaptureShortcut(f.defaults, c.own);
        f.shortcuts->setShortcutEnabled(c.areaEnabled, GlobalShortcutKind::area);
        QCoro::waitFor(f.viewModel->runRepeatAreaCapture());
        EXPECT_EQ(f.notifications, QStringList{"Repeat Area Rovozizoro / " + c.hint});
        EXPECT_EQ(f.toasts, QStringList{c.hint});
    }
}

TEST(ScreenCaptureViewModel, ActiveWindowCapturesTheFocusedWindowOrFails) {
    ViewModelFixture f;
    // Nothing is active yet, so this first run must fail with a stored result, an error toast and
    // the failure sound. The second run then shows that the failure does not stand in the way of a
    // later success.
    QCoro::waitFor(f.viewModel->runActiveWindowCapture());
    ASSERT_TRUE(f.viewModel->lastCaptureResult());
    EXPECT_EQ(f.viewModel->lastCaptureResult()->error()->localizedDescription(),
              "Capture failed: No active window to capture");
    EXPECT_EQ(f.sounds, 0);
    EXPECT_EQ(f.errorToasts, QStringList{"Capture failed: No active window to capture"});
    EXPECT_EQ(f.failedSounds, 1);

    CaptureWindow editor;
    editor.windowID = 77;
    editor.frame = QRect(100, 100, 120, 90);
    editor.title = "notes.txt";
    // The process id links the window to the application registered below with the same 900; this
    // is how "Editor" gets into the file name.
    editor.pid = 900;
    editor.isOnScreen = true;
    // The window is placed in the list and also made the active one, so the flow finds the same
    // window whichever of the two it asks first.
    f.backend.setWindows({editor});
    f.backend.setActive(editor);
    f.backend.setApplications({{900, "org.example.Editor", "Editor"}});
    // With this template the name becomes "Editor-window", and the default format adds ".png".
    f.defaults.set(QStringLiteral("screenshot.fileNameTemplate"), QStringLiteral("{appName}-window"));
    // The permission's answer starts a warm-up load when it arrives: count from after it.
    ASSERT_TRUE(waitUntil([&] { return f.manager->hasPermission(); }));
    // The warm-up load may still be running in the thread pool. Without draining the pool it could
    // be counted between the two readings and turn the expected 1 into a 2.
    QThreadPool::globalInstance()->waitForDone();
    const int loadsBefore = f.backend.contentLoads;
    QCoro::waitFor(f.viewModel->runActiveWindowCapture());
    // The difference is compared, not the total, because the first run and the warm-up may have
    // loaded the list too.
    EXPECT_EQ(f.backend.contentLoads - loadsBefore, 1) << "one window list per capture";
    ASSERT_TRUE(f.viewModel->lastCaptureResult()->isSuccess());
    const QUrl url = f.viewModel->lastCaptureResult()->url();
    EXPECT_EQ(url.fileName(), "Editor-window.png");
    EXPECT_EQ(QImage(url.toLocalFile()).size(), QSize(120, 90));
    EXPECT_EQ(f.sounds, 1);
    // The history row is written after the flow has returned, so it has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return f.historyRows.size() == 1; }));
}

TEST(ScreenCaptureViewModel, NoExportFolderIsASaveFailure) {
    ViewModelFixture f;
    // No folder is granted at all, a different case from a folder that exists but cannot be
    // written to. The flow gives up with its own log line and still stores a failed result.
    f.refuseExport = true;
    QCoro::waitFor(f.viewModel->runFullscreenCapture());
    ASSERT_TRUE(f.viewModel->lastCaptureResult());
    EXPECT_EQ(f.viewModel->lastCaptureResult()->error()->localizedDescription(),
              "Failed to save screenshot: Save location permission is required.");
    EXPECT_TRUE(f.logger.contains("Fullscreen capture aborted: no save location"));
    // The early exit has to reset the capturing state just as a finished capture does.
    EXPECT_FALSE(f.viewModel->isCapturing());
    EXPECT_EQ(f.errorToasts, QStringList{"Failed to save screenshot: Save location permission is required."});
}

// A capture the session cannot run writes nothing and says why: the toast, the failure sound and
// the log line carry the reason; a cancelled one says nothing.
TEST(ScreenCaptureViewModel, CaptureThatCannotRunTellsWhy) {
    ViewModelFixture f;
    const QString reason = QStringLiteral("Screen capture needs an X11 session.");
    // The reason has to reach the toast word for word, without the "Capture failed:" prefix that
    // the active window flow puts before its message.
    f.identityIssues = {reason};
    QCoro::waitFor(f.viewModel->runFullscreenCapture());
    ASSERT_TRUE(f.viewModel->lastCaptureResult());
    EXPECT_FALSE(f.viewModel->lastCaptureResult()->isSuccess());
    EXPECT_EQ(f.errorToasts, QStringList{reason});
    EXPECT_EQ(f.failedSounds, 1);
    EXPECT_EQ(f.sounds, 0);
    const auto logged = f.logger.entries("Capture failed");
    // Exactly one line, checked before it is indexed; a second one would mean that two layers had
    // both reported the same failure.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, DiagnosticLogLevel::error);
    ASSERT_TRUE(logged[0].context);
    EXPECT_EQ(logged[0].context->value(QStringLiteral("reason")), reason);

    // Without a stored area this flow ends before it tries to capture, so the session's problem is
    // not reported again. The total stays at the one toast from the fullscreen run.
    QCoro::waitFor(f.viewModel->runRepeatAreaCapture());
    f.viewModel->captureScrolling();
    EXPECT_EQ(f.errorToasts.size(), 1) << "no stored area, a cancelled selection: nothing more is told";
}

TEST(ScreenCaptureViewModel, CaptureOptionsReadOnlyWhatTheyExpect) {
    ViewModelFixture f;
    // Nothing is stored at this point, so this is the default, and the "gif" case below has to
    // fall back to the same value.
    EXPECT_EQ(f.viewModel->resolvedFormat(), ImageFormat::png());
    f.defaults.set(QStringLiteral("screenshot.format"), QStringLiteral("jpeg"));
    // The stored name carries no quality; jpeg is always paired with 0.9 here.
    EXPECT_EQ(f.viewModel->resolvedFormat(), ImageFormat::jpeg(0.9));
    f.defaults.set(QStringLiteral("screenshot.format"), QStringLiteral("gif"));
    EXPECT_EQ(f.viewModel->resolvedFormat(), ImageFormat::png());
    // Only a real Boolean counts. The text "YES" is treated like a missing value and leaves the
    // cursor out.
    f.defaults.set(QStringLiteral("screenshot.showCursor"), QStringLiteral("YES"));
    EXPECT_FALSE(f.viewModel->showsCursorInScreenshots());
    f.defaults.set(QStringLiteral("screenshot.showCursor"), true);
    EXPECT_TRUE(f.viewModel->showsCursorInScreenshots());
    // 2880 pixels across 1440 points give a factor of 2; the height agrees with 10 pixels over 5
    // points.
    QImage wide(2880, 10, QImage::Format_RGB32);
    EXPECT_EQ(ScreenCaptureViewModel::captureScaleFactor(wide, QRectF(0, 0, 1440, 5)), 2);
}

TEST(ScreenCaptureViewModel, HiddenWindowSessionRestoresOnceAndSkipsFloatingWindows) {
    ViewModelFixture f;
    QWidget normal, floating;
    // The tool window flag is what marks a floating window here; it is set before show because
    // changing window flags hides a visible widget.
    floating.setWindowFlag(Qt::Tool);
    normal.show();
    floating.show();
    auto session = f.viewModel->hideVisibleNormalWindowsIfNeeded(true);
    EXPECT_FALSE(normal.isVisible());
    EXPECT_TRUE(floating.isVisible());
    session->restore();
    // The second call must do nothing. A repeated restore would show up as a second log line,
    // which the count of 1 below rules out.
    session->restore();
    EXPECT_TRUE(normal.isVisible());
    EXPECT_EQ(f.logger.entries("Hidden Zelk Rovozizoro windows restored").size(), 1u);
    // With false the caller still gets a session, not a null pointer, so it can call restore
    // without asking first.
    EXPECT_FALSE(f.viewModel->hideVisibleNormalWindowsIfNeeded(false)->didHideWindows());
}

// A window shown back while the capture holds it (a quit asking an editor) and closed then stays
// closed at the capture's end; one held again comes back with the others.
TEST(ScreenCaptureViewModel, HiddenWindowSessionShowsOnlyTheWindowsItStillHolds) {
    ViewModelFixture f;
    QWidget closedMeanwhile, hiddenAgain, untouched;
    for (QWidget* w : {&closedMeanwhile, &hiddenAgain, &untouched})
        w->show();
    auto session = f.viewModel->hideVisibleNormalWindowsIfNeeded(true);
    for (QWidget* w : {&closedMeanwhile, &hiddenAgain, &untouched}) {
        EXPECT_FALSE(w->isVisible());
        // Being hidden and being held are checked separately: restore goes by the hold, while an
        // ordinary hidden window has none.
        EXPECT_TRUE(WindowHiding::isHeld(w));
    }
    // Showing the window from elsewhere takes it out of the session's care. The close that follows
    // is then the last word on it, and restore must not bring it back.
    closedMeanwhile.show();
    closedMeanwhile.close();
    hiddenAgain.show();
    // Returns true because the window belonged to a capture before. It is hidden once more and
    // counts again among those restore will show.
    EXPECT_TRUE(WindowHiding::holdAgain(&hiddenAgain));
    session->restore();
    EXPECT_FALSE(closedMeanwhile.isVisible());
    EXPECT_TRUE(hiddenAgain.isVisible());
    EXPECT_TRUE(untouched.isVisible());
    // No mark may outlive the session, neither on restored windows nor on the one that was closed;
    // a stale mark would confuse the next capture.
    for (QWidget* w : {&closedMeanwhile, &hiddenAgain, &untouched})
        EXPECT_FALSE(WindowHiding::isHeld(w));
}

// Overlapping runs (a capture still saving when the next starts): the windows stay off the screen
// until the last run holding them is done, whichever ends first, and come back once.
TEST(ScreenCaptureViewModel, OverlappingRunsShowTheWindowsBackOnceTheLastIsDone) {
    // The order of the two ends is the whole point, so the same steps run once for each order with
    // fresh windows and a fresh log.
    for (const bool earlierEndsFirst : {true, false}) {
        SCOPED_TRACE(earlierEndsFirst ? "earlier run ends first" : "later run ends first");
        ViewModelFixture f;
        QWidget editor, other;
        editor.show();
        other.show();
        auto earlier = f.viewModel->hideVisibleNormalWindowsIfNeeded(true);
        // The second session finds nothing visible and so hides nothing, yet it joins the hold on
        // both windows. That is why didHideWindows is false while hiddenWindows has two entries.
        auto later = f.viewModel->hideVisibleNormalWindowsIfNeeded(true);
        EXPECT_TRUE(earlier->didHideWindows());
        EXPECT_FALSE(later->didHideWindows()) << "nothing left on the screen for it to take off";
        EXPECT_EQ(later->hiddenWindows().size(), 2);
        (earlierEndsFirst ? earlier : later)->restore();
        EXPECT_FALSE(editor.isVisible());
        EXPECT_FALSE(other.isVisible());
        // The first restore only gives up its own share. It must not log a restoration, since both
        // windows are still held by the other session.
        EXPECT_TRUE(f.logger.entries("Hidden Zelk Rovozizoro windows restored").empty());
        (earlierEndsFirst ? later : earlier)->restore();
        EXPECT_TRUE(editor.isVisible());
        EXPECT_TRUE(other.isVisible());
        EXPECT_FALSE(WindowHiding::isHeld(&editor));
        // One line for two sessions: only the restore that really showed the windows writes it.
        EXPECT_EQ(f.logger.entries("Hidden Zelk Rovozizoro windows restored").size(), 1u);
    }
}

namespace {
// A session double that says what the shortcuts asked of it.
class ScriptedRecordingSession : public RecordingCoordinating {
public:
    // Kept apart from state, so that a test can set up a recorder that is preparing while no
    // session is active.
    bool active = false;
    RecordingState state = RecordingState::idle;
    QStringList calls;
    bool isActive() const override { return active; }
    std::optional<QRectF> loadLastAreaRect() const override { return std::nullopt; }
    void showToolbar(QRectF, RecordingCaptureMode, std::optional<WindowCaptureTarget>,
                     std::function<void()> ended) override {
        // Reports the toolbar as ended straight away, so that a flow waiting for it to close does
        // not hang.
        calls << QStringLiteral("showToolbar");
        if (ended)
            ended();
    }
    void stopFromStatusItem() override { calls << QStringLiteral("stop"); }
    void togglePenFromShortcut() override { calls << QStringLiteral("pen"); }
    void restartFromShortcut() override { calls << QStringLiteral("restart"); }
    void deleteFromShortcut() override { calls << QStringLiteral("delete"); }
    RecordingState recorderState() const override { return state; }
    int elapsedSeconds() const override { return 0; }
    void togglePause() override { calls << QStringLiteral("pause"); }
    void addRuntimeExcludedWindow(quint32) override {}
    void removeRuntimeExcludedWindow(quint32) override {}
};
} // namespace

// With a session running, both record shortcuts stop it and the session shortcuts reach it; the
// pause shortcut needs a recording or paused recorder.
TEST(ScreenCaptureViewModel, RecordingShortcutsReachTheRunningSession) {
    // The fixture gets a plain pointer to this object, so it is declared first and destroyed last.
    ScriptedRecordingSession session;
    ViewModelFixture f([&](ScreenCaptureViewModel::Dependencies& d) { d.recordingCoordinator = &session; });
    // The session is not active here, but its state is still read: the log line must say
    // "preparing", where the dispatch table expects "idle" without a coordinator.
    session.state = RecordingState::preparing;
    f.viewModel->shortcutTriggered(ShortcutAction::pauseResumeRecording);
    EXPECT_EQ(f.logger.entries(QStringLiteral("Pause shortcut ignored: no active recording"))
                  .front()
                  .context->value(QStringLiteral("state")),
              QStringLiteral("preparing"));
    f.viewModel->shortcutTriggered(ShortcutAction::togglePenRecording); // no session: nothing
    EXPECT_TRUE(session.calls.isEmpty());

    session.active = true;
    session.state = RecordingState::recording;
    // The application shortcut comes first and must stop the running session instead of starting
    // another. The pause goes through this time because the state is now recording.
    for (ShortcutAction a : {ShortcutAction::applicationRecording, ShortcutAction::pauseResumeRecording,
                             ShortcutAction::togglePenRecording, ShortcutAction::restartRecording,
                             ShortcutAction::deleteRecording})
        f.viewModel->shortcutTriggered(a);
    EXPECT_EQ(session.calls, (QStringList{"stop", "pause", "pen", "restart", "delete"}));
    const auto stop = f.logger.entries(QStringLiteral("Recording shortcut: stop"));
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop.front().context->value(QStringLiteral("recorderState")), QStringLiteral("recording"));
    // The stop line still names the mode of the shortcut that was pressed, although no recording
    // of that mode is started.
    EXPECT_EQ(stop.front().context->value(QStringLiteral("initialMode")), QStringLiteral("application"));
}
