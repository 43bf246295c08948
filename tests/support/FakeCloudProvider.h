/*
 * Plays a cloud provider whose answers come from a backend held by shared pointer. Each operation
 * first appends itself to the backend's calls, then returns the error or result set there, so a
 * test that keeps the backend can read the record after the provider is gone. Only an upload with
 * a positive delay waits on a timer; the other operations have nothing to wait for.
 */
#pragma once

#include "Services/Cloud/CloudProvider.h"

#include <QCoroTimer>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <memory>

// A provider that answers from a script and records what it was asked. Shared state outlives the
// provider objects the manager makes and drops for each operation.
struct FakeCloudBackend {
    struct Call {
        QString operation; // "upload", "delete", "validate", "setExpiration"
        QString key;       // the existing key of an upload, the key of a deletion
        QString contentType;
        CloudExpireTime expireTime = CloudExpireTime::day7;
        int days = 0;
    };
    std::vector<Call> calls;
    // Counts the keys made up here, not the upload calls: one that fails or reuses an existing key
    // leaves it unchanged.
    int uploads = 0;
    // Keys whose deletion fails.
    QSet<QString> failingDeletes;
    std::optional<CloudError> uploadError;
    std::optional<CloudError> validateError;
    std::chrono::milliseconds uploadDelay{0};
    std::vector<double> progressSteps{0.5, 1.0};
};

class FakeCloudProvider final : public CloudProvider {
public:
    FakeCloudProvider(CloudProviderType type, std::shared_ptr<FakeCloudBackend> backend)
        : m_type(type), m_backend(std::move(backend)) {}

    CloudProviderType providerType() const override { return m_type; }

    QCoro::Task<CloudResult<CloudUploadResult>>
    upload(QUrl fileURL, QString contentType, CloudExpireTime expireTime, std::optional<QString> existingKey,
           CloudProgressHandler progress, std::stop_token) override {
        // This copy lives in the coroutine, so the backend survives the wait below even if the
        // provider object is destroyed meanwhile.
        auto backend = m_backend;
        backend->calls.push_back(
            {QStringLiteral("upload"), existingKey.value_or(QString()), contentType, expireTime, 0});
        if (backend->uploadDelay.count() > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(backend->uploadDelay);
            co_await timer;
        }
        // Progress runs before the error check, so an upload that is set to fail still reports its
        // steps first.
        for (double step : backend->progressSteps)
            if (progress)
                progress(step);
        if (backend->uploadError)
            co_return std::unexpected(*backend->uploadError);
        // Two new uploads get key-1 and key-2, while an existing key comes back as it was given.
        const QString key = existingKey ? *existingKey : QStringLiteral("key-%1").arg(++backend->uploads);
        co_return CloudUploadResult{QUrl(QStringLiteral("https://cdn.example/") + key), key,
                                    QFileInfo(fileURL.toLocalFile()).size(), QDateTime::currentDateTimeUtc()};
    }
    QCoro::Task<CloudResult<void>> deleteObject(QString key) override {
        // Recorded before the outcome is known, so failed deletions appear in calls too.
        m_backend->calls.push_back({QStringLiteral("delete"), key, {}, {}, 0});
        if (m_backend->failingDeletes.contains(key))
            co_return std::unexpected(
                CloudError::uploadFailed(500, QStringLiteral("delete of %1 failed").arg(key)));
        co_return CloudResult<void>{};
    }
    QCoro::Task<CloudResult<void>> setExpiration(int days) override {
        m_backend->calls.push_back({QStringLiteral("setExpiration"), {}, {}, {}, days});
        co_return CloudResult<void>{};
    }
    QCoro::Task<CloudResult<void>> removeExpiration() override {
        m_backend->calls.push_back({QStringLiteral("removeExpiration"), {}, {}, {}, 0});
        co_return CloudResult<void>{};
    }
    QCoro::Task<CloudResult<void>> validate() override {
        m_backend->calls.push_back({QStringLiteral("validate"), {}, {}, {}, 0});
        if (m_backend->validateError)
            co_return std::unexpected(*m_backend->validateError);
        co_return CloudResult<void>{};
    }

private:
    CloudProviderType m_type;
    std::shared_ptr<FakeCloudBackend> m_backend;
};
