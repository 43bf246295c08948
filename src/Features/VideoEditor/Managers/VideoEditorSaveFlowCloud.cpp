// The cloud roads of an editor window: the upload offered after a movie was saved, and the bottom
// bar's one-click upload of the file as saved. A new object replaces the capture's earlier one,
// which is then deleted by its key; the overwrite question keeps the earlier key instead.

#include "VideoEditorSaveFlow.h"

#include "Features/VideoEditor/Components/Export/VideoEditorBottomBar.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Services/Cloud/CloudObjectCleanup.h"
#include "VideoEditorSaveServices.h"
#include "VideoEditorSaveSheets.h"

#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/Common.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QFileInfo>

namespace {

constexpr int barCreepMs = 400;
constexpr int barFinishMs = 150;
constexpr int barMinimumVisibleMs = 600;
constexpr int barCloseDelayMs = 150;
constexpr float offerProgress = 0.8f;

LogContext cloudFileContext(const QUrl& file) {
    return LogContext{{QStringLiteral("fileName"), QFileInfo(file.toLocalFile()).fileName()}};
}

} // namespace

bool VideoEditorSaveFlow::isCloudStale() const {
    return m_cloudStale;
}

void VideoEditorSaveFlow::deleteEarlierObject(const std::optional<QString>& key, const QString& newKey) {
    if (!key || key->isEmpty() || *key == newKey)
        return;
    [[maybe_unused]] auto task = deleteReplacedCloudObject(
        m_services.deleteByKey(*key), QStringLiteral("Video editor old cloud object cleanup failed"));
}

// ---- The offer after a save ----

void VideoEditorSaveFlow::offerPostExportUpload(const QUrl& file, const std::function<void()>& completion) {
    // Offered only where an upload can work: an offer that can only fail is noise after every save.
    if (!m_services.canUploadToCloud() || !m_services.isCloudUploadActionEnabled() || !window() || !m_state) {
        completion();
        return;
    }
    QWidget* w = window();
    m_services.sheets().ask(
        w,
        {VideoEditorSheet::Style::informational,
         L10n::AnnotateUI::uploadToCloud(),
         QStringLiteral("Would you like to upload the exported video to cloud?"),
         {L10n::AnnotateUI::uploadToCloud(), L10n::Common::cancel()}},
        throughDoor([self = QPointer<VideoEditorSaveFlow>(this), file, completion](int answer) {
            if (!self || answer != 0 || !self->m_state) {
                completion();
                return;
            }
            self->beginTask();
            self->m_uploading = true;
            self->m_state->setExporting(true);
            self->m_state->setExportProgress(offerProgress);
            self->m_state->setExportStatusMessage(QStringLiteral("Uploading to cloud..."));
            [[maybe_unused]] auto task = self->runPostExportUpload(file, completion);
        }));
}

QCoro::Task<void> VideoEditorSaveFlow::runPostExportUpload(QUrl file, std::function<void()> completion) {
    QPointer<VideoEditorSaveFlow> self(this);
    VideoEditorSaveServices& services = m_services;
    const std::optional<QString> earlierKey = m_state->cloudKey();
    auto uploading = services.upload(file, std::nullopt, m_stop.get_token());
    const auto result = co_await uploading;
    if (!self || !m_state) {
        completion();
        co_return;
    }
    if (!result) {
        logErrorMessage(DiagnosticLogCategory::cloud, QStringLiteral("Video editor cloud upload failed"),
                        cloudFileContext(file));
        endFlow();
        if (stopRequested()) {
            completion();
            co_return;
        }
        // The completion may close the window: it waits for the answer.
        showUploadError(result.error(), completion);
        co_return;
    }
    services.copyTextToClipboard(result->publicURL.toString(QUrl::FullyEncoded));
    services.playSound(QStringLiteral("Pop"));
    // The document and the card follow the capture's new object; the earlier one goes.
    m_state->setCloudURL(result->publicURL);
    m_state->setCloudKey(result->key);
    m_cloudStale = false;
    if (const auto id = m_state->quickAccessItemId())
        services.setCloudURL(*id, result->publicURL, result->key);
    deleteEarlierObject(earlierKey, result->key);
    logInfo(DiagnosticLogCategory::cloud, QStringLiteral("Video editor cloud upload completed"),
            cloudFileContext(file));
    endFlow();
    completion();
}

// ---- The bottom bar ----

void VideoEditorSaveFlow::requestCloudUpload() {
    if (!m_state || isBusy())
        return;
    if (m_state->hasUnsavedChanges()) {
        // The upload sends the file as saved: the edits are saved first, and that save offers the upload.
        showSaveConfirmation();
        return;
    }
    const bool stale = isCloudStale();
    const auto state = VideoEditorBottomBar::cloudButtonState(*m_state, stale);
    if (state == VideoEditorBottomBar::CloudButtonState::uploaded)
        return;
    if (state == VideoEditorBottomBar::CloudButtonState::reupload) {
        ask({VideoEditorSheet::Style::warning,
             L10n::AnnotateUI::overwriteCloudFileTitle(),
             L10n::AnnotateUI::overwriteCloudFileMessage(),
             {L10n::Common::overwrite(), L10n::Common::cancel()}},
            [this](int answer) {
                if (answer == 0)
                    handleCloudUpload(true);
            });
        return;
    }
    handleCloudUpload(false);
}

void VideoEditorSaveFlow::handleCloudUpload(bool overwrite) {
    if (!m_state || isBusy())
        return;
    if (!m_services.isCloudConfigured()) {
        ask({VideoEditorSheet::Style::warning,
             L10n::AnnotateUI::cloudNotConfiguredTitle(),
             L10n::AnnotateUI::cloudNotConfiguredMessage(),
             {L10n::Common::ok()}},
            [](int) {});
        return;
    }
    // The saved file: the one the editor writes over, which holds every saved edit.
    const QUrl file = m_state->originalURL();
    const std::optional<QString> key = m_state->cloudKey();
    beginTask();
    m_uploading = true;
    if (m_bar) {
        m_bar->setCloudUploading(true);
        m_bar->setCloudUploadProgress(0, 0);
        m_bar->setCloudUploadProgress(0.8, barCreepMs);
    }
    [[maybe_unused]] auto task =
        runBarUpload(file, overwrite ? key : std::nullopt, overwrite ? std::nullopt : key);
}

QCoro::Task<void> VideoEditorSaveFlow::runBarUpload(QUrl file, std::optional<QString> existingKey,
                                                    std::optional<QString> cleanupKey) {
    QPointer<VideoEditorSaveFlow> self(this);
    // The window closes itself a moment after the upload: its close road goes on until then.
    const EditorDoor::Hold road = EditorDoor::hold(window());
    VideoEditorSaveServices& services = m_services;
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    auto uploading = services.upload(file, existingKey, m_stop.get_token());
    const auto result = co_await uploading;
    if (!self || !m_state)
        co_return;
    if (!result) {
        if (m_bar) {
            m_bar->setCloudUploading(false);
            m_bar->setCloudUploadProgress(0, 0);
        }
        logErrorMessage(DiagnosticLogCategory::cloud, QStringLiteral("Video editor cloud upload failed"),
                        cloudFileContext(file));
        endFlow();
        if (!stopRequested())
            showUploadError(result.error());
        co_return;
    }
    deleteEarlierObject(cleanupKey, result->key);
    m_state->setCloudURL(result->publicURL);
    m_state->setCloudKey(result->key);
    m_cloudStale = false;
    services.copyTextToClipboard(result->publicURL.toString(QUrl::FullyEncoded));
    if (m_bar)
        m_bar->setCloudUploadProgress(1.0, barFinishMs);
    const qint64 shown = QDateTime::currentMSecsSinceEpoch() - started;
    if (shown < barMinimumVisibleMs) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(barMinimumVisibleMs - shown));
        co_await pause;
        if (!self || !m_state)
            co_return;
    }
    if (m_bar)
        m_bar->setCloudUploading(false);
    services.playSound(QStringLiteral("Pop"));
    if (const auto id = m_state->quickAccessItemId())
        services.setCloudURL(*id, result->publicURL, result->key);
    logInfo(DiagnosticLogCategory::cloud, QStringLiteral("Video editor cloud upload completed"),
            cloudFileContext(file));
    endFlow();
    // Only this window closes, and only with nothing unsaved (an edit made while it uploaded stays).
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(barCloseDelayMs));
    co_await pause;
    if (self && m_state && !m_state->hasUnsavedChanges() && !isBusy() && m_window.forceClose)
        m_window.forceClose();
}
