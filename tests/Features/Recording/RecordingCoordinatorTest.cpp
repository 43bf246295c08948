// The session's ways out with a recorder over synthetic screens, a fake movie writer, a clock the
// test moves and a countdown whose slices pass at once.
#include "Features/Recording/Managers/RecordingCoordinator.h"
#include "Features/Recording/Models/RecordingAnnotationState.h"
#include "Features/Recording/Models/RecordingToolbarState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/Recording/FakeMovieWriter.h"
#include "support/FakeCameraSystem.h"
#include "support/FakeKeyboard.h"
#include "support/FakeScreenCaptureBackend.h"
#include "support/FfmpegFixture.h"
#include "support/LogMatching.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoroTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A QCoro task starts running when it is called, and this one never suspends, so it is finished
// before the caller awaits it. With it a whole countdown passes without a turn of the event loop.
QCoro::Task<void> noWait(int) {
    co_return;
}

// Slices of a real 10 ms, so a cancel can arrive while the count runs.
QCoro::Task<void> shortWait(int) {
    // The timer lives in the coroutine's frame, so it survives the suspension below. It cannot
    // fire between start and the await, because timeouts are delivered by the event loop and that
    // does not run in between.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(10);
    auto timeout = qCoro(timer).waitForTimeout();
    co_await timeout;
}

// One coordinator wired to a real recorder, with fakes at the edges. Members are destroyed in
// reverse order, so the coordinator goes before the recorder, and both go before the fakes,
// defaults and directory that they were given as raw pointers or paths. Keep that order when
// adding members. The callbacks capture this, so a Session has to stay at the address where it was
// built.
struct Session {
    TempHome home;
    RecordingLogger logger;
    QTemporaryDir dir;
    // The file lies inside dir, so dir has to be declared first.
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    FakeScreenCaptureBackend backend;
    // In microseconds, as elapse() shows. The recorder reads it through a lambda, so a change made
    // here is seen at its next reading.
    int64_t clock = 1'000'000'000;
    FakeKeyEventMonitor systemKeys; // outlives the coordinator that stops it
    FakeCameraSystem cameras;       // none connected unless a test plugs one in
    std::unique_ptr<ScreenRecordingManager> recorder;
    std::unique_ptr<RecordingCoordinator> coordinator;
    QStringList sounds;
    QStringList toasts;
    // How often the end callback passed in begin() has run. A finished session is expected to
    // leave it at 1.
    int ended = 0;
    // Read when the finished file is checked, so it can be set at any point before the stop.
    bool playable = true;
    // Read each time a writer is made, so a test can let one start fail and clear the flag for the
    // next.
    bool writerFails = false;
    QString movie; // what the writer leaves behind; empty: a file without a frame
    QStringList alerts;

    explicit Session(RecordingCountdownWindow::Sleep sleep = noWait) {
        // The synthetic display gets the size of Qt's own primary screen, so that the backend and
        // the windows agree on how large the screen is.
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        backend.setDisplays({FakeScreenCaptureBackend::makeDisplay(1, {0, 0}, screen, 1.0, Qt::blue, true)});
        ScreenRecordingManager::Dependencies rd;
        rd.backend = &backend;
        rd.clock = [this] { return clock; };
        rd.makeWriter =
            [this](const MovieWriterSettings& s) -> std::expected<std::shared_ptr<MovieWriter>, MediaError> {
            // The fake writer encodes nothing, so the file it would have produced is put at the
            // requested path here. Opening for writing creates it with zero bytes, and the QFile
            // closes it at the end of the block.
            if (movie.isEmpty()) {
                QFile file(s.path);
                file.open(QIODevice::WriteOnly);
            } else {
                // QFile::copy does not overwrite, so this relies on a path that does not exist
                // yet.
                QFile::copy(movie, s.path);
            }
            auto writer = std::make_shared<FakeMovieWriter>();
            // The factory still hands back a writer, not an error. The failure therefore comes
            // from using the writer, one step later than a factory that could not make one.
            if (writerFails)
                writer->fail();
            return writer;
        };
        rd.storesMetadata = false;
        recorder = std::make_unique<ScreenRecordingManager>(rd);
        RecordingCoordinator::Dependencies d;
        d.recorder = recorder.get();
        d.defaults = &defaults;
        // The requested directory is ignored and every export is pointed at "save" inside the
        // temporary directory, which is where the tests look for files.
        d.ensureExportDirectory = [this](const QString&) {
            return QUrl::fromLocalFile(dir.filePath("save"));
        };
        d.playSound = [this](const QString& name) { sounds << name; };
        d.showToast = [this](const QString& message, AppToastStyle, double) { toasts << message; };
        d.showAlert = [this](const RecordingCoordinator::Alert& alert, std::function<void(int)> answered) {
            // Recorded as "title: text", the form the prefix and suffix checks in the tests
            // compare with. It is stored before the answer, so it is already there when the
            // coordinator's reaction runs.
            alerts << alert.title + QStringLiteral(": ") + alert.text;
            // Answers with 0 before showAlert returns, so an alert does not hold a test up.
            answered(0);
        };
        d.hasCompositingManager = [] { return true; };
        d.isPlayableRecording = [this](QUrl) -> QCoro::Task<bool> { co_return playable; };
        d.countdownSleep = std::move(sleep);
        d.systemKeys = &systemKeys;
        d.cameraSystem = &cameras;
        // Built last: the dependencies point at the recorder, defaults, keys and cameras, which
        // must all exist by now.
        coordinator = std::make_unique<RecordingCoordinator>(d);
    }
    // Opens the panel over an area from (100, 100) to (420, 340) with no window target. Several
    // tests compare against this very rectangle.
    void begin() {
        coordinator->showToolbar(QRectF(100, 100, 320, 240), RecordingCaptureMode::area, std::nullopt,
                                 [this] { ++ended; });
    }
    // Goes from nothing to a running recording. The ASSERT macros only return from this function,
    // so after a failure here the calling test still carries on with its next line.
    void record() {
        begin();
        ASSERT_TRUE(coordinator->toolbarWindow());
        coordinator->toolbarWindow()->onRecord();
        // The start is asynchronous, so pressing Record only sets it going. The wait turns the
        // event loop until the recorder reports that it records.
        ASSERT_TRUE(waitUntil([&] { return recorder->state() == RecordingState::recording; }, 5000))
            << recordingStateName(recorder->state()).toStdString();
    }
    // Moves the clock and makes the recorder read it at once, without real waiting. For example,
    // elapse(300) adds 300,000,000 microseconds and the recorder sees five more minutes.
    void elapse(int seconds) {
        clock += int64_t(seconds) * 1'000'000;
        recorder->updateElapsedTime();
    }
    // Both conditions are needed, since the coordinator and the recorder keep their states
    // separately and a test must not look at the results while either is still busy. Returns false
    // after ten seconds.
    bool waitForEnd() {
        return waitUntil(
            [&] { return !coordinator->isActive() && recorder->state() == RecordingState::idle; }, 10000);
    }
};

} // namespace

TEST(RecordingCoordinator, AMovieStopsItselfOnceAtItsLengthLimit) {
    Session s;
    s.record();
    EXPECT_EQ(s.coordinator->toolbarWindow()->mode(), RecordingToolbarMode::recording);
    // 3599 s is one second short of the limit, so the session must still be active. The next
    // second makes 3600 and triggers the stop; the one after it makes 3601 and must not request
    // another.
    s.elapse(3599);
    EXPECT_TRUE(s.coordinator->isActive());
    s.elapse(1);
    s.elapse(1); // a later value changes nothing
    ASSERT_TRUE(s.waitForEnd());
    EXPECT_EQ(s.logger.entries(QStringLiteral("Recording reached its length limit")).size(), 1u);
    EXPECT_EQ(s.logger.entries(QStringLiteral("Recording reached its length limit"))
                  .front()
                  .context->value(QStringLiteral("limitSeconds")),
              QStringLiteral("3600"));
    EXPECT_EQ(s.ended, 1);
    // The sound is not tied to the moment the session ends, so it is waited for separately before
    // the exact list is compared.
    ASSERT_TRUE(waitUntil([&] { return !s.sounds.isEmpty(); }));
    EXPECT_EQ(s.sounds, QStringList{QStringLiteral("Glass")});
    EXPECT_TRUE(s.toasts.isEmpty());
}

TEST(RecordingCoordinator, AGifStopsAtFiveMinutes) {
    Session s;
    s.begin();
    // Set before Record, so that the start already runs with the GIF mode. At 300 s a movie would
    // be far from its 3600 s, so the single limit entry below can only come from the GIF's own
    // limit.
    s.coordinator->toolbarWindow()->state().setOutputMode(RecordingOutputMode::gif);
    s.coordinator->toolbarWindow()->onRecord();
    ASSERT_TRUE(waitUntil([&] { return s.recorder->state() == RecordingState::recording; }, 5000));
    s.elapse(300);
    ASSERT_TRUE(s.waitForEnd());
    EXPECT_EQ(s.logger.entries(QStringLiteral("Recording reached its length limit")).size(), 1u);
}

// The recorder reports an interruption: one stop, its toast, and the movie is kept.
TEST(RecordingCoordinator, AnInterruptionStopsWithItsToastAndASecondStopIsDropped) {
    Session s;
    s.record();
    ASSERT_TRUE(s.recorder->onInterruption);
    // Copied while the toolbar exists. The window goes away with the session, and the copy can be
    // called whatever the stop has done to it.
    const auto barStop = s.coordinator->toolbarWindow()->onStop;
    // Three stop requests follow each other with no event loop turn forced between them. The first
    // must win, which the single request entry and the logged reason deviceFailure both show.
    s.recorder->onInterruption(RecordingInterruption::deviceFailure);
    barStop(); // pressed while the stop runs
    s.coordinator->stopFromStatusItem();
    ASSERT_TRUE(s.waitForEnd());
    EXPECT_EQ(s.logger.entries(QStringLiteral("Recording stop requested")).size(), 1u);
    const auto stopped = s.logger.entries(QStringLiteral("Recording stopped"));
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped.front().context->value(QStringLiteral("interruption")),
              QStringLiteral("deviceFailure"));
    ASSERT_TRUE(waitUntil([&] { return !s.toasts.isEmpty(); }));
    EXPECT_EQ(s.toasts,
              QStringList{QStringLiteral("Screen recording has stopped due to equipment malfunction.")});
    // The usual sound of a finished recording comes as well as the toast, because the interrupted
    // movie is kept.
    EXPECT_EQ(s.sounds, QStringList{QStringLiteral("Glass")});
    EXPECT_EQ(s.ended, 1);
}

// An unplayable movie: the error toast and no sound. A file without one frame goes; one with
// frames stays where it is and its path is logged.
TEST(RecordingCoordinator, AnUnplayableMovieGivesTheErrorToastAndNoSound) {
    // Declared outside the loop, because the writer of the second pass copies the file from here.
    QTemporaryDir fixtures;
    const QString framed = fixtures.filePath(QStringLiteral("framed.mp4"));
    // One second at 10 frames per second gives a movie of ten frames, 64 by 48 pixels.
    const FfmpegRun made = makeWithFfmpeg({"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10",
                                           "-t", "1", "-pix_fmt", "yuv420p", framed},
                                          60000, QProcess::SeparateChannels);
    ASSERT_TRUE(made.ok) << made.output.toStdString();
    for (const bool hasFrames : {false, true}) {
        SCOPED_TRACE(hasFrames ? "with frames" : "without a frame");
        Session s;
        // False in both passes, so whether the file has frames is the only thing that decides
        // between removing and keeping it.
        s.playable = false;
        if (hasFrames)
            s.movie = framed;
        s.record();
        s.coordinator->stopFromStatusItem();
        ASSERT_TRUE(s.waitForEnd());
        ASSERT_TRUE(waitUntil([&] { return !s.toasts.isEmpty(); }));
        EXPECT_EQ(s.toasts, QStringList{QStringLiteral("Unable to record screen. Please try again")});
        EXPECT_TRUE(s.sounds.isEmpty());
        // Listed after the end and the toast, when the decision about the file has been carried
        // out.
        const QStringList saved = QDir(s.dir.filePath("save")).entryList(QDir::Files);
        if (!hasFrames) {
            EXPECT_TRUE(saved.isEmpty());
            EXPECT_TRUE(s.logger.contains(QStringLiteral("Unplayable recording removed")));
            continue;
        }
        ASSERT_EQ(saved.size(), 1);
        const auto kept = s.logger.entries(QStringLiteral("Unplayable recording kept"));
        ASSERT_EQ(kept.size(), 1u);
        // The logged path must name the very file found in the directory, so a user's recording
        // can be traced from the log.
        EXPECT_EQ(kept.front().context->value(QStringLiteral("path")),
                  QDir(s.dir.filePath("save")).filePath(saved.first()));
    }
}

// Every way out ends the session once.
TEST(RecordingCoordinator, EveryWayOutCallsTheSessionEndOnce) {
    // act runs on a session whose panel is already open and must bring it to an end. sounds is the
    // complete list expected afterwards, so an empty list means silence.
    struct Case {
        const char* name;
        std::function<void(Session&)> act;
        QStringList sounds;
    };
    const Case cases[] = {
        {"cancel at the panel", [](Session& s) { s.coordinator->cancel(); }, {}},
        {"status item at the panel does nothing, then cancel",
         [](Session& s) {
             // The status item only acts on a count or a recording. At the panel it leaves the
             // session active, and the cancel after it does the ending.
             s.coordinator->stopFromStatusItem();
             EXPECT_TRUE(s.coordinator->isActive());
             s.coordinator->cancel();
         },
         {}},
        {"delete at the panel", [](Session& s) { s.coordinator->deleteFromShortcut(); }, {"Funk"}},
        {"mode switch without a selection overlay",
         [](Session& s) { s.coordinator->overlayDidRequestCancel(nullptr); },
         {}},
        {"delete while recording",
         [](Session& s) {
             s.coordinator->toolbarWindow()->onRecord();
             // Inside a lambda a failed ASSERT leaves only the lambda; the loop then goes on to
             // waitForEnd().
             ASSERT_TRUE(waitUntil([&] { return s.recorder->state() == RecordingState::recording; }, 5000));
             s.coordinator->deleteFromShortcut();
         },
         {"Funk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.begin();
        c.act(s);
        ASSERT_TRUE(s.waitForEnd());
        // Gives a second end callback that might still be queued the chance to arrive, so that the
        // count of 1 below means something.
        QCoreApplication::processEvents();
        EXPECT_EQ(s.ended, 1);
        EXPECT_EQ(s.sounds, c.sounds);
        EXPECT_FALSE(s.coordinator->toolbarWindow());
        EXPECT_TRUE(s.coordinator->regionOverlayWindows().empty());
    }
}

// The keys of other applications are observed while the panel and the count are up, never while
// recording; an Escape typed elsewhere ends the session before it records.
TEST(RecordingCoordinator, OtherApplicationsKeysAreObservedOnlyBeforeRecording) {
    KeyEvent escape;
    escape.keyCode = 53;
    {
        Session s;
        s.begin();
        EXPECT_TRUE(s.systemKeys.isRunning());
        s.systemKeys.deliver(escape);
        // No cancel is called here: the delivered key alone has to end the session, and the
        // monitor must stop with it.
        ASSERT_TRUE(s.waitForEnd());
        EXPECT_EQ(s.ended, 1);
        EXPECT_FALSE(s.systemKeys.isRunning());
    }
    bool observedDuringCount = false;
    // The lambda refers to the Session it is passed to. That works because it is only called
    // during the count, long after construction. One slice that sees the monitor running is enough
    // to set the flag.
    Session s([&](int) -> QCoro::Task<void> {
        observedDuringCount = observedDuringCount || s.systemKeys.isRunning();
        co_return;
    });
    s.record();
    EXPECT_TRUE(observedDuringCount);
    EXPECT_FALSE(s.systemKeys.isRunning());
    s.systemKeys.deliver(escape); // nothing listens
    // Lets any queued reaction to the key run first; without it the state check could pass simply
    // because nothing had happened yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(s.recorder->state(), RecordingState::recording);
    s.coordinator->stopFromStatusItem();
    ASSERT_TRUE(s.waitForEnd());
    EXPECT_FALSE(s.systemKeys.isRunning());
}

// A cancel during the count, also in its very last slice, abandons the start.
TEST(RecordingCoordinator, ACancelDuringTheStartAbandonsIt) {
    // The real waits matter here: with noWait the count would not return to the event loop, and
    // the timer below could not fire during it.
    Session s(shortWait);
    s.begin();
    s.coordinator->toolbarWindow()->onRecord();
    // Waiting for the count's window first makes the 50 ms run from within the count. Thirty
    // slices of 10 ms take at least 300 ms, so the cancel lands well before the end.
    ASSERT_TRUE(waitUntil([&] { return s.coordinator->countdownWindow() != nullptr; }));
    // The same call that does nothing at the panel cancels here. With the coordinator as context
    // object, the timer's call is dropped if the coordinator is gone first.
    QTimer::singleShot(50, s.coordinator.get(),
                       [&] { s.coordinator->stopFromStatusItem(); }); // during the count
    ASSERT_TRUE(s.waitForEnd());
    EXPECT_TRUE(s.logger.contains(QStringLiteral("Recording start cancelled during countdown")));
    EXPECT_FALSE(s.logger.contains(QStringLiteral("Recording started")));
    EXPECT_EQ(s.ended, 1);

    // In the count's last slice: still a cancel.
    int slices = 0;
    // Counts the slices and cancels from inside the thirtieth, while the start is still awaiting
    // it. The start resumes right afterwards with the count complete, so it has to check for the
    // cancel once more before it records.
    Session last([&](int) -> QCoro::Task<void> {
        if (++slices == 30)
            last.coordinator->cancel();
        co_return;
    });
    last.begin();
    last.coordinator->toolbarWindow()->onRecord();
    ASSERT_TRUE(last.waitForEnd());
    EXPECT_FALSE(last.logger.contains(QStringLiteral("Recording started")));
    EXPECT_EQ(last.ended, 1);
}

TEST(RecordingCoordinator, ASecondEntryIsRefusedAndTheRememberedAreaMustLieOnAScreen) {
    Session s;
    s.begin();
    int second = 0;
    // The refused caller's end callback runs before showToolbar returns, so that caller is not
    // left waiting for a session it did not get. The running session keeps its own selection.
    s.coordinator->showToolbar(QRectF(0, 0, 50, 50), RecordingCaptureMode::area, std::nullopt,
                               [&] { ++second; });
    EXPECT_EQ(second, 1);
    EXPECT_EQ(s.coordinator->selectedRect(), QRectF(100, 100, 320, 240));
    EXPECT_EQ(s.coordinator->loadLastAreaRect(), QRectF(100, 100, 320, 240));
    // x = 90000 lies beyond the screen, so a well-formed rectangle is still turned down.
    s.defaults.set(QStringLiteral("recording.lastAreaRect"),
                   QVariantMap{{"x", 90000}, {"y", 0}, {"width", 10}, {"height", 10}});
    EXPECT_FALSE(s.coordinator->loadLastAreaRect());
    // The height is missing. An incomplete entry gives no rectangle instead of one with a zero
    // height.
    s.defaults.set(QStringLiteral("recording.lastAreaRect"), QVariantMap{{"x", 1}, {"y", 0}, {"width", 10}});
    EXPECT_FALSE(s.coordinator->loadLastAreaRect());
    // A new drag on an overlay is an area, and the toolbar state follows.
    s.coordinator->toolbarWindow()->state().setCaptureMode(RecordingCaptureMode::application);
    // Starts from application mode to show that the drag itself changes the mode back to area and
    // leaves no window selected.
    s.coordinator->overlayDidReselect(nullptr, QRectF(10, 20, 200, 100));
    EXPECT_EQ(s.coordinator->toolbarWindow()->state().captureMode(), RecordingCaptureMode::area);
    EXPECT_FALSE(s.coordinator->selectedWindowTarget());
    // The pen works before recording too.
    s.coordinator->togglePenFromShortcut();
    EXPECT_TRUE(s.coordinator->toolbarWindow()->annotationState().isAnnotationEnabled());
}

// A start that fails shows the alert and brings the panel back; the session goes on.
TEST(RecordingCoordinator, AFailedStartShowsTheAlertAndTheRecordPanelAgain) {
    Session s;
    s.writerFails = true;
    s.begin();
    s.coordinator->toolbarWindow()->onRecord();
    ASSERT_TRUE(waitUntil([&] { return !s.alerts.isEmpty(); }));
    EXPECT_TRUE(s.alerts.front().startsWith(
        QStringLiteral("Unable to record screen. Please try again: Setup failed")))
        << s.alerts.front().toStdString();
    // Kept in a local so that begin and end belong to the same list.
    const auto logged = s.logger.entries();
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const DiagnosticLogEntry& e) {
        return e.message.startsWith(QStringLiteral("Recording setup failed: "));
    }));
    // A failed start is not a way out: the session stays active while the recorder is back at
    // idle. The checks below make sure the panel and overlays can be used again for another try.
    EXPECT_TRUE(s.coordinator->isActive());
    EXPECT_EQ(s.recorder->state(), RecordingState::idle);
    ASSERT_TRUE(s.coordinator->toolbarWindow());
    EXPECT_TRUE(s.coordinator->toolbarWindow()->isVisible());
    EXPECT_EQ(s.coordinator->toolbarWindow()->mode(), RecordingToolbarMode::preRecord);
    EXPECT_FALSE(s.coordinator->toolbarWindow()->state().isPreparingToRecord());
    for (const auto& overlay : s.coordinator->regionOverlayWindows())
        EXPECT_TRUE(overlay->isInteractionEnabled());
    // No camera is connected: a start that asks for one fails the same way.
    s.writerFails = false;
    // Emptied so that the wait below sees the alert of the second start and not the one left from
    // the first. The writer works again, so only the camera can fail it.
    s.alerts.clear();
    s.coordinator->toolbarWindow()->state().setCaptureCamera(true);
    s.coordinator->toolbarWindow()->onRecord();
    ASSERT_TRUE(waitUntil([&] { return !s.alerts.isEmpty(); }));
    EXPECT_TRUE(s.alerts.front().endsWith(QStringLiteral("Setup failed: Unavailable")));
    EXPECT_EQ(s.recorder->state(), RecordingState::idle);
    s.coordinator->cancel();
    ASSERT_TRUE(s.waitForEnd());
    // Two failed starts and a cancel still give one end callback.
    EXPECT_EQ(s.ended, 1);
}

// While recording: the dim setting applies at once (not before), and hiding the bar keeps recording.
TEST(RecordingCoordinator, SettingsChangedWhileRecordingApplyAtOnce) {
    Session s;
    s.begin();
    // Stored while only the panel is up. The overlays stay dimmed and pick the value up when the
    // recording starts.
    s.defaults.set(QStringLiteral("recording.dimNonSelectedArea"), false);
    for (const auto& overlay : s.coordinator->regionOverlayWindows())
        EXPECT_TRUE(overlay->isDimEnabled()); // before recording nothing changes
    s.coordinator->toolbarWindow()->onRecord();
    ASSERT_TRUE(waitUntil([&] { return s.recorder->state() == RecordingState::recording; }, 5000));
    for (const auto& overlay : s.coordinator->regionOverlayWindows()) {
        EXPECT_FALSE(overlay->isDimEnabled());
        // During a recording the overlays must let go of the mouse, or the selection could be
        // changed under the recorder.
        EXPECT_FALSE(overlay->isInteractionEnabled());
    }
    // No wait follows: the overlays and the bar must have changed by the time set() returns.
    s.defaults.set(QStringLiteral("recording.dimNonSelectedArea"), true);
    for (const auto& overlay : s.coordinator->regionOverlayWindows())
        EXPECT_TRUE(overlay->isDimEnabled());
    // Kept as a plain pointer because the window stays the same throughout this recording. It is
    // not used after the stop.
    RecordingToolbarWindow* bar = s.coordinator->toolbarWindow();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->mode(), RecordingToolbarMode::recording);
    // The bar must stay outside the selected area, or it would lie over what is being recorded.
    EXPECT_FALSE(bar->chromeFrame().intersects(QRectF(100, 100, 320, 240)));
    s.defaults.set(QStringLiteral("recording.hoverBarVisible"), false);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(s.recorder->state(), RecordingState::recording);
    s.defaults.set(QStringLiteral("recording.hoverBarVisible"), true);
    EXPECT_TRUE(bar->isVisible());
    s.coordinator->stopFromStatusItem();
    ASSERT_TRUE(s.waitForEnd());
}

// Restart throws the recording away and starts a new count with the options as they are now.
TEST(RecordingCoordinator, RestartRecordsAgainWithTheCurrentOptions) {
    Session s;
    s.begin();
    // Without a recording a restart is only logged. It must neither start one nor close the panel.
    s.coordinator->restartFromShortcut(); // nothing records yet
    EXPECT_TRUE(s.logger.contains(QStringLiteral("Recording restart ignored: not recording")));
    s.coordinator->toolbarWindow()->onRecord();
    ASSERT_TRUE(waitUntil([&] { return s.recorder->state() == RecordingState::recording; }, 5000));
    // Changed while recording, so it can only show in the start that the restart makes.
    s.coordinator->toolbarWindow()->state().setShowCursor(false);
    s.coordinator->restartFromShortcut();
    ASSERT_TRUE(
        waitUntil([&] { return s.logger.entries(QStringLiteral("Recording started")).size() == 2; }, 5000));
    // Only the restart's own sound: discarding the first recording plays neither the sound of a
    // finished one nor that of a deletion.
    EXPECT_EQ(s.sounds, QStringList{QStringLiteral("Purr")});
    const auto starts = s.logger.entries(QStringLiteral("Start recording"));
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts.back().context->value(QStringLiteral("source")), QStringLiteral("restart"));
    EXPECT_EQ(starts.back().context->value(QStringLiteral("showCursor")), QStringLiteral("false"));
    EXPECT_TRUE(s.coordinator->isActive());
    // The restart stays within the same session, so its caller has not been told of an end.
    EXPECT_EQ(s.ended, 0);
    s.coordinator->deleteFromShortcut();
    ASSERT_TRUE(s.waitForEnd());
    EXPECT_EQ(s.ended, 1);
}

// The webcam's device is free again after every way the bubble goes: a stop, a restart (which
// makes a new bubble), a failed start and the application quitting mid-recording.
TEST(RecordingCoordinator, TheCameraIsFreeOnceTheBubbleGoes) {
    const CameraDevice webcam{QStringLiteral("usb-cam"), QStringLiteral("Cam"),
                              QStringLiteral("/dev/video0")};
    // Fetches the bubble anew at each use, because a restart replaces it and a stored pointer
    // would be left dangling.
    const auto bubbleOf = [](Session& s) { return s.coordinator->recordedOverlays().cameraOverlayWindow(); };
    {
        Session s;
        s.cameras.list = {webcam};
        s.begin();
        s.coordinator->toolbarWindow()->state().setCaptureCamera(true);
        s.coordinator->toolbarWindow()->onRecord();
        ASSERT_TRUE(waitUntil([&] { return s.recorder->state() == RecordingState::recording; }, 5000));
        ASSERT_TRUE(bubbleOf(s));
        EXPECT_TRUE(bubbleOf(s)->isVisible());
        EXPECT_EQ(s.cameras.openDevices(), 1);
        EXPECT_TRUE(s.logger.entries(QStringLiteral("Recording cleanup")).empty());
        s.coordinator->restartFromShortcut();
        ASSERT_TRUE(waitUntil(
            [&] { return s.logger.entries(QStringLiteral("Recording started")).size() == 2; }, 5000));
        ASSERT_TRUE(bubbleOf(s));
        // opens counts every opening so far and openDevices() those still held. Two openings with
        // one held show that the first bubble released the device to the second.
        EXPECT_EQ(s.cameras.opens, 2);
        EXPECT_EQ(s.cameras.openDevices(), 1);
        s.coordinator->stopFromStatusItem();
        ASSERT_TRUE(s.waitForEnd());
        EXPECT_FALSE(bubbleOf(s));
        EXPECT_EQ(s.cameras.openDevices(), 0);
        // Opening the device again is the direct proof that it is free.
        EXPECT_TRUE(s.cameras.open(webcam));
    }
    {
        // A stored camera that is unplugged fails the start; a refusing system gives the camera alert.
        Session s;
        s.cameras.list = {webcam};
        s.begin();
        s.coordinator->toolbarWindow()->state().setCaptureCamera(true);
        // An id that is not in the list. The connected webcam must not be taken in its place.
        s.coordinator->toolbarWindow()->state().setCameraDeviceID(QStringLiteral("usb-gone"));
        s.coordinator->toolbarWindow()->onRecord();
        ASSERT_TRUE(waitUntil([&] { return !s.alerts.isEmpty(); }));
        EXPECT_TRUE(s.alerts.front().endsWith(QStringLiteral("Setup failed: Unavailable")));
        EXPECT_FALSE(bubbleOf(s));
        EXPECT_EQ(s.cameras.openDevices(), 0);
        // The missing id is still set, yet the access alert is expected, so a refusal has to be
        // reported ahead of an unavailable device.
        s.cameras.access = CameraAuthorization::denied;
        s.alerts.clear();
        s.coordinator->toolbarWindow()->onRecord();
        ASSERT_TRUE(waitUntil([&] { return !s.alerts.isEmpty(); }));
        EXPECT_TRUE(s.alerts.front().startsWith(QStringLiteral("Camera Access Required: ")));
        EXPECT_EQ(s.recorder->state(), RecordingState::idle);
        s.coordinator->cancel();
        ASSERT_TRUE(s.waitForEnd());
    }
    {
        // The recorder is taken from under the start once the bubble holds the camera: the panel comes
        // back, and the bubble and the camera go.
        Session s;
        s.cameras.list = {webcam};
        // Runs while the camera is being opened, in the middle of the start. The start must then
        // notice that its recorder was cancelled and undo what it has already set up.
        s.cameras.onOpen = [&] { s.recorder->cancelRecording(); };
        s.begin();
        s.coordinator->toolbarWindow()->state().setCaptureCamera(true);
        s.coordinator->toolbarWindow()->onRecord();
        ASSERT_TRUE(waitUntil(
            [&] { return containsEntryStartingWith(s.logger, QStringLiteral("Recording setup failed")); }));
        EXPECT_FALSE(bubbleOf(s));
        EXPECT_EQ(s.cameras.openDevices(), 0);
        s.coordinator->cancel();
        ASSERT_TRUE(s.waitForEnd());
    }
    {
        Session s;
        s.cameras.list = {webcam};
        s.begin();
        s.coordinator->toolbarWindow()->state().setCaptureCamera(true);
        s.coordinator->toolbarWindow()->onRecord();
        // Waits for the bubble, not for the recording state, since holding the camera is what
        // matters here.
        ASSERT_TRUE(waitUntil([&] { return bubbleOf(s) != nullptr; }, 5000));
        EXPECT_EQ(s.cameras.openDevices(), 1);
        s.recorder->cancelRecording();
        // Destroys the coordinator without an ordinary end of the session. The recorder and the
        // cameras belong to the Session and live on, and as no events run before the next check,
        // the destructor itself has to release the device.
        s.coordinator.reset(); // the application quits
        EXPECT_EQ(s.cameras.openDevices(), 0);
        EXPECT_TRUE(s.cameras.open(webcam));
    }
}
