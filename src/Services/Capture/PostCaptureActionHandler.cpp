/*
 * Carries a written capture file through its follow-up steps and sees that its history row is not
 * lost on the way. The public handlers first journal the row, then run the actions as coroutines
 * that may suspend at the quick-access stack, and last queue the history insert. The insert
 * settles the journal entry once the row is in or its file is gone; an entry left unsettled is
 * taken up again by addJournalledRows. The preset step comes before the others because it can
 * rewrite the file that they copy, show, open and measure. Re-copies of edited screenshots run
 * beside this through a queue of their own.
 */
#include "PostCaptureActionHandler.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/SerialQueue.h"
#include "Platform/Foundation/SwiftNumberFormat.h"
#include "Platform/Media/MediaProperties.h"
#include "ScreenCaptureManager.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Services/FileAccess/WebPEncoderService.h"
#include "Shared/Extensions/FileURL.h"
#include "TempCaptureManager.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

const QString kHandlerLogger = QStringLiteral("PostCaptureActionHandler");

// For log lines: an absent value prints as "unknown", so it can't be mistaken for a real 0.
QString optionalText(std::optional<int> v) {
    return v ? QString::number(*v) : QStringLiteral("unknown");
}

// False for a folder as well as for a missing path; a symbolic link counts as what it points to.
bool fileExists(const QUrl& url) {
    return QFileInfo(FileURL::localPath(url)).isFile();
}

// The pixel size an image file declares, from its header alone: the file may be anything, of any
// size (a journalled row names what an earlier run or someone else left). Unknown when it is no
// picture.
std::optional<QSize> imagePixelSize(const QString& path) {
    // The format is decided by the content, so a PNG saved under a .jpg name still gives its size.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid())
        return size;
    // Reached when Qt finds no size, as when no installed plugin reads the format. The WebP parser
    // gets at most headerBytes from the front of the file, so a huge file costs no more than a
    // small one.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return WebPEncoderService::headerSize(file.read(WebPEncoderService::headerBytes));
    // The file could not even be opened; callers treat this like a file that is no picture.
    return std::nullopt;
}

} // namespace

PostCaptureActionHandler::PostCaptureActionHandler(Dependencies deps) : m_deps(std::move(deps)) {}

// Asked afresh at each step rather than once per capture, separately for screenshots and
// recordings.
bool PostCaptureActionHandler::enabled(AfterCaptureAction action, CaptureType type) const {
    return m_deps.preferences->isActionEnabled(action, type);
}

// The URL is taken by value because the coroutine may suspend: a reference could dangle before the
// history step uses it.
QCoro::Task<std::optional<QuickAccessItem>> PostCaptureActionHandler::handleScreenshotCapture(QUrl url,
                                                                                              bool pin) {
    // Must come before the first suspension: if the process ends while the actions run, the next
    // start still finds the row owed.
    oweRows(CaptureType::screenshot, {url});
    auto actions = executeActions(CaptureType::screenshot, url, false, pin);
    const std::optional<QuickAccessItem> item = co_await actions;
    // Runs even when the actions stopped at a missing file; addRow then reports the row as done
    // with, and the journal entry is settled. Coming after the actions, it measures the image as
    // the preset left it.
    addToHistory(CaptureType::screenshot, url);
    co_return item;
}

// Same order as for a screenshot: owe, act, insert. Recordings are never pinned, hence the fixed
// false, and no card is handed back.
QCoro::Task<void> PostCaptureActionHandler::handleVideoCapture(QUrl url, bool skipQuickAccess) {
    oweRows(CaptureType::recording, {url});
    auto actions = executeActions(CaptureType::recording, url, skipQuickAccess, false);
    co_await actions;
    addToHistory(CaptureType::recording, url);
}

QCoro::Task<std::optional<QuickAccessItem>>
PostCaptureActionHandler::executeActions(CaptureType type, QUrl url, bool skipQuickAccess, bool pinToScreen) {
    // File access is held for the whole run, including the time spent suspended, since both locals
    // live in the coroutine frame.
    const ScopedAccess access = m_deps.fileAccess->beginAccessingURL(url);
    // Ends the access on each way out, the early co_return included. Declared after `access`, it
    // is destroyed first, so its reference is still valid when stop() runs.
    struct Stop {
        const ScopedAccess& access;
        ~Stop() { access.stop(); }
    } stop{access};
    const QString fileName = url.fileName();
    const QString typeRaw = toRaw(type);

    // Checked before the preset and the clipboard, which would otherwise be handed a path with
    // nothing behind it. The caller goes on to the history step, which clears the owed row.
    if (!fileExists(url)) {
        captureSystemLog(
            DiagnosticLogLevel::error, kHandlerLogger,
            QStringLiteral("Capture file missing at %1, skipping post-capture actions").arg(fileName));
        logErrorMessage(
            DiagnosticLogCategory::action, QStringLiteral("Post-capture actions skipped; file missing"),
            LogContext{{QStringLiteral("captureType"), typeRaw}, {QStringLiteral("fileName"), fileName}});
        co_return std::nullopt;
    }
    captureSystemLog(DiagnosticLogLevel::info, kHandlerLogger,
                     QStringLiteral("Executing post-capture actions for %1: %2").arg(typeRaw, fileName));

    // Stays null for recordings and for screenshots the preset did not rewrite; the later steps
    // test it before storing anything under it.
    AnnotationSession session;
    if (type == CaptureType::screenshot) {
        session = m_deps.screenshotPresetAutoApplier->applyDefaultPresetIfNeeded(url);
        if (session)
            persistAnnotationSessionIfNeeded(session, url);
    }

    // Used for the log line alone; no step below depends on where the file lies. Without a temp
    // manager the file is logged as "export".
    const QString location = m_deps.tempCaptureManager && m_deps.tempCaptureManager->isTempFile(url)
                                 ? QStringLiteral("temp")
                                 : QStringLiteral("export");
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Post-capture actions started"),
            LogContext{{QStringLiteral("captureType"), typeRaw},
                       {QStringLiteral("fileName"), fileName},
                       {QStringLiteral("location"), location},
                       {QStringLiteral("skipQuickAccess"), LogText::flag(skipQuickAccess)}});

    // Comes after the preset, so the clipboard gets the rendered image, and before the first
    // co_await, so it does not wait for the card.
    if (enabled(AfterCaptureAction::copyFile, type)) {
        copyToClipboard(url, type == CaptureType::recording);
        captureSystemLog(DiagnosticLogLevel::debug, kHandlerLogger,
                         QStringLiteral("Clipboard copy executed for %1").arg(fileName));
        logInfo(DiagnosticLogCategory::clipboard, QStringLiteral("Post-capture clipboard action executed"),
                LogContext{{QStringLiteral("captureType"), typeRaw}, {QStringLiteral("fileName"), fileName}});
    }

    std::optional<QuickAccessItem> item;
    // The caller's skip wins over the preference. An empty `item` afterwards means there is no
    // card, whether it was skipped, switched off or refused by the stack; the pin and editor steps
    // choose their overload by that.
    if (!skipQuickAccess && enabled(AfterCaptureAction::showQuickAccess, type)) {
        if (type == CaptureType::recording) {
            auto adding = m_deps.quickAccess->addVideo(url);
            item = co_await adding;
        } else {
            auto adding = m_deps.quickAccess->addScreenshot(url);
            item = co_await adding;
            // The card's id exists only now, so the session can't be attached to it any earlier.
            if (item && session)
                m_deps.annotate->saveSessionData(session, item->id);
        }
        captureSystemLog(DiagnosticLogLevel::debug, kHandlerLogger,
                         QStringLiteral("Quick access overlay shown for %1").arg(fileName));
        logInfo(DiagnosticLogCategory::action, QStringLiteral("Post-capture quick access action executed"),
                LogContext{{QStringLiteral("captureType"), typeRaw}, {QStringLiteral("fileName"), fileName}});
    } else {
        logDebug(DiagnosticLogCategory::action, QStringLiteral("Post-capture quick access action skipped"),
                 LogContext{{QStringLiteral("captureType"), typeRaw},
                            {QStringLiteral("fileName"), fileName},
                            {QStringLiteral("skipQuickAccess"), LogText::flag(skipQuickAccess)}});
    }

    // With a card, the pin goes to that card by id. Without one the file itself is pinned, and the
    // item that comes back takes the empty place: the editor step then opens by item, and the
    // caller receives it.
    if (type == CaptureType::screenshot && pinToScreen) {
        if (item) {
            m_deps.quickAccess->pinScreenshot(item->id);
        } else {
            auto pinning = m_deps.quickAccess->pinScreenshot(url);
            item = co_await pinning;
        }
        logInfo(DiagnosticLogCategory::action, QStringLiteral("Post-capture pin action executed"),
                LogContext{{QStringLiteral("fileName"), fileName}});
    }

    // Recordings never open the editor here, whatever the matrix says.
    if (type == CaptureType::screenshot &&
        enabled(AfterCaptureAction::openAnnotate, CaptureType::screenshot)) {
        // An item is enough here, as its session was stored under its id above when it came from a
        // card. Without an item the session travels along with the URL, and may be null.
        if (item)
            m_deps.annotate->openAnnotation(*item);
        else
            m_deps.annotate->openAnnotation(url, session);
        captureSystemLog(DiagnosticLogLevel::debug, kHandlerLogger,
                         QStringLiteral("Annotate editor opened for %1").arg(fileName));
        logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Post-capture annotate action executed"),
                LogContext{{QStringLiteral("fileName"), fileName}});
    }
    co_return item;
}

// A recording goes on the clipboard as a media file, a screenshot as an image.
void PostCaptureActionHandler::copyToClipboard(const QUrl& url, bool isVideo) {
    const LogContext name{{QStringLiteral("fileName"), url.fileName()}};
    if (isVideo) {
        m_deps.clipboard->copyMediaFile(url);
        logDebug(DiagnosticLogCategory::clipboard, QStringLiteral("File URL written to clipboard"),
                 LogContext{{QStringLiteral("fileName"), url.fileName()},
                            {QStringLiteral("kind"), QStringLiteral("video")}});
    } else {
        m_deps.clipboard->copyImage(url);
        logDebug(DiagnosticLogCategory::clipboard, QStringLiteral("Image written to clipboard"), name);
    }
}

// Callers pass a non-null session; the store decides by the file's URL whether it is kept.
void PostCaptureActionHandler::persistAnnotationSessionIfNeeded(const AnnotationSession& session,
                                                                const QUrl& url) {
    if (m_deps.annotationSessions->shouldPersist(url))
        m_deps.annotationSessions->persist(session, url);
}

// Missing files are dropped first, and the number left picks the road. Of three URLs with one
// missing, two go on as a batch; of two with one missing, the other is handled as a single
// capture.
QCoro::Task<void> PostCaptureActionHandler::handleScreenshotCaptures(QList<QUrl> urls) {
    QList<QUrl> files;
    for (const QUrl& u : urls)
        if (fileExists(u))
            files.append(u);
    if (files.isEmpty()) {
        logWarning(DiagnosticLogCategory::action,
                   QStringLiteral("Rovozizoro batch post-capture skipped; no files"),
                   LogContext{{QStringLiteral("requestedCount"), QString::number(urls.size())}});
        co_return;
    }
    if (files.size() == 1) {
        // A lone file takes the single road, so the clipboard gets its image, not a file URL as in
        // a batch. That road owes the row itself, which is why oweRows stands below this branch.
        auto single = handleScreenshotCapture(files.first(), false);
        co_await single;
        co_return;
    }
    oweRows(CaptureType::screenshot, files);
    const QString count = QString::number(files.size());
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Rovozizoro batch post-capture started"),
            LogContext{{QStringLiteral("count"), count}});

    // Holds non-null sessions only, so contains() below means that the preset rewrote that file.
    // Each file is rendered before any is copied or shown.
    QHash<QUrl, AnnotationSession> sessions;
    for (const QUrl& file : files)
        if (AnnotationSession session =
                m_deps.screenshotPresetAutoApplier->applyDefaultPresetIfNeeded(file)) {
            sessions.insert(file, session);
            persistAnnotationSessionIfNeeded(session, file);
        }

    if (enabled(AfterCaptureAction::copyFile, CaptureType::screenshot)) {
        // One call with the whole list: a copy per file would leave just the last one on the
        // clipboard.
        m_deps.clipboard->copyFileURLs(files);
        logInfo(DiagnosticLogCategory::clipboard,
                QStringLiteral("Rovozizoro batch file URLs copied to clipboard"),
                LogContext{{QStringLiteral("count"), count}});
    }
    if (enabled(AfterCaptureAction::showQuickAccess, CaptureType::screenshot)) {
        // Each card is awaited before the next is asked for, so cards are added in the order of
        // the list.
        for (const QUrl& file : files) {
            auto adding = m_deps.quickAccess->addScreenshot(file);
            const std::optional<QuickAccessItem> item = co_await adding;
            if (item && sessions.contains(file))
                m_deps.annotate->saveSessionData(sessions.value(file), item->id);
        }
    }
    if (enabled(AfterCaptureAction::openAnnotate, CaptureType::screenshot)) {
        // A batch opens one editor, not one per file: with four files, the first opens and
        // skippedCount logs 3. value() gives a null session when the preset left that file alone.
        const QUrl first = files.first();
        m_deps.annotate->openAnnotation(first, sessions.value(first));
        logInfo(DiagnosticLogCategory::annotate,
                QStringLiteral("Rovozizoro batch opened first capture in Annotate"),
                LogContext{{QStringLiteral("fileName"), first.fileName()},
                           {QStringLiteral("skippedCount"), QString::number(files.size() - 1)}});
    }
    // Each file gets its own insert and its own journal entry to settle, so one that fails does
    // not hold back the others.
    for (const QUrl& file : files)
        addToHistory(CaptureType::screenshot, file);
}

// For a file saved again after editing; it follows the same copy preference as the first copy.
void PostCaptureActionHandler::copyEditedCaptureToClipboardIfEnabled(CaptureType type, const QUrl& url) {
    const LogContext context{{QStringLiteral("captureType"), toRaw(type)},
                             {QStringLiteral("fileName"), url.fileName()}};
    if (!enabled(AfterCaptureAction::copyFile, type)) {
        logDebug(DiagnosticLogCategory::clipboard,
                 QStringLiteral("Edited capture clipboard copy skipped by preference"), context);
        return;
    }
    // Images are copied off the main thread, so two quick saves could finish out of order; the
    // queue prevents that. Recordings are copied directly.
    if (type == CaptureType::screenshot) {
        m_editedCopies.push_back(url);
        // A running drain will reach the new entry by itself. A second one would put two copies in
        // flight at once.
        if (!m_editedCopyRunning)
            drainEditedCopies();
    } else {
        copyToClipboard(url, true);
    }
    captureSystemLog(DiagnosticLogLevel::debug, kHandlerLogger,
                     QStringLiteral("Clipboard re-copy executed for edited %1").arg(url.fileName()));
    logInfo(DiagnosticLogCategory::clipboard, QStringLiteral("Edited capture copied to clipboard"), context);
}

// Starts at once on the caller's stack and goes on by itself after the first suspension, as the
// returned task is not kept. If B and C are saved while A is being copied, they wait in the queue
// and follow in that order, so C is what stays on the clipboard.
QCoro::Task<void> PostCaptureActionHandler::drainEditedCopies() {
    // Set before the first co_await, so a save that arrives during the copy sees it.
    m_editedCopyRunning = true;
    while (!m_editedCopies.empty()) {
        // Copied out, because pop_front destroys the entry. While this copy is in flight the queue
        // may be empty, and the running flag alone keeps hasPendingEditedClipboardCopies true.
        const QUrl next = m_editedCopies.front();
        m_editedCopies.pop_front();
        auto copying = m_deps.clipboard->copyImageOffMain(next);
        co_await copying;
    }
    m_editedCopyRunning = false;
}

// Entries are keyed by local path; settling uses the same toLocalFile() form, and a different
// spelling would leave the entry behind. The files of one call share one capture time.
void PostCaptureActionHandler::oweRows(CaptureType kind, const QList<QUrl>& urls) {
    if (!m_deps.rowJournal)
        return;
    QList<CaptureRowJournal::Entry> owed;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QUrl& url : urls)
        owed.append({url.toLocalFile(), kind, now});
    // On disk at once: the file is there already.
    (void)m_deps.rowJournal->owe(owed);
}

// The counterpart of oweRows for a file that went away; without a journal there is nothing to
// forget.
void PostCaptureActionHandler::forgetOwedRow(const QUrl& url) {
    if (m_deps.rowJournal)
        m_deps.rowJournal->settle(url.toLocalFile());
}

void PostCaptureActionHandler::addToHistory(CaptureType kind, const QUrl& url) {
    // Captures copies of the adder and the journal pointer but not `this`, so a queued row does
    // not need the handler to be alive. It does need the journal to be.
    auto row = [adder = m_deps.addToHistory, journal = m_deps.rowJournal, kind, url] {
        const QString path = url.toLocalFile();
        // On disk before the insert: a kill meanwhile leaves the row owed.
        if (journal)
            journal->flush();
        // No capture time is passed here; rows taken up from the journal pass the one recorded in
        // their entry.
        const bool added = addRow(adder, kind, url, std::nullopt);
        // True also covers a file that has vanished, so such an entry is not retried at each
        // start.
        if (journal && added)
            journal->settle(path);
        else if (journal)
            journal->letQuitGo(path); // owed still, to the next start
    };
    // Has to run here, before the row is queued, as the row may start on another thread at once.
    if (m_deps.prepareHistory)
        m_deps.prepareHistory();
    // Without a queue the insert runs right here, and the caller waits for it.
    if (m_deps.rowQueue)
        m_deps.rowQueue->async(std::move(row));
    else
        row();
}

// Sorts each owed entry into settled or kept. Take five entries: one gone, one refused, one
// already in the history, one inserted and one the history could not answer for. The first four
// are settled, the fifth stays for the next start, and the log shows 1 each for gone, refused,
// added and unasked; the one already there has no counter.
void PostCaptureActionHandler::addJournalledRows(CaptureRowJournal& journal, const HistoryAdder& addToHistory,
                                                 const HistoryRowLookup& historyRowExists,
                                                 const QStringList& saveFolders) {
    const QList<CaptureRowJournal::Entry> owed = journal.entries();
    int added = 0, gone = 0, refused = 0, unasked = 0;
    // Settled in memory, the journal written once at the end: a kill midway leaves rows already
    // in journalled still, and the next start finds them in the history.
    QStringList settled;
    for (const CaptureRowJournal::Entry& entry : owed) {
        // Judged before the history is asked or the file opened, since an entry may name any path
        // at all.
        const CaptureRowJournal::Admission admission = CaptureRowJournal::admit(entry.filePath, saveFolders);
        if (admission == CaptureRowJournal::Admission::gone) {
            ++gone;
            settled << entry.filePath;
            continue;
        }
        if (admission != CaptureRowJournal::Admission::admitted) {
            ++refused;
            logWarning(
                DiagnosticLogCategory::history,
                QStringLiteral("Pending capture row refused; not a file inside the save folders"),
                LogContext{{QStringLiteral("fileName"), QFileInfo(entry.filePath).fileName()},
                           {QStringLiteral("regularFile"),
                            LogText::flag(admission != CaptureRowJournal::Admission::notRegularFile)}});
            // Refused entries are settled too, so the same warning does not come back at each
            // start.
            settled << entry.filePath;
            continue;
        }
        // Three answers: no value means the history could not be asked, which must not be read as
        // "no row", or the file could get a second one.
        const std::optional<bool> exists = historyRowExists(entry.filePath);
        if (!exists) {
            ++unasked; // kept for the next start
            continue;
        }
        if (*exists) {
            settled << entry.filePath;
            continue;
        }
        // Passes the time stored when the capture was taken, so a row added at a later start does
        // not carry that start's time. A failed insert leaves the entry owed.
        if (addRow(addToHistory, entry.kind, QUrl::fromLocalFile(entry.filePath), entry.capturedAt))
            settled << entry.filePath;
        ++added;
    }
    // Settles the whole list before the one write; entries kept above are not in it.
    journal.settle(settled);
    journal.flush();
    if (!owed.isEmpty())
        logInfo(DiagnosticLogCategory::history, QStringLiteral("Pending capture rows taken up"),
                LogContext{{QStringLiteral("added"), QString::number(added)},
                           {QStringLiteral("gone"), QString::number(gone)},
                           {QStringLiteral("refused"), QString::number(refused)},
                           {QStringLiteral("unasked"), QString::number(unasked)}});
}

bool PostCaptureActionHandler::addRow(const HistoryAdder& addToHistory, CaptureType kind, const QUrl& url,
                                      std::optional<QDateTime> capturedAt) {
    const QString fileName = url.fileName();
    const bool screenshot = kind == CaptureType::screenshot;
    // Checked again because the row may have waited in the queue or the journal while the file was
    // deleted. True tells the caller to stop owing it.
    if (!fileExists(url)) {
        logWarning(DiagnosticLogCategory::history,
                   screenshot ? QStringLiteral("Rovozizoro history add skipped; file missing")
                              : QStringLiteral("Video history add skipped; file missing"),
                   LogContext{{QStringLiteral("fileName"), fileName}});
        return true;
    }
    // Left empty when unknown, so the row carries no size instead of a false 0 by 0.
    std::optional<int> width, height;
    if (screenshot) {
        // A screenshot that can't be read as a picture still gets its row, just without a size;
        // the byte count in the log helps to tell an empty file from a damaged one.
        if (const auto size = imagePixelSize(FileURL::localPath(url))) {
            width = size->width();
            height = size->height();
        } else {
            logWarning(DiagnosticLogCategory::history,
                       QStringLiteral("Rovozizoro history row without a size; the file is no picture"),
                       LogContext{{QStringLiteral("fileName"), fileName},
                                  {QStringLiteral("bytes"),
                                   QString::number(QFileInfo(FileURL::localPath(url)).size())}});
        }
        const bool added = addToHistory(url, CaptureHistoryType::screenshot, std::nullopt, width, height,
                                        std::move(capturedAt));
        logDebug(DiagnosticLogCategory::history, QStringLiteral("Rovozizoro queued for history"),
                 LogContext{{QStringLiteral("fileName"), fileName},
                            {QStringLiteral("width"), optionalText(width)},
                            {QStringLiteral("height"), optionalText(height)}});
        return added;
    }
    // Decided by the extension in any case, so "clip.GIF" counts as a GIF.
    const bool isGif = QFileInfo(fileName).suffix().toLower() == QLatin1String("gif");
    std::optional<double> duration;
    // GIFs skip the media reader, so their rows carry neither duration nor size. For other
    // recordings unreadable properties leave all three empty, and a missing video size leaves the
    // duration in place.
    if (!isGif) {
        if (const auto properties = MediaProperties::read(FileURL::localPath(url))) {
            duration = properties->durationSeconds;
            if (properties->videoSize) {
                width = properties->videoSize->width();
                height = properties->videoSize->height();
            }
        }
    }
    // The result goes back unchanged: false keeps the journal entry owed.
    const bool added = addToHistory(url, isGif ? CaptureHistoryType::gif : CaptureHistoryType::video,
                                    duration, width, height, std::move(capturedAt));
    logDebug(DiagnosticLogCategory::history, QStringLiteral("Video queued for history"),
             LogContext{{QStringLiteral("fileName"), fileName},
                        {QStringLiteral("type"), isGif ? QStringLiteral("gif") : QStringLiteral("video")},
                        {QStringLiteral("duration"),
                         duration ? swiftDescription(*duration) : QStringLiteral("unknown")},
                        {QStringLiteral("width"), optionalText(width)},
                        {QStringLiteral("height"), optionalText(height)}});
    return added;
}
