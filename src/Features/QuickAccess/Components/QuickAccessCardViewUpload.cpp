/*
 * Runs one cloud upload for the card as a coroutine and shows its state on the upload veil. The
 * work is bound to a copy of the item, because the card and its host may each disappear while the
 * upload is awaited; both are therefore held by guarded pointers and checked after a suspension.
 * Either outcome resumes the countdown that was paused at the start, provided the host still
 * exists. Success stores and copies the link before the veil is taken down, while failure leaves
 * its reason showing for a time.
 */
#include "QuickAccessCardView.h"

// The card's cloud upload: its button, the progress veil's states and the copied link.

#include "Features/QuickAccess/Models/QuickAccessAnimations.h"
#include "Features/QuickAccess/Models/QuickAccessCardHost.h"
#include "Features/QuickAccess/Models/QuickAccessLayout.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessActionShortcutStore.h"
#include "Features/QuickAccess/Services/QuickAccessSound.h"
#include "Features/QuickAccess/Services/QuickAccessSwipeActionStore.h"
#include "Features/QuickAccess/Services/QuickAccessTrackpadSwipeModeStore.h"
#include "QuickAccessCardShadowView.h"
#include "QuickAccessDragMonitorView.h"
#include "QuickAccessIconButton.h"
#include "QuickAccessImageBlur.h"
#include "QuickAccessProgressView.h"
#include "QuickAccessTextButton.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Models/QuickAccessCloudUploading.h"
#include "Shared/Models/SpringMotion.h"

#include <QContextMenuEvent>
#include <QCoroTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>

namespace {

// Adds the file name alone to the log entry, not the full path or URL.
LogContext fileContext(const QUrl& url, LogContext extra = {}) {
    extra.insert(QStringLiteral("fileName"), url.fileName());
    return extra;
}
// Waits on the event loop without holding the caller's stack.
QCoro::Task<void> sleepFor(int ms) {
    // The timer is a local of the coroutine, so it lives in the coroutine's frame until the wait
    // is over.
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the veil's least time is a promise.
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(ms);
    auto timeout = qCoro(timer).waitForTimeout();
    co_await timeout;
}

} // namespace

bool QuickAccessCardView::alreadyUploadedToCloud() const {
    // A stale link does not count as uploaded, so such an item can be uploaded again.
    return m_item.cloudURL.has_value() && !m_item.isCloudStale;
}

bool QuickAccessCardView::shouldShowCloudButton() const {
    const auto* cloud = environment().cloud;
    return cloud && cloud->canUpload();
}

QCoro::Task<void> QuickAccessCardView::uploadToCloud() {
    // The flag is set below before the first suspension, so a second call during an upload ends
    // here.
    if (m_isCloudUploading || alreadyUploadedToCloud()) {
        logDebug(DiagnosticLogCategory::cloud, QStringLiteral("Quick access cloud upload skipped"),
                 fileContext(m_item.url,
                             {{QStringLiteral("isUploading"), LogText::flag(m_isCloudUploading)},
                              {QStringLiteral("alreadyUploaded"), LogText::flag(alreadyUploadedToCloud())}}));
        co_return;
    }
    QuickAccessCloudUploading* cloud = environment().cloud;
    QPointer<QuickAccessCardHost> host = m_host;
    // Checked before any state changes, so leaving here has nothing to undo.
    if (!host)
        co_return;
    QPointer<QuickAccessCardView> self(this);
    const QuickAccessItem item = m_item;
    // Taken before the upload, since setCloudURL() later stores the new key for this item.
    const std::optional<QString> oldKey = item.cloudKey;
    m_isCloudUploading = true;
    // Stops the display time of an earlier failure, which could otherwise run out in the middle of
    // this upload.
    m_uploadFailureShown->stop();
    m_showUploadFailure = false;
    m_cloudUploadProgress = 0;
    refreshVeils();
    refreshOverlay();
    host->pauseCountdownForActivity(item.id);
    QElapsedTimer started;
    started.start();
    logInfo(DiagnosticLogCategory::cloud, QStringLiteral("Quick access cloud upload started"),
            fileContext(item.url, {{QStringLiteral("hasOldCloudKey"), LogText::flag(oldKey.has_value())}}));
    // The ring does not follow the bytes: it rises to 80 % and waits there.
    m_cloudUploadProgress = 0.8;
    refreshVeils();

    // Starts out as an error, so without a cloud service the code falls through to the failure
    // path below without suspending.
    std::expected<QuickAccessCloudUploadResult, QString> result =
        std::unexpected(QStringLiteral("Cloud storage is not configured"));
    if (cloud) {
        auto uploading = cloud->upload(item.url);
        // The card may be gone when this resumes: from here on members are touched only behind a
        // check of self, and the rest uses the local copies.
        result = co_await uploading;
    }
    if (!result) {
        logErrorMessage(
            DiagnosticLogCategory::cloud,
            QStringLiteral("Quick access cloud upload failed: %1").arg(redactUrlQueries(result.error())),
            fileContext(item.url));
        if (self) {
            m_isCloudUploading = false;
            m_cloudUploadProgress = 0;
            // The failure shows on the card for a moment, with its reason, then the card is as it was.
            m_showUploadFailure = true;
            m_uploadVeil->setFailureReason(redactUrlQueries(result.error()));
            refreshVeils();
            refreshOverlay();
            Q_EMIT uploadFinished(false);
            // Starts the time for which the failure stays on the card.
            m_uploadFailureShown->start();
        }
        if (host)
            host->resumeCountdownForActivity(item.id);
        co_return;
    }
    // Reached only after the new upload succeeded, so a failed attempt leaves the old object in
    // place. The lambda captures nothing and takes the key by value: parameters are kept in the
    // coroutine's frame, while captures would go with the temporary lambda at its first
    // suspension.
    if (oldKey && cloud) {
        // The old object goes in the background; the new link does not wait for it.
        [](QuickAccessCloudUploading* uploads, QString key) -> QCoro::Task<void> {
            auto deleting = uploads->deleteByKey(key);
            const auto deleted = co_await deleting;
            if (!deleted)
                logErrorMessage(DiagnosticLogCategory::cloud,
                                QStringLiteral("Quick access old cloud object cleanup failed: %1")
                                    .arg(redactUrlQueries(deleted.error())));
        }(cloud, *oldKey);
    }
    // The link is stored and copied even if the card itself has gone.
    if (host) {
        host->setCloudURL(item.id, result->publicURL, result->key);
        host->copyText(result->publicURL.toString(QUrl::FullyEncoded));
    }
    if (self) {
        m_cloudUploadProgress = 1;
        refreshVeils();
    }
    const qint64 elapsed = started.elapsed();
    // Keeps the full ring visible for a quick upload. After 250 ms it waits another 350; after 900
    // ms it does not wait.
    if (elapsed < 600) {
        auto waiting = sleepFor(int(600 - elapsed));
        co_await waiting;
    }
    // Checked again, because the wait above was another chance for the card to go.
    if (self) {
        m_isCloudUploading = false;
        refreshVeils();
        refreshOverlay();
        playSound(int(QuickAccessSound::copy));
        Q_EMIT uploadFinished(true);
    }
    logInfo(DiagnosticLogCategory::cloud, QStringLiteral("Quick access cloud upload completed"),
            fileContext(item.url));
    if (host)
        host->resumeCountdownForActivity(item.id);
}

// ---- Context menu ---------------------------------------------------------------------------
