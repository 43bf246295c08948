// The save dispatcher, the movie and GIF flows over the source or into a copy, and what every
// flow shares: its start and end, the progress texts and the failure sheet.

#include "VideoEditorSaveFlow.h"

#include "Features/VideoEditor/Components/Export/VideoEditorBottomBar.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "VideoEditorFolders.h"
#include "VideoEditorSaveServices.h"
#include "VideoEditorSaveSheets.h"

#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/VideoEditor.h"

#include <QFileInfo>
#include <QTimer>

#include <cmath>

namespace {

// The detail is added only when it says more than the description.
LogContext errorContext(const QString& description, const QString& detail = {}) {
    LogContext c{{QStringLiteral("error"), description}};
    if (!detail.isEmpty() && detail != description)
        c.insert(QStringLiteral("detail"), detail);
    return c;
}

} // namespace

// The stale mark is read once here, and only for a document that comes from a quick-access item; a
// successful replace sets it later.
VideoEditorSaveFlow::VideoEditorSaveFlow(VideoEditorState& state, VideoEditorSaveServices& services,
                                         Window window, QObject* parent)
    : QObject(parent), m_state(&state), m_services(services), m_window(std::move(window)) {
    if (const auto id = state.quickAccessItemId())
        m_cloudStale = m_services.isCloudStale(*id);
}

VideoEditorSaveFlow::~VideoEditorSaveFlow() {
    // A task still running ends with the window: its export stops and leaves its destination.
    m_stop.request_stop();
}

void VideoEditorSaveFlow::attachBottomBar(VideoEditorBottomBar* bar) {
    m_bar = bar;
    if (!bar)
        return;
    QPointer<VideoEditorSaveFlow> self(this);
    // The button shows only where an upload can work: never for the hosted cloud nobody runs.
    bar->setCloudEnvironment({[self] {
                                  // Both answers are worked out each time the bar asks, and turn
                                  // false once the flow is gone.
                                  return self && self->m_services.canUploadToCloud() &&
                                         self->m_services.isCloudUploadActionEnabled();
                              },
                              [self] { return self && self->isCloudStale(); }});
    m_services.watchCloudReadiness(bar, [bar] { bar->refresh(); });
    connect(bar, &VideoEditorBottomBar::cloudUploadRequested, this, &VideoEditorSaveFlow::requestCloudUpload);
}

// Null means there is nowhere to show a sheet; callers check for it before asking.
QWidget* VideoEditorSaveFlow::window() const {
    return m_window.widget ? m_window.widget() : nullptr;
}

// The index passed to the answer is the button's position in the sheet's list, counted from 0.
// Without a window the question is dropped and the answer never runs, so a caller that must go on
// has to handle that case itself, as showFailure does. The guard lets the callers' lambdas capture
// a plain this.
void VideoEditorSaveFlow::ask(const VideoEditorSheet& sheet, const std::function<void(int)>& answer) {
    QWidget* w = window();
    if (!w)
        return;
    QPointer<VideoEditorSaveFlow> self(this);
    m_services.sheets().ask(w, sheet, throughDoor([self, answer](int index) {
                                if (self)
                                    answer(index);
                            }));
}

QStringList VideoEditorSaveFlow::movieTypes(const QUrl& like) {
    // The panel starts on the type of the file it saves from.
    QStringList types{QStringLiteral("video/quicktime"), QStringLiteral("video/mp4")};
    // The comparison ignores case: clip.MOV keeps QuickTime first, while clip.mp4 or a name
    // without an extension puts MP4 first.
    if (QFileInfo(like.toLocalFile()).suffix().compare(QStringLiteral("mov"), Qt::CaseInsensitive) != 0)
        std::swap(types[0], types[1]);
    return types;
}

// ---- Dispatcher ----

void VideoEditorSaveFlow::showSaveConfirmation() {
    if (!window() || !m_state || isBusy())
        return;
    // Tested before the GIF case, so a temporary GIF also takes the road to a destination and is
    // not asked about replacing its original.
    if (m_services.isTempFile(m_state->sourceURL())) {
        saveTempCaptureToDestination();
        return;
    }
    if (m_state->isGIF()) {
        showGIFSaveConfirmation();
        return;
    }
    ask({VideoEditorSheet::Style::informational,
         L10n::VideoEditor::saveEditedVideoTitle(),
         L10n::VideoEditor::saveEditedVideoMessage(m_state->filename()),
         {L10n::VideoEditor::replaceOriginal(), L10n::VideoEditor::saveAsCopy(), L10n::Common::cancel()}},
        [this](int answer) {
            // Follows the button order above; Cancel, index 2, matches neither branch and leaves
            // everything as it was.
            if (answer == 0)
                performReplaceOriginal();
            else if (answer == 1)
                performSaveAsCopy();
        });
}

// ---- Shared steps ----

void VideoEditorSaveFlow::beginTask() {
    // A task cancelled earlier leaves its request behind; the next one starts with a fresh one.
    if (m_running == 0 && m_stop.stop_requested() && !m_closeWhenStopped)
        m_stop = std::stop_source();
    // Only the step from 0 to 1 takes the road and announces the busy state; a task begun inside
    // another just raises the count.
    if (++m_running == 1) {
        m_runningRoad = EditorDoor::hold(window());
        Q_EMIT busyChanged(true);
    }
}

// Must run before the flow takes its stop token: beginTask may replace the stop source, and a
// token taken earlier would still belong to the old one and miss a later cancel.
void VideoEditorSaveFlow::startFlow(const QString& firstStatus) {
    beginTask();
    m_state->setExporting(true);
    m_state->setExportProgress(0);
    m_state->setExportStatusMessage(firstStatus);
}

void VideoEditorSaveFlow::endFlow() {
    const bool wasBusy = isBusy();
    // Held at zero, so an end without a matching start cannot make the count negative and spoil
    // the next start; wasBusy is then false and busyChanged is not sent again.
    m_running = std::max(0, m_running - 1);
    if (m_state)
        m_state->setExporting(false);
    // A close answered with "Close" while this ran: the window goes once the task is over.
    if (m_closeWhenStopped)
        QTimer::singleShot(0, this, EditorAnswer<>(throughDoor([this] { closeIfStopped(); })));
    // busyChanged(false) is sent only when the last task ends, flowEnded at every end.
    if (wasBusy && !isBusy())
        Q_EMIT busyChanged(false);
    Q_EMIT flowEnded();
    // What the end shows (its sheet, the upload offer) has taken the road by now.
    if (!isBusy()) {
        // Busy is tested again after the signals, because a slot may have begun the next task,
        // which then needs the road and the upload mark to stay.
        m_runningRoad = {};
        m_uploading = false;
    }
}

// Each upper bound is exclusive: 0.25 gives the processing text, 0.3 already the effects text and
// 0.9 the finalizing one.
QString VideoEditorSaveFlow::progressMessage(float p) {
    // Without the finite test a NaN would fail each comparison below and end up as "finalizing".
    if (!std::isfinite(p) || p < 0 || p >= 1)
        return L10n::VideoEditor::completing();
    if (p < 0.1f)
        return L10n::VideoEditor::preparingExport();
    if (p < 0.3f)
        return L10n::VideoEditor::processingVideo();
    if (p < 0.7f)
        return L10n::VideoEditor::applyingEffects();
    if (p < 0.9f)
        return L10n::VideoEditor::encodingFrames();
    return L10n::VideoEditor::finalizing();
}

// The callback holds only a guarded pointer to the state, not the flow, so a report that arrives
// after the window has gone does nothing. The fraction is passed on as it comes, without clamping.
std::function<void(float)> VideoEditorSaveFlow::exportProgress() {
    QPointer<VideoEditorState> state = m_state;
    return [state](float fraction) {
        if (!state)
            return;
        state->setExportProgress(fraction);
        state->setExportStatusMessage(progressMessage(fraction));
    };
}

// fixedTexts picks the literal English texts instead of the localized ones; the GIF flows below
// pass false. The text changes once, at 0.95: 0.94 still reads as resizing.
std::function<void(double)> VideoEditorSaveFlow::gifProgress(bool fixedTexts) {
    QPointer<VideoEditorState> state = m_state;
    return [state, fixedTexts](double fraction) {
        if (!state)
            return;
        state->setExportProgress(float(fraction));
        const bool finishing = fraction >= 0.95;
        if (fixedTexts)
            state->setExportStatusMessage(finishing ? QStringLiteral("Finalizing...")
                                                    : QStringLiteral("Resizing frames..."));
        else
            state->setExportStatusMessage(finishing ? L10n::VideoEditor::finalizing()
                                                    : L10n::VideoEditor::resizingFrames());
    };
}

void VideoEditorSaveFlow::showExportError(const QString& description, const std::function<void()>& answered) {
    showFailure(L10n::VideoEditor::exportFailedTitle(), DiagnosticLogCategory::export_,
                QStringLiteral("Export error shown to user"), description, answered);
}

void VideoEditorSaveFlow::showUploadError(const QString& description, const std::function<void()>& answered) {
    showFailure(L10n::VideoEditor::uploadFailedTitle(), DiagnosticLogCategory::cloud,
                QStringLiteral("Upload error shown to user"), description, answered);
}

void VideoEditorSaveFlow::showFailure(const QString& title, DiagnosticLogCategory category,
                                      const QString& logMessage, const QString& description,
                                      const std::function<void()>& answered) {
    // Logged before the window test, so a failure nobody can be shown still leaves a trace.
    logErrorMessage(category, logMessage, errorContext(description));
    // ask would drop the sheet together with its answer here, so the caller's next step is run
    // directly.
    if (!window()) {
        if (answered)
            answered();
        return;
    }
    ask({VideoEditorSheet::Style::critical, title, description, {L10n::Common::ok()}}, [answered](int) {
        if (answered)
            answered();
    });
}

void VideoEditorSaveFlow::failFlow(const QString& logMessage, const QString& description,
                                   const QString& detail, bool permissionDenied) {
    // Stopped by the user (Cancel, or the window's close): said once, at info, when asked; no error
    // and nothing to tell.
    if (stopRequested()) {
        endFlow();
        return;
    }
    // The detail goes to the log only; the user sees the description.
    logErrorMessage(DiagnosticLogCategory::export_, logMessage, errorContext(description, detail));
    // The flow ends before any sheet is asked for, because the fallback may lead to
    // performSaveAsCopy, which does nothing while a task is running.
    endFlow();
    if (permissionDenied)
        showReplaceOriginalPermissionFallback(description);
    else
        showExportError(description);
}

// The URL is taken by value so that it lives in the coroutine's frame across the wait. A result of
// false means the flow or its state went away during the thumbnail refresh, and the caller must
// return without touching a member. A document without a quick-access item skips the wait and goes
// straight to the copy step.
QCoro::Task<bool> VideoEditorSaveFlow::afterReplacingFile(QUrl file) {
    QPointer<VideoEditorSaveFlow> self(this);
    if (const auto id = m_state->quickAccessItemId()) {
        // A card whose link shows the old file says so, as the annotation editor's saves do.
        m_services.markCloudStale(*id);
        auto refreshing = m_services.refreshItemThumbnail(*id);
        co_await refreshing;
        if (!self || !m_state)
            co_return false;
    }
    m_services.copyEditedRecordingIfEnabled(file);
    co_return true;
}

void VideoEditorSaveFlow::closeIfStopped() {
    // Never the forced close: that drops the edits, and the stopped task saved none of them.
    if (m_closeWhenStopped && !isBusy() && m_window.close) {
        // Cleared before closing: both the sheet's answer and the call queued by endFlow can
        // arrive here, and only the first may close the window.
        m_closeWhenStopped = false;
        m_window.close();
    }
}

// True holds the close back, false lets it go on. An idle flow never holds it.
bool VideoEditorSaveFlow::interceptClose() {
    if (!isBusy())
        return false;
    // The close is already confirmed and waits for the task to stop, so a repeated attempt is held
    // without a second question.
    if (m_closeWhenStopped)
        return true;
    logInfo(DiagnosticLogCategory::export_, QStringLiteral("Stop the export asked"),
            LogContext{
                {QStringLiteral("task"), m_uploading ? QStringLiteral("upload") : QStringLiteral("save")}});
    ask({VideoEditorSheet::Style::warning,
         m_uploading ? L10n::VideoEditor::stopUploadTitle() : L10n::VideoEditor::stopExportTitle(),
         QString(),
         {L10n::Common::continueAction(), L10n::Common::close()},
         0}, // Escape keeps the export going
        [this](int answer) {
            logInfo(DiagnosticLogCategory::export_, QStringLiteral("Stop the export answered"),
                    LogContext{{QStringLiteral("answer"),
                                answer == 1 ? QStringLiteral("close") : QStringLiteral("continue")}});
            if (answer != 1) {
                // A close asked meanwhile (a quit's) goes on once the task has ended.
                if (isBusy())
                    Q_EMIT closeWaitsForTask(m_uploading);
                return;
            }
            // Set before the stop is requested, so that the end of the task sees it and queues the
            // close. While it is set, beginTask also keeps the stopped source, so a task begun
            // before the window goes starts with its stop already requested.
            m_closeWhenStopped = true;
            logInfo(DiagnosticLogCategory::export_, QStringLiteral("Export cancelled by the user"));
            m_stop.request_stop();
            // The task may have ended while the sheet was open, and then no endFlow is left to
            // close the window. If it still runs, this does nothing and endFlow closes later.
            closeIfStopped();
        });
    return true;
}

// Stops the task but leaves the window open, unlike a confirmed close. The flow itself ends only
// when the awaited work returns; failFlow then sees the request and shows no error. A second press
// is ignored.
void VideoEditorSaveFlow::cancelRunningTask() {
    if (!isBusy() || m_stop.stop_requested())
        return;
    logInfo(DiagnosticLogCategory::export_, QStringLiteral("Export cancelled by the user"));
    if (m_state)
        m_state->setExportStatusMessage(L10n::VideoEditor::cancellingExport());
    m_stop.request_stop();
}

// ---- Movie over its file ----

void VideoEditorSaveFlow::performReplaceOriginal() {
    if (!m_state || isBusy())
        return;
    startFlow(L10n::VideoEditor::preparingExport());
    // A QCoro task starts at once and goes on after its handle is dropped, so the result need not
    // be kept; the coroutine reports its end through endFlow.
    [[maybe_unused]] auto task = runReplaceOriginal();
}

QCoro::Task<void> VideoEditorSaveFlow::runReplaceOriginal() {
    QPointer<VideoEditorSaveFlow> self(this);
    auto exporting = m_services.replaceOriginal(*m_state, exportProgress(), m_stop.get_token());
    const auto result = co_await exporting;
    // The window may have closed during the export and taken this object with it. self lives in
    // the coroutine's frame and is tested first, so no member is read on a deleted flow.
    if (!self || !m_state)
        co_return;
    if (!result) {
        failFlow(QStringLiteral("Video replace original failed"), result.error().localizedDescription(),
                 result.error().detail, result.error().isPermissionDenied());
        co_return;
    }
    const QUrl original = m_state->originalURL();
    // Takes the progress display away before the thumbnail is refreshed. The task still counts as
    // running until endFlow, so another save is refused in between.
    m_state->setExporting(false);
    // The cloud copy shows the old file now: the link goes, the key stays so a re-upload replaces it.
    m_state->setCloudURL(std::nullopt);
    m_cloudStale = true;
    m_state->markAsSaved();
    auto finishing = afterReplacingFile(original);
    if (!co_await finishing)
        co_return;
    endFlow();
    // The forced close is passed on as the step after the offer, not run here. The edits were
    // marked as saved above, so it drops none.
    offerPostExportUpload(original, [self] {
        if (self && self->m_window.forceClose)
            self->m_window.forceClose();
    });
}

// The failed replace has not marked anything as saved, so after Cancel the editor still holds its
// edits, and Save as Copy starts the copy flow with them.
void VideoEditorSaveFlow::showReplaceOriginalPermissionFallback(const QString& reason) {
    ask({VideoEditorSheet::Style::warning,
         L10n::VideoEditor::cannotReplaceOriginalTitle(),
         L10n::VideoEditor::cannotReplaceOriginalMessage(reason),
         {L10n::VideoEditor::saveAsCopy(), L10n::Common::cancel()}},
        [this](int answer) {
            if (answer == 0)
                performSaveAsCopy();
        });
}

// ---- Movie into a copy ----

bool VideoEditorSaveFlow::hasTrimChanges(const VideoEditorState& state) {
    // Unknown times count as 0. For a length of 10 s, a trim from 0.05 to 9.95 stays within the
    // 0.1 s tolerance and is no change, while an end at 9.8 leaves 0.2 s off and is one.
    const double start = state.trimStart().seconds().value_or(0), end = state.trimEnd().seconds().value_or(0);
    const double length = state.duration().seconds().value_or(0);
    return start > 0.1 || length - end > 0.1;
}

void VideoEditorSaveFlow::performSaveAsCopy() {
    if (!m_state || !window() || isBusy())
        return;
    // The suggested name comes from the source file and tells whether it was trimmed; the starting
    // folder is that of the original, which can be a different file.
    VideoEditorSavePanel panel{
        L10n::VideoEditor::saveVideoCopyTitle(),
        L10n::VideoEditor::chooseWhereToSaveEditedVideo(),
        L10n::VideoEditor::fileNameLabel(),
        VideoEditorExporter::generateCopyFilename(m_state->sourceURL(), hasTrimChanges(*m_state)),
        VideoEditorFolders::writableFolder(QFileInfo(m_state->originalURL().toLocalFile()).absolutePath()),
        movieTypes(m_state->sourceURL())};
    QPointer<VideoEditorSaveFlow> self(this);
    // A cancelled panel gives no URL, and nothing is started.
    m_services.sheets().runSavePanel(window(), panel, throughDoor([self](std::optional<QUrl> chosen) {
                                         if (self && chosen)
                                             self->exportToCopy(*chosen);
                                     }));
}

void VideoEditorSaveFlow::exportToCopy(const QUrl& outputURL) {
    // Checked again because time passes while the panel is open: the state may have gone or
    // another task may have begun.
    if (!m_state || isBusy())
        return;
    startFlow(L10n::VideoEditor::preparingExport());
    [[maybe_unused]] auto task = runExportToCopy(outputURL);
}

// The URL is a copy: the panel's answer that held it is gone by the time the export resumes this
// coroutine.
QCoro::Task<void> VideoEditorSaveFlow::runExportToCopy(QUrl outputURL) {
    QPointer<VideoEditorSaveFlow> self(this);
    auto exporting = m_services.exportTrimmed(*m_state, outputURL, exportProgress(), m_stop.get_token());
    const auto result = co_await exporting;
    if (!self || !m_state)
        co_return;
    if (!result) {
        failFlow(QStringLiteral("Video save as copy failed"), result.error().localizedDescription(),
                 result.error().detail);
        co_return;
    }
    m_state->setCloudURL(std::nullopt);
    m_state->markAsSaved();
    m_services.revealItem(outputURL);
    endFlow();
    // Nothing follows the offer, so the window stays open after a copy. The stale mark and the
    // quick-access item are not touched either, as the original file has not changed.
    offerPostExportUpload(outputURL, [] {});
}

// ---- GIF ----

QSizeF VideoEditorSaveFlow::gifTargetSize() const {
    // The unchanged test, the question's text and the resize itself all take their target from
    // here, so they agree.
    return m_state->exportSettings().exportSize(m_state->naturalSize());
}

bool VideoEditorSaveFlow::gifSizeUnchanged() const {
    const QSizeF target = gifTargetSize();
    const QSizeF source = m_state->naturalSize();
    // Compares whole pixels, as the question's qint64 casts do: 320.6 and 320.2 both count as 320.
    // The user is therefore never offered a resize between two sizes that read the same.
    return std::trunc(target.width()) == std::trunc(source.width()) &&
           std::trunc(target.height()) == std::trunc(source.height());
}

void VideoEditorSaveFlow::showGIFSaveConfirmation() {
    if (!m_state || !window())
        return;
    // With equal sizes there is nothing to write, so the sheet only informs and no flow starts.
    if (gifSizeUnchanged()) {
        ask({VideoEditorSheet::Style::informational,
             L10n::VideoEditor::noChangesTitle(),
             L10n::VideoEditor::gifDimensionsNotChanged(),
             {L10n::Common::ok()}},
            [](int) {});
        return;
    }
    const QSizeF source = m_state->naturalSize();
    const QSizeF target = gifTargetSize();
    ask({VideoEditorSheet::Style::informational,
         L10n::VideoEditor::saveResizedGIFTitle(),
         L10n::VideoEditor::resizeGifMessage(m_state->filename(), qint64(source.width()),
                                             qint64(source.height()), qint64(target.width()),
                                             qint64(target.height())),
         {L10n::VideoEditor::replaceOriginal(), L10n::VideoEditor::saveAsCopy(), L10n::Common::cancel()}},
        [this](int answer) {
            if (answer == 0)
                performGIFReplaceOriginal();
            else if (answer == 1)
                performGIFSaveAsCopy();
        });
}

void VideoEditorSaveFlow::performGIFReplaceOriginal() {
    if (!m_state || isBusy())
        return;
    startFlow(L10n::VideoEditor::resizingGIF());
    [[maybe_unused]] auto task = runGIFReplaceOriginal();
}

QCoro::Task<void> VideoEditorSaveFlow::runGIFReplaceOriginal() {
    QPointer<VideoEditorSaveFlow> self(this);
    // Copied before the wait, so the steps after it use the same file the resize was told to
    // write.
    const QUrl original = m_state->originalURL();
    // The resizer writes beside the file and renames over it only once the new one is whole, so a
    // failed resize leaves the old file where it was.
    auto resizing = m_services.resizeGIF(m_state->sourceURL(), gifTargetSize(), original, gifProgress(false));
    const auto result = co_await resizing;
    if (!self || !m_state)
        co_return;
    if (!result) {
        failFlow(QStringLiteral("GIF replace original failed"), result.error().localizedDescription(),
                 result.error().detail);
        co_return;
    }
    m_state->setExporting(false);
    m_state->markAsSaved();
    auto finishing = afterReplacingFile(original);
    if (!co_await finishing)
        co_return;
    // Ended first, so the window no longer counts as busy when it closes. Unlike the movie flow,
    // this one makes no upload offer and closes directly.
    endFlow();
    if (m_window.forceClose)
        m_window.forceClose();
}

void VideoEditorSaveFlow::performGIFSaveAsCopy() {
    if (!m_state || !window() || isBusy())
        return;
    const QFileInfo source(m_state->sourceURL().toLocalFile());
    // completeBaseName cuts only the last extension: a.b.gif is suggested as a.b_resized.gif.
    VideoEditorSavePanel panel{L10n::VideoEditor::saveResizedGIFTitle(),
                               L10n::VideoEditor::chooseWhereToSaveFile(),
                               L10n::VideoEditor::fileNameLabel(),
                               source.completeBaseName() + QStringLiteral("_resized.gif"),
                               QFileInfo(m_state->originalURL().toLocalFile()).absolutePath(),
                               {QStringLiteral("image/gif")}};
    QPointer<VideoEditorSaveFlow> self(this);
    m_services.sheets().runSavePanel(window(), panel, throughDoor([self](std::optional<QUrl> chosen) {
                                         if (self && chosen)
                                             self->exportGIFToCopy(*chosen);
                                     }));
}

void VideoEditorSaveFlow::exportGIFToCopy(const QUrl& outputURL) {
    // The same second check as for a movie copy, since the panel was open in between.
    if (!m_state || isBusy())
        return;
    startFlow(L10n::VideoEditor::resizingGIF());
    [[maybe_unused]] auto task = runGIFToCopy(outputURL);
}

QCoro::Task<void> VideoEditorSaveFlow::runGIFToCopy(QUrl outputURL) {
    QPointer<VideoEditorSaveFlow> self(this);
    auto resizing =
        m_services.resizeGIF(m_state->sourceURL(), gifTargetSize(), outputURL, gifProgress(false));
    const auto result = co_await resizing;
    if (!self || !m_state)
        co_return;
    if (!result) {
        failFlow(QStringLiteral("GIF save as copy failed"), result.error().localizedDescription(),
                 result.error().detail);
        co_return;
    }
    // Marked before endFlow, which queues a close confirmed during the run; that close then meets
    // a saved document.
    m_state->markAsSaved();
    m_services.revealItem(outputURL);
    // The flow stops here: the window stays open on its document and no upload is offered.
    endFlow();
}
