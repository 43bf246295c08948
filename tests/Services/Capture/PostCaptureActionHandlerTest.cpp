#include "Services/Capture/PostCaptureActionHandler.h"
#include "Services/Capture/CaptureRowJournal.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Clipboard/ClipboardHelper.h"

#include "Platform/Foundation/SerialQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/History/HistoryTestSupport.h"
#include "support/FakePostCaptureCollaborators.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QClipboard>
#include <QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

struct HistoryRow {
    QString fileName;
    CaptureHistoryType type;
    std::optional<double> duration;
    std::optional<int> width, height;
    std::optional<QDateTime> capturedAt;
};

struct PipelineFixture {
    TempHome home;
    RecordingLogger logger;
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("d.json")};
    MatrixPreferences matrix;
    FakeExportFolder exportFolder;
    RecordingCollaborators collaborators;
    std::unique_ptr<TempCaptureManager> temp;
    std::unique_ptr<ClipboardHelper> clipboard;
    std::unique_ptr<PostCaptureActionHandler> handler;
    std::vector<HistoryRow> history;
    CaptureRowJournal journal{dir.filePath("support/pending.json")};
    bool historyWrites = true;
    // What the journal on disk held as each row was being added.
    std::vector<QList<CaptureRowJournal::Entry>> journalledAtAdd;

    PipelineFixture() {
        exportFolder.url = QUrl::fromLocalFile(dir.filePath("export"));
        QDir().mkpath(dir.filePath("export"));
        temp = std::make_unique<TempCaptureManager>(TempCaptureManager::Dependencies{
            &matrix, &exportFolder, &defaults, nullptr, nullptr, dir.filePath("support")});
        clipboard = std::make_unique<ClipboardHelper>(
            ClipboardHelper::Dependencies{QGuiApplication::clipboard(), &defaults, &exportFolder,
                                          [this] { return temp->tempCaptureDirectory().toLocalFile(); }});
        PostCaptureActionHandler::Dependencies deps;
        deps.preferences = &matrix;
        deps.quickAccess = &collaborators;
        deps.fileAccess = &exportFolder;
        deps.screenshotPresetAutoApplier = &collaborators;
        deps.annotate = &collaborators;
        deps.annotationSessions = &collaborators;
        deps.tempCaptureManager = temp.get();
        deps.clipboard = clipboard.get();
        deps.addToHistory = [this](const QUrl& url, CaptureHistoryType type, std::optional<double> d,
                                   std::optional<int> w, std::optional<int> h, std::optional<QDateTime> at) {
            journalledAtAdd.push_back(CaptureRowJournal::parse(readTestFile(journal.path())).entries);
            if (historyWrites)
                history.push_back({url.fileName(), type, d, w, h, at});
            return historyWrites;
        };
        deps.rowJournal = &journal;
        handler = std::make_unique<PostCaptureActionHandler>(std::move(deps));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    // A PNG of `size` in the export folder (or the temporary-captures folder).
    QUrl screenshot(const QString& name, QSize size = {40, 30}, bool inTemp = false) {
        const QString folder = inTemp ? temp->tempCaptureDirectory().toLocalFile() : dir.filePath("export");
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = QDir(folder).filePath(name);
        image.save(path, "PNG");
        return QUrl::fromLocalFile(path);
    }
    QUrl movie(const QString& name) {
        const QString path = dir.filePath("export/" + name);
        writeTestFile(path, "not really a movie");
        return QUrl::fromLocalFile(path);
    }
    void set(AfterCaptureAction a, CaptureType t, bool on) { matrix.setAction(a, t, on); }
    const QMimeData* clipboardData() const { return QGuiApplication::clipboard()->mimeData(); }
};

QStringList fileNames(const QList<QUrl>& urls) {
    QStringList names;
    for (const QUrl& u : urls)
        names << u.fileName();
    return names;
}

} // namespace

// The copy column: a screenshot puts its image (and the file) on the clipboard, a recording its
// file only; with the column off the clipboard stays as it was.
TEST(PostCaptureActionHandler, CopyColumnDecidesWhatReachesTheClipboard) {
    struct Case {
        CaptureType type;
        bool copy;
        bool expectImage;
        bool expectFileURL;
    };
    const Case cases[] = {
        {CaptureType::screenshot, true, true, true},
        {CaptureType::screenshot, false, false, false},
        {CaptureType::recording, true, false, true},
        {CaptureType::recording, false, false, false},
    };
    for (const Case& c : cases) {
        PipelineFixture f;
        f.set(AfterCaptureAction::copyFile, c.type, c.copy);
        const bool isShot = c.type == CaptureType::screenshot;
        const QUrl url = isShot ? f.screenshot("shot.png") : f.movie("movie.mp4");
        if (isShot)
            QCoro::waitFor(f.handler->handleScreenshotCapture(url, false));
        else
            QCoro::waitFor(f.handler->handleVideoCapture(url, true));
        const QMimeData* data = f.clipboardData();
        SCOPED_TRACE(toRaw(c.type).toStdString() + (c.copy ? " copy" : " no copy"));
        EXPECT_EQ(data->formats().contains("image/png"), c.expectImage);
        EXPECT_EQ(data->urls() == QList<QUrl>{url}, c.expectFileURL);
        if (!c.copy) {
            EXPECT_EQ(data->text(), "before");
        }
        EXPECT_EQ(f.logger.contains("Post-capture clipboard action executed"), c.copy);
        ASSERT_EQ(f.history.size(), 1u);
        EXPECT_EQ(f.history[0].type, isShot ? CaptureHistoryType::screenshot : CaptureHistoryType::video);
    }
}

TEST(PostCaptureActionHandler, UnsetMatrixGivesPresetStepSkippedCardAndHistoryRowOnly) {
    PipelineFixture f;
    const QUrl url = f.screenshot("plain.png", {64, 48});
    const auto item = QCoro::waitFor(f.handler->handleScreenshotCapture(url, false));
    EXPECT_FALSE(item);
    EXPECT_EQ(f.collaborators.calls, QStringList{"preset plain.png"});
    EXPECT_TRUE(f.logger.contains("Post-capture quick access action skipped"));
    EXPECT_EQ(f.clipboardData()->text(), "before");
    ASSERT_EQ(f.history.size(), 1u);
    EXPECT_EQ(f.history[0].width, 64);
    EXPECT_EQ(f.history[0].height, 48);
    const auto queued = f.logger.entries("Rovozizoro queued for history");
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].context->value("width"), "64");
    const auto started = f.logger.entries("Post-capture actions started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].context->value("location"), "export");
    EXPECT_EQ(started[0].context->value("captureType"), "screenshot");
}

TEST(PostCaptureActionHandler, MissingFileLeavesOnlyErrorLines) {
    PipelineFixture f;
    f.set(AfterCaptureAction::copyFile, CaptureType::screenshot, true);
    f.set(AfterCaptureAction::showQuickAccess, CaptureType::screenshot, true);
    const QUrl url = QUrl::fromLocalFile(f.dir.filePath("export/gone.png"));
    QCoro::waitFor(f.handler->handleScreenshotCapture(url, true));
    EXPECT_TRUE(f.collaborators.calls.isEmpty());
    EXPECT_TRUE(f.history.empty());
    EXPECT_EQ(f.clipboardData()->text(), "before");
    EXPECT_TRUE(f.logger.contains("Post-capture actions skipped; file missing"));
    EXPECT_TRUE(f.logger.contains("Rovozizoro history add skipped; file missing"));
}

// The preset's session goes to the sidecar and the card; without a card the editor opens the
// file with it; a pin without a card pins the file directly.
TEST(PostCaptureActionHandler, PresetSessionReachesSidecarCardAndEditor) {
    {
        PipelineFixture f;
        f.collaborators.presetApplies = true;
        f.set(AfterCaptureAction::showQuickAccess, CaptureType::screenshot, true);
        f.set(AfterCaptureAction::openAnnotate, CaptureType::screenshot, true);
        const auto item = QCoro::waitFor(f.handler->handleScreenshotCapture(f.screenshot("a.png"), true));
        EXPECT_TRUE(item);
        EXPECT_EQ(f.collaborators.calls,
                  (QStringList{"preset a.png", "persist a.png", "addScreenshot a.png",
                               "saveSessionData session", "pin item", "openAnnotation item"}));
    }
    {
        PipelineFixture f;
        f.collaborators.presetApplies = true;
        f.collaborators.stackEnabled = false; // the stack's own setting is off
        f.collaborators.persistsSessions = false;
        f.set(AfterCaptureAction::showQuickAccess, CaptureType::screenshot, true);
        f.set(AfterCaptureAction::openAnnotate, CaptureType::screenshot, true);
        QCoro::waitFor(f.handler->handleScreenshotCapture(f.screenshot("b.png"), false));
        EXPECT_EQ(f.collaborators.calls,
                  (QStringList{"preset b.png", "addScreenshot b.png", "openAnnotation url b.png session"}));
        EXPECT_TRUE(f.logger.contains("Post-capture quick access action executed"));
    }
}

TEST(PostCaptureActionHandler, RecordingsNeverOpenTheEditorAndGifsHaveNoProperties) {
    PipelineFixture f;
    f.set(AfterCaptureAction::openAnnotate, CaptureType::recording, true);
    f.set(AfterCaptureAction::openAnnotate, CaptureType::screenshot, true);
    f.set(AfterCaptureAction::showQuickAccess, CaptureType::recording, true);
    QCoro::waitFor(f.handler->handleVideoCapture(f.movie("clip.gif"), false));
    EXPECT_EQ(f.collaborators.calls, QStringList{"addVideo clip.gif"});
    ASSERT_EQ(f.history.size(), 1u);
    EXPECT_EQ(f.history[0].type, CaptureHistoryType::gif);
    EXPECT_FALSE(f.history[0].duration);
    const auto queued = f.logger.entries("Video queued for history");
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].context->value("duration"), "unknown");
}

TEST(PostCaptureActionHandler, TemporaryCaptureRunsTheSameStepsWithItsLocation) {
    PipelineFixture f;
    QCoro::waitFor(f.handler->handleScreenshotCapture(f.screenshot("t.png", {8, 8}, true), false));
    const auto started = f.logger.entries("Post-capture actions started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].context->value("location"), "temp");
    EXPECT_EQ(f.history.size(), 1u);
}

// Several displays at once: missing files are dropped, all URLs go on the clipboard in one write,
// one card each, the editor for the first only, a history row each.
TEST(PostCaptureActionHandler, BatchRoad) {
    PipelineFixture f;
    f.set(AfterCaptureAction::copyFile, CaptureType::screenshot, true);
    f.set(AfterCaptureAction::showQuickAccess, CaptureType::screenshot, true);
    f.set(AfterCaptureAction::openAnnotate, CaptureType::screenshot, true);
    const QList<QUrl> urls{f.screenshot("d1.png"), QUrl::fromLocalFile(f.dir.filePath("export/missing.png")),
                           f.screenshot("d2.png"), f.screenshot("d3.png")};
    QCoro::waitFor(f.handler->handleScreenshotCaptures(urls));
    EXPECT_EQ(fileNames(f.clipboardData()->urls()), (QStringList{"d1.png", "d2.png", "d3.png"}));
    EXPECT_FALSE(f.clipboardData()->formats().contains("image/png"));
    EXPECT_EQ(f.collaborators.calls, (QStringList{"preset d1.png", "preset d2.png", "preset d3.png",
                                                  "addScreenshot d1.png", "addScreenshot d2.png",
                                                  "addScreenshot d3.png", "openAnnotation url d1.png none"}));
    const auto opened = f.logger.entries("Rovozizoro batch opened first capture in Annotate");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].context->value("skippedCount"), "2");
    EXPECT_EQ(f.history.size(), 3u);

    PipelineFixture empty;
    QCoro::waitFor(empty.handler->handleScreenshotCaptures({}));
    const auto skipped = empty.logger.entries("Rovozizoro batch post-capture skipped; no files");
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].context->value("requestedCount"), "0");
    EXPECT_TRUE(empty.history.empty());
}

TEST(PostCaptureActionHandler, EditedRecopiesLandInSaveOrder) {
    PipelineFixture f;
    f.set(AfterCaptureAction::copyFile, CaptureType::screenshot, true);
    const QUrl first = f.screenshot("first.png"), second = f.screenshot("second.png");
    f.handler->copyEditedCaptureToClipboardIfEnabled(CaptureType::screenshot, first);
    f.handler->copyEditedCaptureToClipboardIfEnabled(CaptureType::screenshot, second);
    ASSERT_TRUE(waitUntil([&] { return !f.handler->hasPendingEditedClipboardCopies(); }));
    EXPECT_EQ(f.clipboardData()->urls(), QList<QUrl>{second});
    EXPECT_EQ(f.logger.entries("Edited capture copied to clipboard").size(), 2u);

    f.set(AfterCaptureAction::copyFile, CaptureType::recording, false);
    f.handler->copyEditedCaptureToClipboardIfEnabled(CaptureType::recording, f.movie("m.mp4"));
    EXPECT_TRUE(f.logger.contains("Edited capture clipboard copy skipped by preference"));
}

// Each road journals the row it owes before its actions run, so that the journal on disk holds it
// while the row is being added; the row in, the journal forgets it. A row the history could not
// write, or one whose file is gone, is kept or dropped accordingly.
TEST(PostCaptureActionHandler, ACapturesRowStaysJournalledUntilItIsIn) {
    enum class Road { screenshot, recording, batch };
    struct Case {
        const char* name;
        Road road;
        bool historyWrites;
        bool fileThere;
    };
    const Case cases[] = {
        {"a screenshot", Road::screenshot, true, true},
        {"a recording", Road::recording, true, true},
        {"several displays", Road::batch, true, true},
        {"a screenshot the history refuses", Road::screenshot, false, true},
        {"a recording the history refuses", Road::recording, false, true},
        {"a screenshot whose file is gone", Road::screenshot, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineFixture f;
        f.set(AfterCaptureAction::showQuickAccess, CaptureType::screenshot, true);
        f.historyWrites = c.historyWrites;
        QList<QUrl> urls;
        if (c.road == Road::recording)
            urls = {f.movie("clip.mp4")};
        else if (c.road == Road::batch)
            urls = {f.screenshot("d1.png"), f.screenshot("d2.png")};
        else
            urls = {c.fileThere ? f.screenshot("shot.png")
                                : QUrl::fromLocalFile(f.dir.filePath("export/gone.png"))};
        const CaptureType kind = c.road == Road::recording ? CaptureType::recording : CaptureType::screenshot;
        if (c.road == Road::recording)
            QCoro::waitFor(f.handler->handleVideoCapture(urls[0], false));
        else if (c.road == Road::batch)
            QCoro::waitFor(f.handler->handleScreenshotCaptures(urls));
        else
            QCoro::waitFor(f.handler->handleScreenshotCapture(urls[0], false));

        ASSERT_EQ(f.journalledAtAdd.size(), c.fileThere ? size_t(urls.size()) : 0u);
        // Rows go in the order of their files, each still journalled as it goes in.
        for (size_t i = 0; i < f.journalledAtAdd.size(); ++i) {
            QStringList paths;
            for (const auto& e : f.journalledAtAdd[i]) {
                paths << e.filePath;
                EXPECT_EQ(e.kind, kind);
            }
            EXPECT_TRUE(paths.contains(urls[qsizetype(i)].toLocalFile())) << paths.join(", ").toStdString();
        }
        ASSERT_TRUE(f.journal.flush());
        QStringList owed;
        CaptureRowJournal nextStart(f.journal.path());
        for (const auto& e : nextStart.entries())
            owed << QFileInfo(e.filePath).fileName();
        EXPECT_EQ(owed, c.historyWrites ? QStringList() : QStringList{urls[0].fileName()});
        EXPECT_EQ(QFileInfo::exists(f.journal.path()), !c.historyWrites);
    }
}

// The rows a start adds of what the fixture's journal owes, `listed` telling which are in already.
static std::vector<HistoryRow> rowsTakenUpAtStart(PipelineFixture& f,
                                                  const PostCaptureActionHandler::HistoryRowLookup& listed,
                                                  const QStringList& saveFolders) {
    CaptureRowJournal atStart(f.journal.path());
    std::vector<HistoryRow> rows;
    PostCaptureActionHandler::addJournalledRows(
        atStart,
        [&](const QUrl& url, CaptureHistoryType type, std::optional<double> d, std::optional<int> w,
            std::optional<int> h, std::optional<QDateTime> at) {
            rows.push_back({url.fileName(), type, d, w, h, at});
            return true;
        },
        listed, saveFolders);
    return rows;
}

// What an earlier run owed: rows for its files still in a save folder and not listed, dated when
// they were taken; a file gone, outside the save folders or listed already is forgotten; one the
// history could not be asked about waits for the next start.
TEST(PostCaptureActionHandler, TheNextStartAddsTheRowsAnEarlierRunOwed) {
    PipelineFixture f;
    RecordingLogger& logger = f.logger;
    const QDateTime taken = QDateTime::fromMSecsSinceEpoch(1798761600123, Qt::UTC);
    const QString owedShot = f.screenshot("owed.png", {64, 48}).toLocalFile();
    const QString owedGif = f.movie("owed.gif").toLocalFile();
    const QString listed = f.screenshot("listed.png").toLocalFile();
    const QString unasked = f.screenshot("unasked.png").toLocalFile();
    const QString gone = f.dir.filePath("export/gone.png");
    const QString outside = f.dir.filePath("elsewhere/out.png");
    writeTestFile(outside, "png");
    CaptureRowJournal(f.journal.path())
        .owe({{owedShot, CaptureType::screenshot, taken},
              {owedGif, CaptureType::recording, taken.addSecs(1)},
              {listed, CaptureType::screenshot, taken},
              {unasked, CaptureType::screenshot, taken},
              {gone, CaptureType::screenshot, taken},
              {outside, CaptureType::screenshot, taken}});

    const std::vector<HistoryRow> rows =
        rowsTakenUpAtStart(f,
                           [&](const QString& path) -> std::optional<bool> {
                               if (path == unasked)
                                   return std::nullopt;
                               return path == listed;
                           },
                           {f.dir.filePath("export"), f.temp->tempCaptureDirectory().toLocalFile()});

    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].fileName, "owed.png");
    EXPECT_EQ(rows[0].type, CaptureHistoryType::screenshot);
    EXPECT_EQ(rows[0].width, 64);
    EXPECT_EQ(rows[0].height, 48);
    EXPECT_EQ(rows[0].capturedAt, taken);
    EXPECT_EQ(rows[1].fileName, "owed.gif");
    EXPECT_EQ(rows[1].type, CaptureHistoryType::gif);
    EXPECT_EQ(rows[1].capturedAt, taken.addSecs(1));
    const auto refused = logger.entries("Pending capture row refused; not a file inside the save folders");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].context->value("fileName"), "out.png");
    const auto summary = logger.entries("Pending capture rows taken up");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0].context->value("added"), "2");
    EXPECT_EQ(summary[0].context->value("gone"), "1");
    EXPECT_EQ(summary[0].context->value("refused"), "1");
    EXPECT_EQ(summary[0].context->value("unasked"), "1");
    const auto left = CaptureRowJournal(f.journal.path()).entries();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].filePath, unasked);
}

// A journalled screenshot row naming a huge file that is no picture (sparse: 20 GB that take no
// disk) is added without a size and a log line naming it; the start goes on, and the rows after
// it are added too.
TEST(PostCaptureActionHandler, AJournalledRowNamingAHugeFileThatIsNoPictureNeverHoldsTheStart) {
    PipelineFixture f;
    const QString huge = f.dir.filePath("export/huge.png");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(20) << 30));
    }
    const QString after = f.screenshot("after.png", {64, 48}).toLocalFile();
    const QDateTime taken = QDateTime::currentDateTimeUtc();
    CaptureRowJournal(f.journal.path())
        .owe({{huge, CaptureType::screenshot, taken}, {after, CaptureType::screenshot, taken}});

    const std::vector<HistoryRow> rows = rowsTakenUpAtStart(
        f, [](const QString&) -> std::optional<bool> { return false; }, {f.dir.filePath("export")});

    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].fileName, "huge.png");
    EXPECT_EQ(rows[0].width, std::nullopt);
    EXPECT_EQ(rows[0].height, std::nullopt);
    EXPECT_EQ(rows[1].fileName, "after.png");
    EXPECT_EQ(rows[1].width, 64);
    const auto named = f.logger.entries("Rovozizoro history row without a size; the file is no picture");
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].context->value("fileName"), "huge.png");
    EXPECT_TRUE(CaptureRowJournal(f.journal.path()).entries().isEmpty());
}

// While another client holds the history's write lock, a capture's row waits for it off the main
// thread: the capture's road ends and the main thread serves its events meanwhile, the row kept in
// the journal; once the lock goes, the row lands and the journal forgets it.
TEST(PostCaptureActionHandler, ARowWaitsForAnotherWritersLockOffTheMainThread) {
    PipelineFixture f;
    HistoryFixture history;
    const std::unique_ptr<CaptureHistoryStore> store = history.makeStore(ObservationScheduling::async);
    ASSERT_TRUE(store->isDatabaseAvailable());
    SerialQueue rows("capture history rows");
    std::atomic<bool> inserting{false}, inserted{false};
    PostCaptureActionHandler::Dependencies deps;
    deps.preferences = &f.matrix;
    deps.quickAccess = &f.collaborators;
    deps.fileAccess = &f.exportFolder;
    deps.screenshotPresetAutoApplier = &f.collaborators;
    deps.annotate = &f.collaborators;
    deps.annotationSessions = &f.collaborators;
    deps.tempCaptureManager = f.temp.get();
    deps.clipboard = f.clipboard.get();
    deps.addToHistory = [&](const QUrl& url, CaptureHistoryType type, std::optional<double> d,
                            std::optional<int> w, std::optional<int> h, std::optional<QDateTime> at) {
        inserting = true;
        const bool added = store->addCapture(url, type, d, w, h, at);
        inserted = true;
        return added;
    };
    deps.rowJournal = &f.journal;
    deps.rowQueue = &rows;
    PostCaptureActionHandler handler(std::move(deps));
    const QUrl shot = f.screenshot("locked.png");

    // Another client: its write transaction holds the lock until told to let go.
    auto other = DatabasePool::open(history.pool()->path());
    ASSERT_TRUE(other);
    std::promise<void> held, letGo;
    std::thread holder([&] {
        (void)(*other)->writeTransaction([&](DatabaseConnection& db) -> std::expected<void, DatabaseError> {
            auto taken = db.execute(QStringLiteral("DELETE FROM captureHistoryRecord WHERE filePath = ''"));
            held.set_value();
            letGo.get_future().wait();
            return taken;
        });
    });
    held.get_future().wait();

    QCoro::waitFor(handler.handleScreenshotCapture(shot, false));
    bool servedWhileWaiting = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { servedWhileWaiting |= inserting && !inserted; });
    tick.start(10);
    EXPECT_TRUE(waitUntil([&] { return servedWhileWaiting || inserted; }, 3000));
    EXPECT_TRUE(servedWhileWaiting) << "the main thread waited for the lock";
    EXPECT_FALSE(inserted);
    EXPECT_TRUE(f.journal.contains(shot.toLocalFile()));

    letGo.set_value();
    holder.join();
    EXPECT_TRUE(waitUntil([&] { return bool(inserted); }, 10000));
    rows.waitUntilIdle();
    EXPECT_EQ(store->recordExists(shot.toLocalFile()), std::optional<bool>(true));
    ASSERT_TRUE(f.journal.flush());
    EXPECT_FALSE(QFileInfo::exists(f.journal.path()));
}
