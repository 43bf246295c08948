#pragma once

#include "Features/VideoEditor/Services/GIFResizer.h"
#include "Features/VideoEditor/Services/VideoEditorExporter.h"

#include <QCoroTask>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <expected>
#include <optional>
#include <stop_token>

class VideoEditorSaveSheets;
class VideoEditorState;

// What the save flows of an editor window reach outside the document: the exporter and the GIF
// resizer, the export folder and the temporary captures, the history, the quick-access stack,
// the clipboard, the file manager, sounds and the cloud. The application's instance forwards to
// the process-wide services; tests put doubles in place of the parts they look at.
class VideoEditorSaveServices {
public:
    virtual ~VideoEditorSaveServices() = default;

    virtual VideoEditorSaveSheets& sheets() = 0;

    // Writing the edited movie (a hidden partial file renamed into place on success).
    virtual QCoro::Task<std::expected<void, VideoEditorExporter::ExportError>>
    exportTrimmed(const VideoEditorState& state, QUrl outputURL,
                  VideoEditorExporter::ProgressCallback progress, std::stop_token stop) = 0;
    virtual QCoro::Task<std::expected<void, VideoEditorExporter::ExportError>>
    replaceOriginal(const VideoEditorState& state, VideoEditorExporter::ProgressCallback progress,
                    std::stop_token stop) = 0;
    // On a worker; progress on the main thread. Renames over the output only once it is whole.
    virtual QCoro::Task<std::expected<void, GIFResizeError>>
    resizeGIF(QUrl source, QSizeF targetSize, QUrl output, GIFResizer::ProgressCallback progress) = 0;

    // Temporary captures and the export folder (asking once where it is unknown).
    virtual bool isTempFile(const QUrl& url) = 0;
    virtual std::optional<QUrl> ensureExportDirectory(const QString& promptMessage) = 0;
    virtual void deleteRecordingMetadata(const QUrl& url) = 0;
    virtual void updateHistoryFilePath(const QString& from, const QString& to) = 0;
    // The after-capture setting's copy of an edited recording.
    virtual void copyEditedRecordingIfEnabled(const QUrl& url) = 0;

    // The quick-access stack.
    virtual QCoro::Task<void> refreshItemThumbnail(QUuid id) = 0;
    virtual void dismissCard(const QUuid& id) = 0;
    virtual void setCloudURL(const QUuid& id, const QUrl& url, const QString& key) = 0;
    virtual void markCloudStale(const QUuid& id) = 0;
    virtual bool isCloudStale(const QUuid& id) = 0;

    // The cloud: configured, offered by the card actions, uploads and deletions. Errors arrive as
    // their localized descriptions.
    struct Upload {
        QUrl publicURL;
        QString key;
    };
    virtual bool isCloudConfigured() = 0;
    // Configured, and an upload can reach the storage (the offer after a save and the bar's cloud
    // button ask this).
    virtual bool canUploadToCloud() = 0;
    // Calls `changed` while `context` lives whenever the answer of canUploadToCloud may have
    // changed, and asks the storage again where that needs a probe.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): the storages that answer keep it.
    virtual void watchCloudReadiness(QObject* context, std::function<void()> changed) {
        (void)context;
        (void)changed;
    }
    virtual bool isCloudUploadActionEnabled() = 0;
    virtual QCoro::Task<std::expected<Upload, QString>> upload(QUrl file, std::optional<QString> existingKey,
                                                               std::stop_token stop) = 0;
    virtual QCoro::Task<std::expected<void, QString>> deleteByKey(QString key) = 0;

    // Clears the clipboard and puts the text on it alone.
    virtual void copyTextToClipboard(const QString& text) = 0;
    virtual void revealItem(const QUrl& url) = 0;
    virtual void playSound(const QString& name) = 0;
};

// The real sheets, exporter and resizer; what lies outside the editor is left to the subclass.
class VideoEditorExportingSaveServices : public VideoEditorSaveServices {
public:
    VideoEditorSaveSheets& sheets() override;
    QCoro::Task<std::expected<void, VideoEditorExporter::ExportError>>
    exportTrimmed(const VideoEditorState& state, QUrl outputURL,
                  VideoEditorExporter::ProgressCallback progress, std::stop_token stop) override;
    QCoro::Task<std::expected<void, VideoEditorExporter::ExportError>>
    replaceOriginal(const VideoEditorState& state, VideoEditorExporter::ProgressCallback progress,
                    std::stop_token stop) override;
    QCoro::Task<std::expected<void, GIFResizeError>>
    resizeGIF(QUrl source, QSizeF targetSize, QUrl output, GIFResizer::ProgressCallback progress) override;
};
