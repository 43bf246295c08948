#pragma once

#include "Shared/Models/QuickAccessCloudUploading.h"

#include <functional>

class CloudManager;

// The cards' road to the cloud upload manager. The manager is reached only when a card asks,
// so that building the stack does not open the keyring.
class QuickAccessCloudUploader : public QuickAccessCloudUploading {
public:
    explicit QuickAccessCloudUploader(std::function<CloudManager&()> manager);

    bool canUpload() const override;
    void watchReadiness(QObject* context, std::function<void()> changed) override;
    QCoro::Task<std::expected<QuickAccessCloudUploadResult, QString>> upload(QUrl fileURL) override;
    QCoro::Task<std::expected<void, QString>> deleteByKey(QString key) override;

private:
    std::function<CloudManager&()> m_manager;
};
