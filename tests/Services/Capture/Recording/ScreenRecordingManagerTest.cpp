/*
 * Checks the decisions and the state changes of the screen recorder against a fake backend and a
 * fake movie writer. The first tests hand tables of inputs to single functions: geometry, content
 * filter, failure causes, duration text and queue depth. The later ones take a recorder through
 * prepare, start, pause, stop and cancel, and read the outcome from its state, the files on disk,
 * the log and the writers they kept. Time comes from a clock moved by hand, except where a test
 * builds its own manager without one. Stopping is a coroutine, so a small task awaits it and sets
 * a flag the test waits for.
 */
#include "Services/Capture/Recording/ScreenRecordingManager.h"
#include "FakeMovieWriter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/Recording/RecordingInterruptions.h"
#include "Services/Capture/TempCaptureManager.h"
#include "support/FakeScreenCaptureBackend.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Geometry = ScreenRecordingManager::CaptureGeometry;

// Two monitors side by side: 1440 x 900 at scale 2 (primary) and 1920 x 1080 at scale 1 to its right.
struct Screens {
    CaptureDisplay left{1, QStringLiteral("L"), QRect(0, 0, 1440, 900), 2.0, true, {}};
    CaptureDisplay right{2, QStringLiteral("R"), QRect(1440, 0, 1920, 1080), 1.0, false, {}};
    // Global frames (bottom-left origin at the primary): the right one reaches 180 points lower.
    QRectF leftFrame{0, 0, 1440, 900};
    // The bottom edge is 900 - (0 + 1080) = -180, which puts the top edge at -180 + 1080 = 900,
    // level with the primary's.
    QRectF rightFrame{1440, -180, 1920, 1080};
};

// Each selection is given in global points with y going up, while the source rectangle is relative
// to its display with y going down. In the first case y becomes 900 - (200 + 150) = 550, and the
// output is 300 x 2 by 150 x 2 pixels. On the right display x also loses the display's origin:
// 1500 - 1440 = 60.
TEST(RecordingGeometry, TableOfSelections) {
    RecordingLogger logger;
    Screens s;
    struct Case {
        const char* name;
        bool right;
        QRectF rect;
        QRectF source, screen;
        int width, height;
    };
    // The straddling selection runs from 1340 to 1540 and is cut at 1440, which leaves 100 points
    // or 200 pixels. The quarter point spans 10.25 to 10.5, so pixels 20.5 to 21 at scale 2;
    // rounding outwards gives pixel 20 alone, that is x 10.0 and width 0.5.
    const Case cases[] = {
        {"inside", false, {100, 200, 300, 150}, {100, 550, 300, 150}, {100, 200, 300, 150}, 600, 300},
        {"straddles the right edge",
         false,
         {1340, 100, 200, 100},
         {1340, 700, 100, 100},
         {1340, 100, 100, 100},
         200,
         200},
        {"quarter point widened to whole pixels",
         false,
         {10.25, 0, 0.25, 10},
         {10.0, 890, 0.5, 10},
         {10.0, 0, 0.5, 10},
         1,
         20},
        {"touches the top edge", false, {0, 800, 50, 100}, {0, 0, 50, 100}, {0, 800, 50, 100}, 100, 200},
        {"odd size passes as it is",
         true,
         {1500, 0, 101, 51},
         {60, 849, 101, 51},
         {1500, 0, 101, 51},
         101,
         51},
    };
    for (const Case& c : cases) {
        auto g = RecordingPreparation::resolveCaptureGeometry(
            c.right ? s.right : s.left, c.right ? s.rightFrame : s.leftFrame, c.rect, c.right ? 1.0 : 2.0);
        // The name goes into each message because a table loop would otherwise not tell which row
        // failed.
        ASSERT_TRUE(g) << c.name;
        EXPECT_EQ(g->sourceRect, c.source) << c.name;
        EXPECT_EQ(g->screenRect, c.screen) << c.name;
        EXPECT_EQ(g->outputWidth, c.width) << c.name;
        EXPECT_EQ(g->outputHeight, c.height) << c.name;
    }
    // A selection from x 2000 shares nothing with a display that ends at 1440. Unlike the
    // straddling one it cannot be clipped, so it has to come back as an error and leave a log
    // line.
    auto outside =
        RecordingPreparation::resolveCaptureGeometry(s.left, s.leftFrame, {2000, 100, 50, 50}, 2.0);
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().localizedDescription(),
              QStringLiteral("Setup failed: Selection area is outside display bounds"));
    EXPECT_TRUE(
        logger.contains(QStringLiteral("Recording geometry failed: selection outside display bounds")));
}

// The decision names a filter form and the lists that go with it. A form that excludes whole
// processes needs exceptions for the windows that must stay, and the single window form needs the
// windows to include instead.
TEST(RecordingContentFilter, FormDecisionTable) {
    using Form = RecordingPreparation::FilterForm;
    ShareableContent content;
    auto window = [](quint32 id, qint32 pid, CaptureWindowType type = CaptureWindowType::normal) {
        CaptureWindow w;
        w.windowID = id;
        w.pid = pid;
        w.type = type;
        w.isOnScreen = true;
        return w;
    };
    // 10: ours, 11: our overlay, 20: a browser, 30: the desktop's icons, 31: the file manager's window,
    // 40: a desktop widget.
    content.applications = {{7, "zurivedizoduvu", "zurivedizoduvu"},
                            {8, "Firefox", "firefox"},
                            {9, "Pcmanfm", "pcmanfm"},
                            {6, "Conky", "conky"}};
    content.windows = {window(10, 7), window(11, 7), window(20, 8), window(30, 9, CaptureWindowType::desktop),
                       window(31, 9), window(40, 6)};
    struct Case {
        const char* name;
        RecordingPreparation::FilterInputs in;
        Form form;
        std::vector<quint32> excludedWindows;
        std::vector<qint32> excludedProcesses;
        std::vector<quint32> kept;
    };
    RecordingPreparation::FilterInputs own;
    own.exceptedWindowIDs = {11};
    // An override-redirect overlay (12) is in no window list.
    RecordingPreparation::FilterInputs unlisted = own;
    // The two windows are given as 12, 11 and expected back as 11, 12. Window 12 has to survive
    // although the content list does not know it.
    unlisted.exceptedWindowIDs = {12, 11};
    RecordingPreparation::FilterInputs ownIcons = own;
    ownIcons.excludeDesktopIcons = true;
    RecordingPreparation::FilterInputs shown;
    shown.excludeOwnApplication = false;
    // Window 99 does not exist in the content, so only 20 may reach the excluded list.
    shown.excludedWindowIDs = {20, 99};
    RecordingPreparation::FilterInputs shownIcons = shown;
    // Hiding the icons excludes all of process 9, hence its ordinary window 31 must be excepted.
    // This form works by application, so the request to hide window 20 is dropped and its excluded
    // list stays empty.
    shownIcons.excludeDesktopIcons = true;
    RecordingPreparation::FilterInputs ownWidgets = own;
    // Window 40 has the normal type, so the window alone does not show that it is a widget;
    // process 6 is excluded through its application.
    ownWidgets.excludeDesktopWidgets = true;
    RecordingPreparation::FilterInputs shownWidgets = shown;
    shownWidgets.excludeDesktopWidgets = true;
    RecordingPreparation::FilterInputs target = own;
    target.windowTarget = 20;
    target.targetOnScreen = true;
    RecordingPreparation::FilterInputs closedTarget = target;
    // A target that is no longer on screen must not give a single window filter, so the result
    // equals that of the plain own-windows case.
    closedTarget.targetOnScreen = false;
    const Case cases[] = {
        {"own windows out, overlay kept", own, Form::excludingOwnApplication, {}, {7}, {11}},
        {"unlisted overlay kept", unlisted, Form::excludingOwnApplication, {}, {7}, {11, 12}},
        {"own windows and icons out", ownIcons, Form::excludingOwnApplication, {}, {7, 9}, {11, 31}},
        {"own windows shown, hidden windows out", shown, Form::excludingWindows, {20}, {}, {}},
        {"icons out by application: hidden windows stay",
         shownIcons,
         Form::excludingApplications,
         {},
         {9},
         {31}},
        {"own windows and widgets out", ownWidgets, Form::excludingOwnApplication, {}, {7, 6}, {11}},
        {"widgets out by application", shownWidgets, Form::excludingApplications, {}, {6}, {}},
        {"one window", target, Form::singleWindow, {}, {}, {20, 11}},
        {"closed window falls back", closedTarget, Form::excludingOwnApplication, {}, {7}, {11}},
    };
    for (const Case& c : cases) {
        // The last argument is our own process, the 7 that owns windows 10 and 11.
        const auto d = RecordingPreparation::decideContentFilter(c.in, content, 7);
        EXPECT_EQ(d.form, c.form) << c.name;
        EXPECT_EQ(d.excludedWindows, c.excludedWindows) << c.name;
        EXPECT_EQ(d.excludedProcesses, c.excludedProcesses) << c.name;
        // Only the single window form fills the included list; for the other forms the kept
        // windows are the exceptions. The target comes first there, then the overlay: 20, 11.
        EXPECT_EQ(c.form == Form::singleWindow ? d.includedWindows : d.exceptedWindows, c.kept) << c.name;
    }
}

// A failure cause can wrap another one, and a full disk may sit at the bottom of the chain. The
// domain decides the sign of the code: 28 is ENOSPC as a POSIX error, while the media domain
// carries it as -28.
TEST(RecordingInterruptions, ClassificationAndTheLowSpaceEdge) {
    using C = RecordingFailureCause;
    const auto posix28 = std::make_shared<const C>(C{C::posixDomain, 28, nullptr});
    // Two stream errors with codes of their own lie around the POSIX error, so a check of the
    // outermost cause or of just one level below it would miss the full disk.
    const auto deep = std::make_shared<const C>(
        C{C::streamDomain, 5, std::make_shared<const C>(C{C::streamDomain, 6, posix28})});
    EXPECT_TRUE(RecordingInterruptions::isOutOfSpace(*deep));
    EXPECT_TRUE(RecordingInterruptions::isOutOfSpace({C::mediaDomain, -122, nullptr})); // EDQUOT
    EXPECT_FALSE(RecordingInterruptions::isOutOfSpace({C::mediaDomain, -5, nullptr}));
    // A writer that failed without telling a cause still has to map to an interruption.
    EXPECT_EQ(RecordingInterruptions::forWriterError(std::nullopt), RecordingInterruption::captureFailed);
    EXPECT_EQ(RecordingInterruptions::forWriterError(C{C::mediaDomain, -28, nullptr}),
              RecordingInterruption::insufficientStorage);
    EXPECT_EQ(RecordingInterruptions::forStreamError({C::streamDomain, 1, nullptr}),
              RecordingInterruption::deviceFailure);
    // The full disk wins over the device failure that a stream error means otherwise.
    EXPECT_EQ(RecordingInterruptions::forStreamError(*deep), RecordingInterruption::insufficientStorage);
    // The limit is 200 MiB, 200 x 1,048,576 = 209,715,200 bytes. Exactly that much is still
    // enough; one byte less is low.
    EXPECT_FALSE(RecordingInterruptions::isLowOnSpace(209'715'200));
    EXPECT_TRUE(RecordingInterruptions::isLowOnSpace(209'715'199));
}

// Minutes are not carried into hours: 6000 seconds are 6000 / 60 = 100 minutes, so the first field
// may grow beyond two digits.
TEST(ScreenRecordingManager, FormattedDuration) {
    EXPECT_EQ(ScreenRecordingManager::formattedDuration(0), QStringLiteral("00:00"));
    EXPECT_EQ(ScreenRecordingManager::formattedDuration(3599), QStringLiteral("59:59"));
    EXPECT_EQ(ScreenRecordingManager::formattedDuration(3600), QStringLiteral("60:00"));
    EXPECT_EQ(ScreenRecordingManager::formattedDuration(6000), QStringLiteral("100:00"));
}

TEST(ScreenRecordingManager, WriterQueueHoldsHalfASecondWithinItsMemoryBudget) {
    struct Case {
        int fps, width, height, depth;
    };
    for (const Case& c : {Case{60, 1920, 1080, 30}, // 3 MiB frames: half a second fits
                          Case{30, 1920, 1080, 15}, Case{60, 3840, 2160, 10}, // 12 MiB frames: the budget
                          Case{60, 7680, 4320, 8},                            // never below the stream's
                          Case{10, 640, 480, 5}})
        EXPECT_EQ(RecordingPreparation::writerQueueDepth(c.fps, c.width, c.height), c.depth)
            << c.fps << " " << c.width << "x" << c.height;
}

// A recorder over synthetic screens, a fake writer and a clock the test moves.
struct Recorder {
    TempHome home; // the cursor records go to the application-support folder
    RecordingLogger logger;
    QTemporaryDir dir;
    FakeScreenCaptureBackend backend;
    // Microseconds, starting at 1000 seconds, so a test that adds 1'000'000 moves the recorder by
    // one second.
    int64_t clock = 1'000'000'000;
    // Shared with the recorder, so a test can fail a writer from outside and still read its status
    // after the recorder has finished with it.
    std::vector<std::shared_ptr<FakeMovieWriter>> writers;
    bool writerFailsToStart = false;
    // Declared last so that it is destroyed first: its dependencies point at the backend and
    // capture this fixture, which must therefore stay where it was built.
    std::unique_ptr<ScreenRecordingManager> recorder;
    Recorder() {
        backend.setDisplays(
            {FakeScreenCaptureBackend::makeDisplay(1, {0, 0}, {800, 600}, 1.0, Qt::blue, true)});
        ScreenRecordingManager::Dependencies deps;
        deps.backend = &backend;
        deps.clock = [this] { return clock; };
        deps.makeWriter =
            [this](const MovieWriterSettings& s) -> std::expected<std::shared_ptr<MovieWriter>, MediaError> {
            auto writer = std::make_shared<FakeMovieWriter>();
            writers.push_back(writer);
            // An empty file stands for the movie, so tests can see whether it was moved or
            // removed. Opening it does not create folders, so the recorder must have made the
            // processing folder before it asks for a writer.
            QFile file(s.path);
            file.open(QIODevice::WriteOnly);
            // The factory still returns a writer here, one that has already failed. The recorder
            // has to look at its state and cannot rely on the returned error alone.
            if (writerFailsToStart)
                writer->fail();
            return writer;
        };
        recorder = std::make_unique<ScreenRecordingManager>(deps);
    }
    // The rectangle lies well inside the 800 x 600 screen at scale 1, so the movie is 320 x 240
    // pixels. Neither folder is created here, and the frame rate is left at its default.
    RecordingPrepareRequest request() const {
        RecordingPrepareRequest r;
        r.rect = QRectF(100, 100, 320, 240);
        r.captureSystemAudio = false;
        r.saveDirectory = QUrl::fromLocalFile(dir.filePath(QStringLiteral("save")));
        r.processingDirectory = QUrl::fromLocalFile(dir.filePath(QStringLiteral("processing")));
        r.fileName = QStringLiteral("Clip");
        return r;
    }
};

TEST(ScreenRecordingManager, StartNeedsAPreparedRecorderAndAFailedWriterUndoesTheStart) {
    Recorder f;
    auto refused = f.recorder->startRecording();
    ASSERT_FALSE(refused);
    // The kind is alreadyActive even though the recorder is idle; the state in the log entry tells
    // the two situations apart. A refused call changes nothing, so error() stays empty.
    EXPECT_EQ(refused.error().kind, RecordingError::Kind::alreadyActive);
    const auto blocked = f.logger.entries(QStringLiteral("startRecording blocked: recorder not prepared"));
    ASSERT_EQ(blocked.size(), 1u);
    EXPECT_EQ(blocked.front().context->value(QStringLiteral("state")), QStringLiteral("idle"));
    EXPECT_FALSE(f.recorder->error());

    ASSERT_TRUE(f.recorder->prepareRecording(f.request()));
    f.writers.back()->fail(); // the writer gave up before the start
    auto failed = f.recorder->startRecording();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().localizedDescription(), QStringLiteral("Setup failed: No space left on device"));
    // A start that fails after a good preparation is kept in error() as well as returned, and the
    // recorder must be idle again, not left in preparing.
    EXPECT_EQ(f.recorder->error(), failed.error());
    EXPECT_EQ(f.recorder->state(), RecordingState::idle);
    // With nothing left to undo, the cancel is ignored, which shows that the failed start did its
    // own cleaning up.
    f.recorder->cancelRecording();
    EXPECT_TRUE(f.logger.contains(QStringLiteral("cancelRecording ignored: recorder idle")));

    // A writer that cannot be opened fails the preparation and leaves the recorder idle.
    f.writerFailsToStart = true;
    auto prepared = f.recorder->prepareRecording(f.request());
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error().localizedDescription(),
              QStringLiteral("Setup failed: Cannot add video writer input"));
    EXPECT_EQ(f.recorder->state(), RecordingState::idle);
}

TEST(ScreenRecordingManager, ElapsedTimeSkipsPausesAndCancelLeavesNothing) {
    Recorder f;
    ASSERT_TRUE(f.recorder->prepareRecording(f.request()));
    EXPECT_EQ(f.recorder->state(), RecordingState::preparing);
    // A second preparation must not replace the one that is waiting for its start.
    EXPECT_EQ(f.recorder->prepareRecording(f.request()).error().kind, RecordingError::Kind::alreadyActive);
    ASSERT_TRUE(f.recorder->startRecording());
    EXPECT_EQ(f.recorder->state(), RecordingState::recording);

    f.clock += 4'900'000;
    f.recorder->updateElapsedTime();
    // Whole seconds only: 4.9 rounds down to 4. The next 0.1 brings the recorded time to exactly
    // 5.0 before the pause.
    EXPECT_EQ(f.recorder->elapsedSeconds(), 4);
    f.clock += 100'000;
    f.recorder->pauseRecording();
    // The second pause must not set a new pause begin, or the offset measured at the resume would
    // be wrong.
    f.recorder->pauseRecording();
    EXPECT_TRUE(f.logger.contains(QStringLiteral("pauseRecording ignored")));
    f.clock += 10'000'000;
    f.recorder->updateElapsedTime(); // paused: unchanged
    EXPECT_EQ(f.recorder->elapsedSeconds(), 4);
    f.recorder->togglePause();
    EXPECT_EQ(f.recorder->state(), RecordingState::recording);
    const auto resumed = f.logger.entries(QStringLiteral("Recording resumed"));
    ASSERT_EQ(resumed.size(), 1u);
    EXPECT_EQ(resumed.front().context->value(QStringLiteral("pauseOffsetSeconds")), QStringLiteral("10.000"));
    f.clock += 300'000;
    f.recorder->updateElapsedTime();
    // 4.9 + 0.1 + 0.3 = 5.3 seconds were recorded. Without the pause offset the count would be 15.
    EXPECT_EQ(f.recorder->elapsedSeconds(), 5);
    // The same 10 seconds are taken off the time stamps of the frames, so the movie has no hole
    // where the pause was.
    EXPECT_EQ(f.recorder->session().adjustedTime(f.clock), f.clock - 10'000'000);

    // Read before the cancel, so the check below does not depend on what an idle recorder answers.
    const QString writerFile = f.recorder->outputURL()->toLocalFile();
    EXPECT_TRUE(QFileInfo::exists(writerFile));
    f.recorder->cancelRecording();
    EXPECT_EQ(f.recorder->state(), RecordingState::idle);
    EXPECT_FALSE(QFileInfo::exists(writerFile));
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("save/Clip.mp4"))));
    EXPECT_EQ(f.writers.back()->status(), MovieWriter::Status::cancelled);
    f.recorder->cancelRecording();
    EXPECT_TRUE(f.logger.contains(QStringLiteral("cancelRecording ignored: recorder idle")));
    EXPECT_EQ(f.recorder->fps(), 30); // kept after clean-up
}

TEST(ScreenRecordingManager, StopMovesTheMovieIntoTheSaveFolderWithTheNextFreeName) {
    Recorder f;
    // The save folder must exist already, or the clashing file below could not be created.
    QDir().mkpath(f.dir.filePath(QStringLiteral("save")));
    ASSERT_TRUE(f.recorder->prepareRecording(f.request()));
    ASSERT_TRUE(f.recorder->startRecording());
    // The name was free at preparation; a file of that name appears before the stop.
    QFile clash(f.dir.filePath(QStringLiteral("save/Clip.mp4")));
    ASSERT_TRUE(clash.open(QIODevice::WriteOnly));
    clash.close();
    std::optional<QUrl> result;
    bool done = false;
    // The lambda captures by reference and its coroutine uses those captures after it has been
    // suspended, so the lambda, the result and the flag must all outlive the wait.
    auto task = [&]() -> QCoro::Task<void> {
        auto stopping = f.recorder->stopRecording();
        result = co_await stopping;
        done = true;
    };
    auto running = task();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->toLocalFile(), f.dir.filePath(QStringLiteral("save/Clip_2.mp4")));
    EXPECT_TRUE(QFileInfo::exists(result->toLocalFile()));
    EXPECT_EQ(f.recorder->state(), RecordingState::idle);
    EXPECT_TRUE(f.writers.back()->inputsFinished);
    // One stop closes the inputs and finishes the writer exactly once; the zero seconds in the log
    // line come from a clock that did not move.
    EXPECT_EQ(f.writers.back()->finishCalls, 1);
    EXPECT_TRUE(f.logger.contains(QStringLiteral("Recording stopped: Clip_2.mp4 (0s)")));
}

TEST(ScreenRecordingManager, DeadlinesTheStreamMissedAreLostFramesInTheHealthCheckAndTheDiagnostics) {
    Recorder f;
    int interruptions = 0;
    f.recorder->onInterruption = [&](RecordingInterruption) { ++interruptions; };
    ASSERT_TRUE(f.recorder->prepareRecording(f.request()));
    ASSERT_TRUE(f.recorder->startRecording());
    // Frames must be flowing before the hold, otherwise the late start of the stream would be
    // mixed up with the loss.
    ASSERT_TRUE(waitUntil([&] { return f.recorder->session().videoWriteStats().videoFramesReceived > 0; }));
    // One grab takes 800 ms: the 24 deadlines of 30 fps behind it are never grabbed, more than a
    // tenth of the five seconds between two health checks.
    f.backend.holdCaptures = true;
    ASSERT_TRUE(waitUntil([&] { return f.backend.heldCaptures > 0; }));
    // The stream keeps its deadlines by real time, hence a real sleep here, while the health
    // checks below follow the clock of the test.
    QThread::msleep(800);
    f.backend.holdCaptures = false;
    const int received = f.backend.captures;
    // A further grab shows that the stream has left the held one behind.
    ASSERT_TRUE(waitUntil([&] { return f.backend.captures > received; }));
    // Ten seconds cover two health checks. The warning limit is 5 x 30 / 10 = 15 frames, and about
    // 24 were missed.
    for (int tick = 0; tick < 10; ++tick) {
        f.clock += 1'000'000;
        f.recorder->updateElapsedTime();
    }
    const auto warned = f.logger.entries(QStringLiteral("Recording is losing frames"));
    ASSERT_EQ(warned.size(), 1u); // once per recording
    // The bound lies below 24 to leave room for the moment at which the hold begins and ends.
    EXPECT_GE(warned.front().context->value(QStringLiteral("missedFrames")).toInt(), 20);
    EXPECT_EQ(interruptions, 0); // a warning, not a reason to stop

    bool done = false;
    auto task = [&]() -> QCoro::Task<void> {
        auto stopping = f.recorder->stopRecording();
        co_await stopping;
        done = true;
    };
    auto running = task();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    const auto diagnostics = f.logger.entries(QStringLiteral("Recording frame diagnostics"));
    ASSERT_EQ(diagnostics.size(), 1u);
    const auto& c = *diagnostics.front().context;
    const int missed = c.value(QStringLiteral("missedFrames")).toInt();
    const int receivedFrames = c.value(QStringLiteral("receivedFrames")).toInt();
    EXPECT_GE(missed, 20);
    // The rate is measured against all the frames that were due: with 24 missed and 96 received it
    // is 100 x 24 / 120 = 20.00, not 25.00.
    EXPECT_EQ(c.value(QStringLiteral("dropRatePercent")),
              QString::asprintf("%.2f", 100.0 * missed / (receivedFrames + missed)));
}

// The first writer is returned but already failed, and the preparation must then ask for a second
// one instead of giving up. The settings of both requests are recorded to compare them.
TEST(ScreenRecordingManager, HevcThatCannotKeepUpFallsBackToH264) {
    Recorder f;
    std::vector<MovieWriterSettings> asked;
    ScreenRecordingManager::Dependencies deps;
    deps.backend = &f.backend;
    deps.makeWriter =
        [&](const MovieWriterSettings& s) -> std::expected<std::shared_ptr<MovieWriter>, MediaError> {
        asked.push_back(s);
        auto writer = std::make_shared<FakeMovieWriter>();
        if (s.codec == MovieWriterSettings::Codec::hevc)
            writer->fail(); // the real-time probe refused it
        return writer;
    };
    ScreenRecordingManager recorder(deps);
    auto r = f.request();
    r.format = VideoFormat::mov;
    r.quality = VideoQuality::high;
    ASSERT_TRUE(recorder.prepareRecording(r));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].codec, MovieWriterSettings::Codec::hevc);
    EXPECT_EQ(asked[1].codec, MovieWriterSettings::Codec::h264);
    // The bitrate has to be worked out anew for H.264; carrying over the HEVC value would give the
    // wrong one for the codec in use.
    EXPECT_EQ(asked[1].bitrate, RecordingVideoEncodingSettings::calculatedBitrate(
                                    320, 240, 30, VideoQuality::high, MovieWriterSettings::Codec::h264));
    EXPECT_EQ(asked[1].profile, MovieWriterSettings::Profile::high);
    EXPECT_TRUE(f.logger.contains(QStringLiteral("HEVC writer input unavailable; falling back to H.264")));
    // The last entry counts, because the settings that took effect are those of the fallback.
    EXPECT_EQ(f.logger.entries(QStringLiteral("Video encoding settings"))
                  .back()
                  .context->value(QStringLiteral("codec")),
              QStringLiteral("h264"));
    recorder.cancelRecording();
}

TEST(ScreenRecordingManager, AHostileApplicationNameKeepsTheMovieInTheSaveFolder) {
    Recorder f;
    UserDefaults defaults(f.dir.filePath(QStringLiteral("defaults.json")));
    // The slash belongs to the template and may make a subfolder, whereas slashes and dots from
    // the application name must not lead out of the save folder.
    defaults.set(QStringLiteral("recording.fileNameTemplate"), QStringLiteral("{appName}/clip"));
    ScreenRecordingManager::Dependencies deps;
    deps.backend = &f.backend;
    deps.defaults = &defaults;
    deps.makeWriter =
        [&](const MovieWriterSettings&) -> std::expected<std::shared_ptr<MovieWriter>, MediaError> {
        return std::make_shared<FakeMovieWriter>();
    };
    ScreenRecordingManager recorder(deps);
    auto r = f.request();
    // A given file name would take the place of the template and the application name would never
    // be used.
    r.fileName.reset();
    for (const char* name : {"../../../evil", "/etc/passwd", "..", "a/../../b"}) {
        r.context.appName = QString::fromLatin1(name);
        ASSERT_TRUE(recorder.prepareRecording(r)) << name;
        // canonicalPath needs an existing folder, so it is read after the preparation. The slash
        // at the end keeps a sibling such as "save2" from passing as a match.
        const QString save = QDir(r.saveDirectory.toLocalFile()).canonicalPath() + QLatin1Char('/');
        const QString final = QFileInfo(recorder.finalOutputURL()->toLocalFile()).absoluteFilePath();
        EXPECT_TRUE(QDir::cleanPath(final).startsWith(save)) << name << " -> " << final.toStdString();
        EXPECT_TRUE(
            QDir::cleanPath(recorder.outputURL()->toLocalFile())
                .startsWith(QDir(r.processingDirectory->toLocalFile()).canonicalPath() + QLatin1Char('/')))
            << name;
        // Without the cancel the next round would be refused as already active.
        recorder.cancelRecording();
    }
}

TEST(ScreenRecordingManager, AnUnwritableSaveFolderSendsTheMovieToTheTemporaryCaptures) {
    Recorder f;
    TempCaptureManager temp(TempCaptureManager::Dependencies{nullptr, nullptr, nullptr, nullptr, nullptr,
                                                             f.dir.filePath(QStringLiteral("support"))});
    ScreenRecordingManager::Dependencies deps;
    deps.backend = &f.backend;
    deps.tempCaptures = &temp;
    deps.makeWriter =
        [&](const MovieWriterSettings& s) -> std::expected<std::shared_ptr<MovieWriter>, MediaError> {
        auto writer = std::make_shared<FakeMovieWriter>();
        QFile file(s.path);
        file.open(QIODevice::WriteOnly);
        return writer;
    };
    ScreenRecordingManager recorder(deps);
    auto r = f.request();
    // The session gets a folder of its own below the processing directory of the temporary
    // captures, so that its removal can be checked on its own.
    r.processingDirectory = QUrl::fromLocalFile(
        QDir(temp.recordingProcessingDirectory().toLocalFile()).filePath(QStringLiteral("session-1")));
    ASSERT_TRUE(recorder.prepareRecording(r));
    ASSERT_TRUE(recorder.startRecording());
    // The save folder is gone and a file stands in its place: nothing can be moved there.
    const QString save = f.dir.filePath(QStringLiteral("save"));
    ASSERT_TRUE(QDir(save).removeRecursively());
    // A plain file in the way stops the move even for root, whom folder permissions would not hold
    // back.
    QFile blocker(save);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    std::optional<QUrl> result;
    bool done = false;
    auto task = [&]() -> QCoro::Task<void> {
        auto stopping = recorder.stopRecording();
        result = co_await stopping;
        done = true;
    };
    auto running = task();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(result);
    // The stop still succeeds: the caller gets the new place of the movie, and the emptied session
    // folder is gone.
    EXPECT_EQ(QFileInfo(result->toLocalFile()).path(), temp.tempCaptureDirectory().toLocalFile());
    EXPECT_TRUE(QFileInfo::exists(result->toLocalFile()));
    EXPECT_FALSE(QFileInfo::exists(r.processingDirectory->toLocalFile()));
    EXPECT_TRUE(f.logger.contains(QStringLiteral("Recording output recovered to temp captures")));
}

} // namespace
