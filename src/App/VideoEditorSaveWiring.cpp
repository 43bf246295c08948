/*
 * Carries out what the video editor's save flow asks of the rest of the application by passing the
 * calls on to process-wide objects. The adapter keeps no state between calls and looks those
 * objects up each time, so a single static instance can serve all editors. The cloud calls are
 * coroutines that also translate: a result becomes the editor's own Upload, an error becomes its
 * display text.
 */
#include "VideoEditorWiring.h"

#include "Features/VideoEditor/Managers/VideoEditorSaveServices.h"

#include "Features/Capture/CaptureServices.h"
#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Platform/FileManager/FileManager.h"
#include "Services/Capture/PostCaptureActionHandler.h"
#include "Services/Capture/Recording/RecordingMetadataStore.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Cloud/CloudManager.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Services/History/CaptureHistoryStore.h"
#include "Shared/Services/SoundManager.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

class ProcessSaveServices : public VideoEditorExportingSaveServices {
public:
    bool isTempFile(const QUrl& url) override {
        return CaptureServices::tempCaptureManager().isTempFile(url);
    }
    std::optional<QUrl> ensureExportDirectory(const QString& promptMessage) override {
        return SandboxFileAccessManager::shared().ensureExportDirectoryForOperation(promptMessage);
    }
    void deleteRecordingMetadata(const QUrl& url) override {
        // Its errors are the store's to log; the save is done.
        [[maybe_unused]] const auto deleted = RecordingMetadataStore::deleteMetadata(url);
    }
    void updateHistoryFilePath(const QString& from, const QString& to) override {
        CaptureHistoryStore::shared().updateFilePath(from, to);
    }
    void copyEditedRecordingIfEnabled(const QUrl& url) override {
        // Whatever this editor saves counts as a recording, so the type is fixed here.
        CaptureServices::postCaptureActionHandler().copyEditedCaptureToClipboardIfEnabled(
            CaptureType::recording, url);
    }

    // The id comes by value: a coroutine keeps its parameters in its frame, but a reference could
    // dangle once it is suspended. The task sits in a local for the same span, until the await is
    // over.
    QCoro::Task<void> refreshItemThumbnail(QUuid id) override {
        auto refreshing = QuickAccessManager::shared().refreshItemThumbnail(id);
        co_await refreshing;
    }
    void dismissCard(const QUuid& id) override { QuickAccessManager::shared().dismissCard(id); }
    void setCloudURL(const QUuid& id, const QUrl& url, const QString& key) override {
        QuickAccessManager::shared().setCloudURL(id, url, key);
    }
    void markCloudStale(const QUuid& id) override { QuickAccessManager::shared().markCloudStale(id); }
    bool isCloudStale(const QUuid& id) override {
        const auto item = QuickAccessManager::shared().item(id);
        // An id with no item behind it answers false, the same as an item whose upload is current.
        return item && item->isCloudStale;
    }

    bool isCloudConfigured() override { return CloudManager::shared().isConfigured(); }
    bool canUploadToCloud() override { return CloudManager::shared().canUpload(); }
    void watchCloudReadiness(QObject* context, std::function<void()> changed) override {
        CloudManager::shared().watchUploadReadiness(context, std::move(changed));
    }
    bool isCloudUploadActionEnabled() override {
        return QuickAccessActionConfigurationStore::shared().isEnabled(QuickAccessActionKind::uploadToCloud);
    }
    // File, key and stop token are held by value in the coroutine frame, so they outlast the
    // suspension whatever the caller does with its own. The existing key is handed on as it came,
    // empty or not.
    QCoro::Task<std::expected<Upload, QString>> upload(QUrl file, std::optional<QString> existingKey,
                                                       std::stop_token stop) override {
        auto uploading = CloudManager::shared().upload(file, existingKey, stop);
        const auto result = co_await uploading;
        // Only the localized text crosses to the editor, which therefore needs to know nothing of
        // the cloud manager's error type.
        if (!result)
            co_return std::unexpected(result.error().localizedDescription());
        // The key travels with the public address because both are needed afterwards:
        // setCloudURL() takes the pair, and deleteByKey() finds the upload by its key alone.
        co_return Upload{result->publicURL, result->key};
    }
    QCoro::Task<std::expected<void, QString>> deleteByKey(QString key) override {
        auto deleting = CloudManager::shared().deleteByKey(key);
        const auto result = co_await deleting;
        if (!result)
            co_return std::unexpected(result.error().localizedDescription());
        // Success has no value to carry, so an expected without an error is returned explicitly.
        co_return std::expected<void, QString>{};
    }

    void copyTextToClipboard(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
    // The file manager is given a plain path; toLocalFile() yields an empty one for an address
    // that is not a local file.
    void revealItem(const QUrl& url) override { FileManager::shared().revealItem(url.toLocalFile()); }
    void playSound(const QString& name) override { SoundManager::shared().play(name); }
};

} // namespace

VideoEditorSaveServices& VideoEditorWiring::saveServices() {
    // Built at the first call and kept until the process ends its statics, so the reference may be
    // held by editors that come and go.
    static ProcessSaveServices instance;
    return instance;
}
