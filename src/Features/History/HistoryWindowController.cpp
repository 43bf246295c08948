/*
 * Opens, copies, deletes and reveals captures for given history records. The work goes through the
 * pointers and callbacks in m_deps, each tested before use, so one that is not set drops its step
 * or makes the action fail quietly. A record can outlast its file, so opening, copying and
 * deleting look at the disk first. Opening and confirmed deletion may finish after the call has
 * returned, and each guards in its own way against the controller being gone by then.
 */
#include "HistoryWindowController.h"

#include "Managers/HistoryFloatingManager.h"
#include "Platform/FileManager/FileManager.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/History/CaptureHistoryStore.h"
#include "Services/History/HistoryThumbnailGenerator.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesHistory.h"

#include <QFileInfo>
#include <QSet>

namespace {

// Holds no ownership: setShared deletes neither the old nor the new controller, and shared()
// returns null until one is set.
HistoryWindowController* g_shared = nullptr;

bool fileExists(const CaptureHistoryRecord& record) {
    // A folder at the path counts as missing too, since only a regular file passes.
    return QFileInfo(record.filePath).isFile();
}

} // namespace

HistoryWindowController::HistoryWindowController(Dependencies dependencies)
    : m_deps(std::move(dependencies)) {}

HistoryWindowController* HistoryWindowController::shared() {
    return g_shared;
}

void HistoryWindowController::setShared(HistoryWindowController* controller) {
    g_shared = controller;
}

void HistoryWindowController::openItem(const CaptureHistoryRecord& record) {
    if (!fileExists(record)) {
        logWarning(DiagnosticLogCategory::history, QStringLiteral("History open skipped; file missing"),
                   LogContext{{QStringLiteral("fileName"), record.fileName},
                              {QStringLiteral("type"), toRaw(record.captureType)}});
        return;
    }
    // The panel is hidden once the file is known to exist but before the restore has a result. If
    // the restore yields nothing, no editor opens and nothing here shows the panel again.
    if (m_deps.manager)
        m_deps.manager->hide();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, so openItem returns at the first suspension.
    restoreAndOpen(record);
}

// The record is taken by value because a reference could dangle once the coroutine has suspended
// and its caller has returned.
QCoro::Task<void> HistoryWindowController::restoreAndOpen(CaptureHistoryRecord record) {
    if (!m_deps.restoreHistoryItem)
        co_return;
    // The callbacks are copied before the wait so that nothing after co_await touches m_deps; the
    // controller may be destroyed in the meantime. Keep any new code below the wait free of
    // members.
    const auto openAnnotation = m_deps.openAnnotation;
    const auto openVideoEditor = m_deps.openVideoEditor;
    auto restore = m_deps.restoreHistoryItem(record);
    const std::optional<QuickAccessItem> item = co_await restore;
    if (!item)
        co_return;
    const QString itemId = item->id.toString(QUuid::WithoutBraces);
    // Screenshots go to the annotation callback; every other type, GIFs included, goes to the
    // video editor.
    if (record.captureType == CaptureHistoryType::screenshot) {
        logInfo(
            DiagnosticLogCategory::history, QStringLiteral("History opening screenshot through quick access"),
            LogContext{{QStringLiteral("fileName"), record.fileName}, {QStringLiteral("itemId"), itemId}});
        if (openAnnotation)
            openAnnotation(*item);
        co_return;
    }
    logInfo(DiagnosticLogCategory::history, QStringLiteral("History opening media through quick access"),
            LogContext{{QStringLiteral("fileName"), record.fileName},
                       {QStringLiteral("type"), toRaw(record.captureType)},
                       {QStringLiteral("itemId"), itemId}});
    if (openVideoEditor)
        openVideoEditor(*item);
}

bool HistoryWindowController::copyToClipboard(const QList<CaptureHistoryRecord>& records) {
    QList<CaptureHistoryRecord> existing;
    for (const CaptureHistoryRecord& r : records)
        if (fileExists(r))
            existing << r;
    // Records without a file are dropped and the rest still copied: of five requested with two on
    // disk, two are copied and the result is true. It fails only when none is left or there is no
    // clipboard.
    if (existing.isEmpty() || !m_deps.clipboard) {
        logWarning(DiagnosticLogCategory::clipboard,
                   QStringLiteral("History clipboard copy skipped; no existing files"),
                   LogContext{{QStringLiteral("requestedCount"), QString::number(records.size())}});
        return false;
    }
    // The change count taken here is the only measure of success, so it must be read before any of
    // the copy calls below.
    const qint64 before = m_deps.clipboard->changeCount();
    // A single record is copied according to its type, a video as a media file and anything else
    // through copyImage. Several go together as a list of file URLs, whatever their types.
    if (existing.size() == 1) {
        const CaptureHistoryRecord& r = existing.first();
        if (r.captureType == CaptureHistoryType::video)
            m_deps.clipboard->copyMediaFile(r.fileURL());
        else
            m_deps.clipboard->copyImage(r.fileURL());
    } else {
        QList<QUrl> urls;
        for (const CaptureHistoryRecord& r : existing)
            urls << r.fileURL();
        m_deps.clipboard->copyFileURLs(urls);
    }
    // The helper writes nothing when it cannot read the file; no toast then.
    if (m_deps.clipboard->changeCount() == before) {
        logWarning(DiagnosticLogCategory::clipboard, QStringLiteral("History clipboard copy failed"),
                   LogContext{{QStringLiteral("requestedCount"), QString::number(records.size())}});
        return false;
    }
    if (m_deps.showToast)
        m_deps.showToast(L10n::Common::copiedToClipboard(), AppToastStyle::success, 1600);
    logInfo(DiagnosticLogCategory::clipboard, QStringLiteral("History copied selection to clipboard"),
            LogContext{{QStringLiteral("requestedCount"), QString::number(records.size())},
                       {QStringLiteral("copiedCount"), QString::number(existing.size())},
                       {QStringLiteral("multiItem"),
                        existing.size() > 1 ? QStringLiteral("true") : QStringLiteral("false")}});
    return true;
}

// The callback done receives the number of records deleted, which is 0 for an empty list, a
// cancelled question or when confirmation is wanted but no confirmDelete is set. It is not called
// if the controller is gone by the time the answer comes.
void HistoryWindowController::deleteRecords(const QList<CaptureHistoryRecord>& records, bool asksConfirmation,
                                            const std::function<void(int deleted)>& done) {
    const auto finish = [done](int deleted) {
        if (done)
            done(deleted);
    };
    // Keeps the first of each id in the given order, so A, B, A becomes A, B. Otherwise the second
    // A would find its file already moved, pass for a missing file and be counted twice.
    QList<CaptureHistoryRecord> unique;
    QSet<QUuid> seen;
    for (const CaptureHistoryRecord& r : records)
        if (!seen.contains(r.id)) {
            seen.insert(r.id);
            unique << r;
        }
    if (unique.isEmpty()) {
        finish(0);
        return;
    }
    if (!asksConfirmation) {
        finish(deleteNow(unique));
        return;
    }
    if (!m_deps.confirmDelete) {
        finish(0);
        return;
    }
    // The panel keeps its focus rules suspended until the question is answered.
    const std::function<void()> endModal =
        m_deps.manager ? m_deps.manager->beginModalInteraction() : std::function<void()>([] {});
    // The answer may arrive after the controller has been destroyed, so the lambda keeps its own
    // copies of the list and callbacks and a weak reference to m_lifetime, which it tests before
    // using this.
    m_deps.confirmDelete(unique, [this, alive = std::weak_ptr<const int>(m_lifetime), unique, finish,
                                  endModal](bool confirmed) {
        // Comes before the lifetime check so that the panel's suspension ends whatever the answer
        // is and even when the controller is gone.
        endModal();
        if (alive.expired())
            return;
        if (!confirmed) {
            logDebug(DiagnosticLogCategory::history, QStringLiteral("History delete cancelled by user"),
                     LogContext{{QStringLiteral("recordCount"), QString::number(unique.size())}});
            finish(0);
            return;
        }
        finish(deleteNow(unique));
    });
}

// Expects records without duplicates. Files go first, and only records whose file is gone lose
// their row, thumbnail and annotation session; one that cannot be trashed keeps them all and can
// be tried again. With one file missing, one trashed and one failing, the result is 2, while the
// log shows 1 file trashed and 1 failed.
int HistoryWindowController::deleteNow(const QList<CaptureHistoryRecord>& unique) {
    QList<CaptureHistoryRecord> deleted;
    QStringList failedNames;
    int trashed = 0;
    for (const CaptureHistoryRecord& r : unique) {
        if (!fileExists(r)) {
            deleted << r; // already gone: only the row is left to remove
            continue;
        }
        // A missing file manager is treated as a failed move, so the record stays.
        const std::expected<void, QString> moved = m_deps.fileManager
                                                       ? m_deps.fileManager->moveToTrash(r.filePath)
                                                       : std::unexpected(QStringLiteral("No file manager"));
        if (moved) {
            ++trashed;
            deleted << r;
            continue;
        }
        failedNames << r.fileName;
        logErrorMessage(
            DiagnosticLogCategory::history, QStringLiteral("History file could not be moved to the Trash"),
            LogContext{{QStringLiteral("fileName"), r.fileName}, {QStringLiteral("reason"), moved.error()}});
    }
    QList<QUuid> ids;
    for (const CaptureHistoryRecord& r : deleted)
        ids << r.id;
    // All rows are removed in a single call, which is skipped when nothing was deleted.
    if (!ids.isEmpty() && m_deps.store)
        m_deps.store->remove(ids);
    for (const CaptureHistoryRecord& r : deleted) {
        if (m_deps.thumbnails)
            m_deps.thumbnails->deleteThumbnail(r.id);
        // The session is looked up by the file's URL, and this also runs for screenshots whose
        // file had already vanished.
        if (r.captureType == CaptureHistoryType::screenshot && m_deps.deleteAnnotationSession)
            m_deps.deleteAnnotationSession(r.fileURL());
    }
    // One toast covers the whole batch, and a failure takes precedence: if two of three are
    // deleted, it names the one that failed and does not mention the two.
    if (m_deps.showToast) {
        if (!failedNames.isEmpty())
            m_deps.showToast(L10n::PreferencesHistory::trashFailed(failedNames.join(QStringLiteral(", "))),
                             AppToastStyle::error, 2500);
        else
            m_deps.showToast(L10n::PreferencesHistory::deletedCaptures(int(deleted.size())),
                             AppToastStyle::success, 1700);
    }
    logInfo(DiagnosticLogCategory::history, QStringLiteral("History records deleted"),
            LogContext{{QStringLiteral("recordCount"), QString::number(deleted.size())},
                       {QStringLiteral("fileCount"), QString::number(trashed)},
                       {QStringLiteral("failedCount"), QString::number(failedNames.size())}});
    return int(deleted.size());
}

// Does nothing without a file manager; the recorded path is passed on with no look at the disk
// here.
void HistoryWindowController::revealItem(const CaptureHistoryRecord& record) {
    if (m_deps.fileManager)
        m_deps.fileManager->revealItem(record.filePath);
}
