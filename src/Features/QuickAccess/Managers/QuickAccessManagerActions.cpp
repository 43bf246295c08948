/*
 * Carries out the actions on a single quick access card: copying, saving, revealing, deleting and
 * tracking its cloud link. Actions that take a card away first look it up with item(), which
 * returns a copy, so its url and type stay readable after it has left m_items. A missing id is
 * logged and nothing else happens. Cards leave through dismissCard, which keeps the file, through
 * removeItem, which schedules temporary-file cleanup, or through saveItem, which moves the file
 * first. m_deps.collaborators is used without a null check and must be set; clipboard, history and
 * fileManager may be null.
 */
#include "QuickAccessManager.h"

#include "Features/QuickAccess/Services/QuickAccessCountdownTimer.h"
#include "Features/QuickAccess/Services/QuickAccessSound.h"
#include "Platform/FileManager/FileManager.h"
#include "Platform/Foundation/FileOperations.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/CaptureServiceInterfaces.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/FileAccess/SandboxFileAccessing.h"
#include "Shared/Localization/Texts/QuickAccess.h"
#include "Shared/Services/SoundManager.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

// Gives the id in upper case without braces, the same form idText builds in the lifecycle code, so
// one card can be followed through both sets of log lines.
LogContext idContext(const QUuid& id) {
    return LogContext{{QStringLiteral("itemId"), id.toString(QUuid::WithoutBraces).toUpper()}};
}

LogContext fileContext(const QUrl& url) {
    return LogContext{{QStringLiteral("fileName"), url.fileName()}};
}

} // namespace

// The first match wins: a card with a cloud link gives the link as text, even for a video. Without
// a link, a video is copied as a file and anything else as an image.
void QuickAccessManager::copyToClipboard(const QUuid& id) {
    const auto found = item(id);
    if (!found) {
        logWarning(DiagnosticLogCategory::clipboard,
                   QStringLiteral("Quick access clipboard copy missed item"), idContext(id));
        return;
    }
    if (found->cloudURL) {
        // FullyEncoded keeps the link percent-encoded, so a space in its path is copied as %20.
        if (m_deps.clipboard)
            m_deps.clipboard->copyText(found->cloudURL->toString(QUrl::FullyEncoded));
        logInfo(DiagnosticLogCategory::clipboard,
                QStringLiteral("Quick access copied cloud link to clipboard"), fileContext(found->url));
    } else if (found->isVideo()) {
        if (m_deps.clipboard)
            m_deps.clipboard->copyMediaFile(found->url);
        logInfo(DiagnosticLogCategory::clipboard,
                QStringLiteral("Quick access copied video file to clipboard"), fileContext(found->url));
    } else {
        if (m_deps.clipboard)
            m_deps.clipboard->copyImage(found->url);
        logInfo(DiagnosticLogCategory::clipboard, QStringLiteral("Quick access copied image to clipboard"),
                fileContext(found->url));
    }
    // dismissCard rather than removeItem: no temporary-file cleanup is scheduled, so the file just
    // copied stays on disk.
    dismissCard(id);
    if (m_deps.sounds)
        QuickAccessSounds::play(QuickAccessSound::copy, false, *m_deps.defaults, *m_deps.sounds);
}

// Moves a temporary capture into the export folder at its relative path. Where a file of that name
// is already there, the capture takes the next free name ("name 2.png", …) rather than failing.
std::optional<QUrl> QuickAccessManager::saveToExport(const QUrl& url) {
    TempCaptureManager* temp = m_deps.tempCaptureManager;
    if (!temp)
        return std::nullopt;
    if (auto saved = temp->saveToExportLocation(url))
        return saved;
    // Only a temporary file that is still on disk can go on to the name clash handling.
    if (!temp->isTempFile(url) || !m_deps.fileAccess || !QFileInfo::exists(url.toLocalFile()))
        return std::nullopt;
    const QString tempRoot = QDir::cleanPath(temp->tempCaptureDirectory().toLocalFile());
    const QString path = QDir::cleanPath(url.toLocalFile());
    // The path below the temporary root is looked for again below the export folder: day/shot.png
    // in the one is tested as day/shot.png in the other.
    const QString relative = QDir(tempRoot).relativeFilePath(path);
    const QFileInfo info(
        QDir(m_deps.fileAccess->resolvedExportDirectoryURL().toLocalFile()).filePath(relative));
    if (!info.exists())
        return std::nullopt; // the move failed for another reason
    // completeBaseName cuts at the last dot: shot.v1.png gives shot.v1 and .png, so the first name
    // tried is "shot.v1 2.png". A name without a suffix gets no trailing dot.
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // Tries 2 to 999. Only the first number that is free in both folders is acted on, since each
    // path after that test returns.
    for (int n = 2; n < 1000; ++n) {
        const QString name = QStringLiteral("%1 %2%3").arg(stem).arg(n).arg(suffix);
        const QString renamedTemp = QFileInfo(path).dir().filePath(name);
        if (QFileInfo::exists(info.dir().filePath(name)) || QFileInfo::exists(renamedTemp))
            continue;
        // Renamed inside the temporary folder first, so the one move into the export folder
        // still never replaces anything there.
        if (!FileOperations::moveWithoutReplacing(path, renamedTemp))
            return std::nullopt;
        const QUrl renamedURL = QUrl::fromLocalFile(renamedTemp);
        // If this move fails too, the old name is put back, because the card still holds the old
        // url.
        if (auto saved = temp->saveToExportLocation(renamedURL))
            return saved;
        (void)FileOperations::moveWithoutReplacing(renamedTemp, path);
        return std::nullopt;
    }
    return std::nullopt;
}

// Moves the file first and takes the card down only once that has worked, so a failed save leaves
// the card, its timer and its session as they were.
void QuickAccessManager::saveItem(const QUuid& id) {
    const auto found = item(id);
    if (!found) {
        logWarning(DiagnosticLogCategory::action, QStringLiteral("Quick access save missed item"),
                   idContext(id));
        return;
    }
    const QUrl url = found->url;
    // Read before any teardown; it is what gets persisted below when moveSession returns false.
    const AnnotationSession session = m_deps.collaborators->sessionData(id);
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Quick access manual save requested"),
            fileContext(url));
    const std::optional<QUrl> saved = saveToExport(url);
    if (!saved) {
        // The card stays, so the capture can still be copied, dragged or saved again.
        logErrorMessage(DiagnosticLogCategory::fileAccess, QStringLiteral("Quick access manual save failed"),
                        fileContext(url));
        if (m_deps.showToast)
            m_deps.showToast(L10n::QuickAccess::saveFailed(url.fileName()));
        return;
    }
    // The same teardown as dismissCard, but the session data is cleared last, after the persist
    // step. removeItem would not fit here, since it schedules cleanup for a path the file has
    // already left.
    cancelDismissTimer(id);
    m_deps.collaborators->closePinWindow(id);
    m_editingItemIds.remove(id);
    m_activityHoldItemIds.remove(id);
    removeFromItems(id);

    // Both paths go through cleanPath, as they do where deleteItem and scheduleDismissCleanup
    // address the history, so that one file has one spelling there.
    if (m_deps.history)
        m_deps.history->updateFilePath(QDir::cleanPath(url.toLocalFile()),
                                       QDir::cleanPath(saved->toLocalFile()));
    if (!m_deps.collaborators->moveSession(url, *saved) && session &&
        m_deps.collaborators->shouldPersist(*saved))
        m_deps.collaborators->persist(session, *saved);
    if (m_deps.copyEditedCapture)
        m_deps.copyEditedCapture(found->isVideo() ? CaptureType::recording : CaptureType::screenshot, *saved);
    if (m_deps.fileManager)
        m_deps.fileManager->revealItem(saved->toLocalFile());
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Quick access manual save completed"),
            fileContext(*saved));
    m_deps.collaborators->clearSessionData(id);
}

void QuickAccessManager::openInFinder(const QUuid& id) {
    const auto found = item(id);
    if (!found) {
        logWarning(DiagnosticLogCategory::action,
                   QStringLiteral("Quick access reveal in file manager missed item"), idContext(id));
        return;
    }
    removeItem(id);
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Quick access reveal in file manager requested"),
            fileContext(found->url));
    // Copied out now, because the queued call runs after the card has gone from the list.
    const QString path = found->url.toLocalFile();
    FileManager* fileManager = m_deps.fileManager;
    QMetaObject::invokeMethod(
        this,
        [fileManager, path] {
            if (fileManager)
                fileManager->revealItem(path);
        },
        Qt::QueuedConnection);
}

// Drops the history record and session at once, then the file in one of two ways: a temporary file
// is left to the cleanup that removeItem queues, a saved file goes to the trash in the queued call
// below.
void QuickAccessManager::deleteItem(const QUuid& id) {
    const auto found = item(id);
    if (!found) {
        logWarning(DiagnosticLogCategory::action, QStringLiteral("Quick access delete missed item"),
                   idContext(id));
        return;
    }
    const QUrl url = found->url;
    const bool isTemp = m_deps.tempCaptureManager && m_deps.tempCaptureManager->isTempFile(url);
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Quick access delete requested"),
            LogContext{{QStringLiteral("fileName"), url.fileName()},
                       {QStringLiteral("temp"), isTemp ? QStringLiteral("true") : QStringLiteral("false")}});
    // Must happen before the queued cleanup runs: scheduleDismissCleanup keeps a temporary file
    // that the history still lists.
    if (m_deps.history)
        m_deps.history->removeByFilePath(QDir::cleanPath(url.toLocalFile()));
    m_deps.collaborators->deleteSession(url);
    removeItem(id);
    if (isTemp)
        return;
    FileManager* fileManager = m_deps.fileManager;
    // Null for a screenshot, which makes the queued call skip the metadata step.
    RecordingMetadataStoring* metadata = found->isVideo() ? m_deps.recordingMetadata : nullptr;
    // The manager is the context object, so Qt drops this call if the manager is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [fileManager, metadata, url] {
            if (!fileManager)
                return;
            const auto trashed = fileManager->moveToTrash(url.toLocalFile());
            if (!trashed) {
                logErrorMessage(DiagnosticLogCategory::fileAccess,
                                QStringLiteral("Quick access delete failed"),
                                LogContext{{QStringLiteral("fileName"), url.fileName()},
                                           {QStringLiteral("error"), trashed.error()}});
                return;
            }
            // The cursor samples and audio tracks go with the movie; a failure leaves the entry
            // to the stale clean-up.
            if (metadata)
                (void)metadata->remove(url);
        },
        Qt::QueuedConnection);
}

// Each field is announced on its own, so a directly connected listener sees the new link before
// the new key, and both before the stale flag is cleared.
void QuickAccessManager::setCloudURL(const QUuid& id, const QUrl& url, const QString& key) {
    const qsizetype i = indexOf(id);
    if (i < 0) {
        logWarning(DiagnosticLogCategory::cloud, QStringLiteral("Quick access cloud URL update missed item"),
                   idContext(id));
        return;
    }
    m_items[i].cloudURL = url;
    itemsDidChange();
    m_items[i].cloudKey = key;
    itemsDidChange();
    m_items[i].isCloudStale = false;
    itemsDidChange();
    logInfo(DiagnosticLogCategory::cloud, QStringLiteral("Quick access cloud URL attached"),
            LogContext{{QStringLiteral("itemId"), id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("fileName"), m_items.at(i).url.fileName()}});
}

void QuickAccessManager::markCloudStale(const QUuid& id) {
    const qsizetype i = indexOf(id);
    if (i < 0) {
        logWarning(DiagnosticLogCategory::cloud, QStringLiteral("Quick access cloud stale mark missed item"),
                   idContext(id));
        return;
    }
    // Only a card with a link can become stale. The flag stays set until setCloudURL attaches a
    // link again.
    if (!m_items.at(i).cloudURL)
        return;
    m_items[i].isCloudStale = true;
    itemsDidChange();
    logDebug(DiagnosticLogCategory::cloud, QStringLiteral("Quick access cloud state marked stale"),
             LogContext{{QStringLiteral("itemId"), id.toString(QUuid::WithoutBraces).toUpper()},
                        {QStringLiteral("fileName"), m_items.at(i).url.fileName()}});
}

// Takes the item itself, so there is no lookup and no missing-card case here.
void QuickAccessManager::openAnnotation(const QuickAccessItem& item) {
    m_deps.collaborators->openAnnotation(item);
}

void QuickAccessManager::openVideoEditor(const QuickAccessItem& item) {
    m_deps.collaborators->openVideoEditor(item);
}

void QuickAccessManager::copyText(const QString& text) {
    if (m_deps.clipboard)
        m_deps.clipboard->copyText(text);
}

// Without a capture manager no url counts as temporary, the same answer deleteItem and removeItem
// work out for themselves.
bool QuickAccessManager::isTempFile(const QUrl& url) const {
    return m_deps.tempCaptureManager && m_deps.tempCaptureManager->isTempFile(url);
}
