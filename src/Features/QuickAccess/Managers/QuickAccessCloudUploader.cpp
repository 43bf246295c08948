/*
 * Forwards the cards' cloud requests to the manager and turns its results into the types the cards
 * know. Each call fetches the manager anew through m_manager, and an error crosses over as its
 * localized text only.
 */
#include "QuickAccessCloudUploader.h"

#include "Services/Cloud/CloudManager.h"

QuickAccessCloudUploader::QuickAccessCloudUploader(std::function<CloudManager&()> manager)
    : m_manager(std::move(manager)) {}

bool QuickAccessCloudUploader::canUpload() const {
    return m_manager().canUpload();
}

void QuickAccessCloudUploader::watchReadiness(QObject* context, std::function<void()> changed) {
    m_manager().watchUploadReadiness(context, std::move(changed));
}

// The URL is taken by value, so it lives in the coroutine frame while the upload is suspended.
QCoro::Task<std::expected<QuickAccessCloudUploadResult, QString>>
QuickAccessCloudUploader::upload(QUrl fileURL) {
    // A card never passes an existing key: every upload from a card makes a new object.
    auto uploading = m_manager().upload(fileURL, std::nullopt);
    const CloudResult<CloudUploadResult> result = co_await uploading;
    if (!result)
        co_return std::unexpected(result.error().localizedDescription());
    co_return QuickAccessCloudUploadResult{result->publicURL, result->key};
}

QCoro::Task<std::expected<void, QString>> QuickAccessCloudUploader::deleteByKey(QString key) {
    auto deleting = m_manager().deleteByKey(key);
    const CloudResult<void> result = co_await deleting;
    if (!result)
        co_return std::unexpected(result.error().localizedDescription());
    // A void result still has to be returned explicitly: the empty expected means success.
    co_return std::expected<void, QString>{};
}
