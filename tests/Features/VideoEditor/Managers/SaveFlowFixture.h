/*
 * Runs the editor's save flow in a test with nobody at the screen: sheets are answered from
 * queues, exports work on real files, and the other effects are mostly written to a log. The flow
 * is given the services by reference and reaches the sheets through them. A test fills the queues
 * first, starts the flow, waits until it is no longer busy, and then compares the sheets, the log
 * and the folders. The queues empty as they are used, while the records grow over all saves made
 * with one fixture.
 */
#pragma once

#include "Features/VideoEditor/Document/DocumentFixture.h"
#include "Features/VideoEditor/Managers/VideoEditorSaveFlow.h"
#include "Features/VideoEditor/Managers/VideoEditorSaveServices.h"
#include "Features/VideoEditor/Managers/VideoEditorSaveSheets.h"
#include "Platform/Foundation/FileOperations.h"
#include "Shared/Services/SoundManager.h"
#include "support/FfmpegFixture.h"
#include "support/PeerSkip.h"
#include "support/RecordingSoundPlayer.h"
#include "support/TestMovies.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

#include <deque>

// Answers the flows' sheets from a script of button texts and records every sheet it was shown.
class ScriptedSaveSheets : public VideoEditorSaveSheets {
public:
    // Never cleared here, so after a second save the new sheets follow the old ones.
    std::vector<VideoEditorSheet> shown;
    std::vector<VideoEditorSavePanel> panels;
    std::deque<QString> answers;           // button texts, in order; none left: the sheet stays up
    std::deque<std::optional<QUrl>> files; // the save panels' answers
    // Calling it with an index presses that button later, which lets a test look at the state
    // while the sheet is up.
    std::function<void(int)> pending;      // the unanswered sheet's completion

    // Turns the button text into its index, so a test does not depend on the order of buttons:
    // "Cancel" on a sheet with "Overwrite", "Save as…" and "Cancel" gives 2. The completion runs
    // inside this call, and the flow may show its next sheet before ask() returns.
    void ask(QWidget*, const VideoEditorSheet& sheet, EditorAnswer<int> completion) override {
        shown.push_back(sheet);
        if (answers.empty()) {
            pending = completion;
            return;
        }
        const QString text = answers.front();
        // Taken off before the completion runs, since a sheet shown from within it must find the
        // next answer and not this one again.
        answers.pop_front();
        const int index = int(sheet.buttons.indexOf(text));
        // An unknown text gives -1. EXPECT marks the test as failed but does not return, so the
        // completion is still called.
        EXPECT_GE(index, 0) << "no button " << text.toStdString() << " on " << sheet.title.toStdString();
        completion(index);
    }
    void runSavePanel(QWidget*, const VideoEditorSavePanel& panel,
                      EditorAnswer<std::optional<QUrl>> completion) override {
        panels.push_back(panel);
        // With no file queued the completion gets no value, which stands for a cancelled panel.
        std::optional<QUrl> file;
        if (!files.empty()) {
            file = files.front();
            files.pop_front();
        }
        completion(file);
    }
    QStringList titles() const {
        QStringList t;
        for (const auto& s : shown)
            t << s.title;
        return t;
    }
};

// The real exporter and resizer over real files; the rest recorded, the cloud scripted.
class FakeSaveServices : public VideoEditorSaveServices {
public:
    ScriptedSaveSheets scripted;
    QString tempFolder;
    std::optional<QUrl> exportFolder;
    // Effects in the order in which the flow asked for them. Tests compare these strings exactly,
    // so a change of wording here breaks them.
    QStringList events;
    // A failure in place of the export, when set.
    std::optional<VideoEditorExporter::ExportError> exportFailure;
    bool cloudConfigured = false;
    bool cloudReachable = true; // false: configured, but no storage answers (the hosted default)
    bool uploadActionEnabled = true;
    std::set<QUuid> staleCards;
    // The cloud's answers, in order; none left: an error.
    std::deque<std::expected<Upload, QString>> uploads;
    // Each request with its key; no key means that the flow asked for a new object.
    std::vector<std::pair<QUrl, std::optional<QString>>> uploaded;
    QStringList deletedKeys;
    UserDefaults soundDefaults{QString()};
    RecordingSoundPlayer soundPlayer;
    // Built from the two members above and so declared after them.
    SoundManager sounds{soundDefaults, soundPlayer};
    QString clipboardText;

    VideoEditorSaveSheets& sheets() override { return scripted; }
    QCoro::Task<std::expected<void, VideoEditorExporter::ExportError>>
    exportTrimmed(const VideoEditorState& state, QUrl outputURL,
                  VideoEditorExporter::ProgressCallback progress, std::stop_token stop) override {
        // Logged before the failure check: the event shows that an export was asked for, not that
        // it succeeded.
        events << "export " + QFileInfo(outputURL.toLocalFile()).fileName();
        if (exportFailure)
            co_return std::unexpected(*exportFailure);
        // The job is taken from the state when the export starts; this coroutine does not use the
        // reference again after the await.
        auto exporting =
            VideoEditorExporter::exportTrimmed(state.exportJob(), outputURL, std::move(progress), stop);
        co_return co_await exporting;
    }
    QCoro::Task<std::expected<void, VideoEditorExporter::ExportError>>
    replaceOriginal(const VideoEditorState& state, VideoEditorExporter::ProgressCallback progress,
                    std::stop_token stop) override {
        // Carries no file name, as the output is the original itself. A set failure returns before
        // the exporter runs, so the original is left untouched.
        events << "replace";
        if (exportFailure)
            co_return std::unexpected(*exportFailure);
        auto exporting = VideoEditorExporter::replaceOriginal(state.exportJob(), std::move(progress), stop);
        co_return co_await exporting;
    }
    // Does not look at exportFailure, so a GIF resize is real even when that is set. A size of 60
    // by 40 is logged as "resize 60x40".
    QCoro::Task<std::expected<void, GIFResizeError>>
    resizeGIF(QUrl source, QSizeF size, QUrl output, GIFResizer::ProgressCallback progress) override {
        events << QStringLiteral("resize %1x%2").arg(size.width()).arg(size.height());
        auto resizing = GIFResizer::resize(source, size, output, std::move(progress));
        co_return co_await resizing;
    }
    bool isTempFile(const QUrl& url) override {
        // Only files directly in the folder count: with "/t" set, "/t/a.mov" is temporary and
        // "/t/x/a.mov" is not. The comparison is by text, so tempFolder must be an absolute path
        // without a closing slash. Left empty, it makes no file temporary.
        return !tempFolder.isEmpty() && QFileInfo(url.toLocalFile()).absolutePath() == tempFolder;
    }
    // No value plays the user who declines to choose a folder.
    std::optional<QUrl> ensureExportDirectory(const QString&) override { return exportFolder; }
    void deleteRecordingMetadata(const QUrl& url) override { events << "metadata deleted " + url.fileName(); }
    void updateHistoryFilePath(const QString& from, const QString& to) override {
        // The old path is cut to its name and the new one is logged whole, so a test can check
        // where the file went.
        events << "history " + QFileInfo(from).fileName() + " -> " + to;
    }
    void copyEditedRecordingIfEnabled(const QUrl& url) override {
        events << "clipboard copy " + url.fileName();
    }
    QCoro::Task<void> refreshItemThumbnail(QUuid) override {
        events << "thumbnail";
        co_return;
    }
    void dismissCard(const QUuid&) override { events << "card dismissed"; }
    void setCloudURL(const QUuid&, const QUrl& url, const QString& key) override {
        events << "card link " + url.toString() + " " + key;
    }
    // Only logged. It does not add to staleCards, which a test fills itself.
    void markCloudStale(const QUuid&) override { events << "card stale"; }
    bool isCloudStale(const QUuid& id) override { return staleCards.contains(id); }
    bool isCloudConfigured() override { return cloudConfigured; }
    // Both flags are needed: a configured cloud that is not reachable can be shown but not used.
    bool canUploadToCloud() override { return cloudConfigured && cloudReachable; }
    void watchCloudReadiness(QObject* context, std::function<void()> changed) override {
        readinessWatchers.emplace_back(context, std::move(changed));
    }
    // The storage's readiness changes: the watchers still alive hear it.
    void setCloudReachable(bool reachable) {
        cloudReachable = reachable;
        for (auto& [context, changed] : readinessWatchers)
            if (context)
                changed();
    }
    // The guarded pointer turns null when its object is destroyed. Such entries stay in the list
    // and are passed over, so a callback never runs for a context that has gone.
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> readinessWatchers;
    bool isCloudUploadActionEnabled() override { return uploadActionEnabled; }
    // Takes one scripted answer per call and ignores the stop token, so cancelling does not change
    // the result. The request is recorded even when the answer is an error.
    QCoro::Task<std::expected<Upload, QString>> upload(QUrl file, std::optional<QString> key,
                                                       std::stop_token) override {
        uploaded.emplace_back(file, key);
        if (uploads.empty())
            co_return std::unexpected(QStringLiteral("The network connection was lost."));
        auto answer = uploads.front();
        uploads.pop_front();
        co_return answer;
    }
    QCoro::Task<std::expected<void, QString>> deleteByKey(QString key) override {
        deletedKeys << key;
        co_return std::expected<void, QString>{};
    }
    void copyTextToClipboard(const QString& text) override { clipboardText = text; }
    void revealItem(const QUrl& url) override { events << "revealed " + url.toLocalFile(); }
    // Goes through a real SoundManager into the recording player, so the manager's own rules
    // apply.
    void playSound(const QString& name) override { sounds.play(name); }
};

// Ten frames in one second, in the format ffmpeg picks from the file's extension. An existing file
// is overwritten, so a test can make the same capture twice.
inline bool makeTestGIF(const QString& path, const QString& size = QStringLiteral("120x80")) {
    return makeWithFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i",
                           QStringLiteral("testsrc2=size=%1:rate=10:duration=1").arg(size), path},
                          60000)
        .ok;
}

// Hidden files are listed too, so a working file left behind by a save shows up. Sorting by name
// makes the list comparable with a fixed one; a folder that does not exist gives an empty list.
inline QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// One editor window's document and save flow over a movie in a folder of the user's.
struct SaveFlowFixture {
    Opened opened;
    FakeSaveServices services;
    QWidget window;
    int closes = 0;      // forced: the edits dropped
    int askedCloses = 0; // as the window's own close: unsaved edits asked about
    std::unique_ptr<VideoEditorState> state;
    // Declared after the state and the services so that it is destroyed before them.
    std::unique_ptr<VideoEditorSaveFlow> flow;

    // Waits for the metadata, so the duration is known before a test trims, and sets the card
    // before the flow is built.
    void open(const QUrl& url, std::optional<QUuid> card = std::nullopt) {
        state = opened.open(url);
        QCoro::waitFor(state->loadMetadata());
        if (card)
            state->setQuickAccessItemId(card);
        // The callbacks hold the fixture's address, so it must not be moved after this. Once
        // closed, it reports no window.
        flow = std::make_unique<VideoEditorSaveFlow>(
            *state, services,
            VideoEditorSaveFlow::Window{[this] { return closes ? nullptr : &window; }, [this] { ++closes; },
                                        [this] { ++askedCloses; }});
    }
    QString path(const QString& name) const { return opened.home.filePath(name); }
    // Runs the event loop until the flow has ended (or `timeoutMs` passed).
    bool waitForFlow(int timeoutMs = 60000) {
        return waitUntil([this] { return !flow->isBusy(); }, timeoutMs);
    }
};

// A movie of two seconds in a folder of the user's.
class MovieInFolderTest : public ::testing::Test {
protected:
    SaveFlowFixture f;
    QString movie;
    QUuid card = QUuid::createUuid();

    void SetUp() override {
        QDir().mkpath(f.path("Videos"));
        movie = f.path("Videos/clip.mov");
        if (!makeTestMovie(movie))
            ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test movie");
    }
    // Opened with a trim, so a save has something to write.
    void openTrimmed(std::optional<QUuid> item = std::nullopt) {
        f.open(QUrl::fromLocalFile(movie), item);
        // Leaves one second of the two, which is enough to count as an unsaved change.
        f.state->setTrimEnd(MediaTime::fromSeconds(1.0), true);
        ASSERT_TRUE(f.state->hasUnsavedChanges());
    }
};
