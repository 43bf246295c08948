// Saving a recording that still lives in the temporary-captures folder: into the export folder
// under its own name, a collision answered by overwriting or a save panel; once the saved file is
// there, the temporary file and its metadata go, the history row and the card follow.

#include "VideoEditorSaveFlow.h"

#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Platform/Foundation/FileOperations.h"
#include "VideoEditorSaveServices.h"
#include "VideoEditorSaveSheets.h"

#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/Recording.h"
#include "Shared/Localization/Texts/VideoEditor.h"
#include "Shared/Localization/Texts/VideoExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cmath>

namespace {

QString standardised(const QUrl& url) {
    return QFileInfo(url.toLocalFile()).absoluteFilePath();
}

// A copy of the whole file that shows under `to` complete or not at all: written under a hidden
// name beside it, then renamed over it (`replace`) or moved where nothing is yet.
std::expected<void, FileOperationError> copyIntoPlace(const QString& from, const QString& to, bool replace) {
    const QFileInfo target(to);
    const QString hidden = target.dir().filePath(
        QStringLiteral(".%1.%2.copying").arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    if (auto copied = FileOperations::copyWithoutReplacing(from, hidden); !copied)
        return copied;
    auto placed =
        replace ? FileOperations::replaceWith(hidden, to) : FileOperations::moveWithoutReplacing(hidden, to);
    if (!placed)
        QFile::remove(hidden);
    return placed;
}

} // namespace

void VideoEditorSaveFlow::saveTempCaptureToDestination() {
    if (!m_state || isBusy())
        return;
    const auto folder = m_services.ensureExportDirectory(L10n::Recording::chooseSaveLocationMessage());
    if (!folder)
        return;
    // The chosen folder may be gone (or never made, as for a fresh ~/Videos): the export needs it.
    // Should this fail, the export reports why.
    QDir().mkpath(folder->toLocalFile());
    const QUrl destination = QUrl::fromLocalFile(
        QDir(folder->toLocalFile()).filePath(QFileInfo(m_state->sourceURL().toLocalFile()).fileName()));
    if (!QFileInfo::exists(destination.toLocalFile())) {
        exportTempCapture(destination, false);
        return;
    }
    const QString name = QFileInfo(destination.toLocalFile()).fileName();
    ask({VideoEditorSheet::Style::warning,
         L10n::VideoEditor::fileAlreadyExistsTitle(),
         L10n::VideoEditor::fileAlreadyExistsMessage(name),
         {L10n::Common::overwrite(), L10n::Common::saveAs(), L10n::Common::cancel()}},
        [this, destination](int answer) {
            if (answer == 0) {
                exportTempCapture(destination, true);
            } else if (answer == 1 && m_state && window()) {
                const bool gif = m_state->isGIF();
                VideoEditorSavePanel panel{
                    gif ? L10n::VideoEditor::saveGIFTitle() : L10n::VideoEditor::saveVideoTitle(),
                    L10n::VideoEditor::chooseWhereToSaveFile(),
                    L10n::VideoEditor::fileNameLabel(),
                    defaultSaveAsFilename(destination),
                    QFileInfo(destination.toLocalFile()).absolutePath(),
                    gif ? QStringList{QStringLiteral("image/gif")} : movieTypes(destination)};
                QPointer<VideoEditorSaveFlow> self(this);
                m_services.sheets().runSavePanel(window(), panel,
                                                 throughDoor([self](std::optional<QUrl> chosen) {
                                                     if (self && chosen)
                                                         self->exportTempCapture(*chosen, true);
                                                 }));
            }
        });
}

QString VideoEditorSaveFlow::defaultSaveAsFilename(const QUrl& colliding) const {
    if (!m_state)
        return QFileInfo(colliding.toLocalFile()).fileName();
    if (m_state->isGIF())
        return QFileInfo(colliding.toLocalFile()).completeBaseName() + QStringLiteral("_copy.gif");
    return VideoEditorExporter::generateCopyFilename(colliding, hasTrimChanges(*m_state));
}

void VideoEditorSaveFlow::exportTempCapture(const QUrl& destination, bool overwriteIfNeeded) {
    if (!m_state || isBusy())
        return;
    startFlow(m_state->isGIF() ? L10n::VideoEditor::preparingSave() : L10n::VideoEditor::preparingExport());
    [[maybe_unused]] auto task = runTempCapture(destination, overwriteIfNeeded);
}

QCoro::Task<void> VideoEditorSaveFlow::runTempCapture(QUrl destination, bool overwrite) {
    QPointer<VideoEditorSaveFlow> self(this);
    // The file exported from, fixed now: the clean-up removes exactly this one.
    const QUrl source = m_state->sourceURL();
    if (standardised(destination) == standardised(source)) {
        failFlow(QStringLiteral("Temp capture save failed"), L10n::VideoExport::exportFailed(), {});
        co_return;
    }
    QString error;
    bool saved = false;
    if (m_state->isGIF()) {
        auto saving = saveTempGIF(destination, overwrite, &error);
        saved = co_await saving;
    } else {
        // An existing file at the destination is replaced only by the finished export (the
        // exporter renames its complete partial file over it); a failed export leaves it.
        auto exporting =
            m_services.exportTrimmed(*m_state, destination, exportProgress(), m_stop.get_token());
        const auto result = co_await exporting;
        saved = result.has_value();
        if (!result)
            error = result.error().localizedDescription();
    }
    if (!self || !m_state)
        co_return;
    // The temporary file is the only copy: nothing of it goes before the saved file is there whole.
    const QFileInfo written(destination.toLocalFile());
    if (saved && (!written.isFile() || written.size() <= 0)) {
        saved = false;
        error = L10n::VideoExport::exportFailed();
    }
    if (!saved) {
        failFlow(QStringLiteral("Temp capture save failed"), error, {});
        co_return;
    }
    finalizeTempSave(destination, source);
}

QCoro::Task<bool> VideoEditorSaveFlow::saveTempGIF(QUrl destination, bool overwrite, QString* error) {
    const QSizeF target = gifTargetSize();
    if (!gifSizeUnchanged()) {
        auto resizing = m_services.resizeGIF(m_state->sourceURL(), target, destination, gifProgress(true));
        const auto resized = co_await resizing;
        if (!resized)
            *error = resized.error().localizedDescription();
        co_return resized.has_value();
    }
    m_state->setExportProgress(0.95f);
    m_state->setExportStatusMessage(QStringLiteral("Finalizing..."));
    const auto copied =
        copyIntoPlace(m_state->sourceURL().toLocalFile(), destination.toLocalFile(), overwrite);
    if (!copied)
        *error = copied.error().message;
    co_return copied.has_value();
}

void VideoEditorSaveFlow::finalizeTempSave(const QUrl& destination, const QUrl& source) {
    m_state->setExporting(false);
    m_state->setCloudURL(std::nullopt);
    m_state->setCloudKey(std::nullopt);
    m_state->markAsSaved();
    m_services.updateHistoryFilePath(source.toLocalFile(), destination.toLocalFile());
    m_services.copyEditedRecordingIfEnabled(destination);
    cleanupTempSourceFile(source);
    if (const auto id = m_state->quickAccessItemId())
        m_services.dismissCard(*id);
    m_services.revealItem(destination);
    endFlow();
    QPointer<VideoEditorSaveFlow> self(this);
    offerPostExportUpload(destination, [self] {
        if (self && self->m_window.forceClose)
            self->m_window.forceClose();
    });
}

void VideoEditorSaveFlow::cleanupTempSourceFile(const QUrl& source) {
    if (!m_services.isTempFile(source))
        return;
    // Failures here are ignored: the save is done.
    QFile::remove(source.toLocalFile());
    m_services.deleteRecordingMetadata(source);
}
