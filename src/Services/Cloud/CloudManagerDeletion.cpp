// Deletions of CloudManager: one object by key, one record, or every record of a list.

#include "CloudLog.h"
#include "CloudManager.h"
#include "CloudUploadHistoryStore.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

namespace {

// Category passed with the diagnostic entries written here, so the three deletions can be filtered
// together.
constexpr auto deletionCategory = DiagnosticLogCategory::cloud;

// Built on the first call and kept for the life of the process; C++ runs this initialisation once
// even when callers race.
const CloudLog& deletionLog() {
    static const CloudLog instance(QStringLiteral("CloudManager"));
    return instance;
}

} // namespace

// Deletes an object of which just the key is known. The key is looked up in the upload history to
// learn which kind of provider holds it, and the history row goes after the provider reports
// success. A failure leaves the row in place, so the key can still be found for another attempt.
QCoro::Task<CloudResult<void>> CloudManager::deleteByKey(QString key) {
    // One branch of the conditional is a temporary, so the whole expression yields a list object
    // and the reference extends its life. The iterator below therefore stays valid, also when
    // there is no history and the list is empty.
    const auto& records = m_deps.history ? m_deps.history->records() : QList<CloudUploadRecord>{};
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const CloudUploadRecord& r) { return r.key == key; });
    // A matching record decides by its own provider type, which may differ from the present
    // storage mode after a switch. With no match, the present mode is the best remaining guide.
    const bool hosted = found != records.end() ? found->providerType == CloudProviderType::zelkCloud
                                               : m_storageMode == CloudStorageMode::zelkCloud;
    auto provider = deletionProvider(hosted);
    if (!provider) {
        logWarning(deletionCategory,
                   QStringLiteral("Cloud delete-by-key requested while provider is not configured"));
        co_return std::unexpected(CloudError::notConfigured());
    }
    // The provider and the task are both locals of the coroutine, so they stay alive while it is
    // suspended at the co_await.
    auto deletion = provider->deleteObject(key);
    auto result = co_await deletion;
    if (!result) {
        DiagnosticLogger::shared().logError(deletionCategory, cloudDiagnostic(result.error()),
                                            QStringLiteral("Cloud delete-by-key failed"));
        co_return result;
    }
    if (m_deps.history)
        m_deps.history->removeByKey(key);
    deletionLog().info(QStringLiteral("Deleted old cloud object: %1").arg(key));
    logInfo(deletionCategory, QStringLiteral("Cloud delete-by-key completed"));
    co_return result;
}

// Deletes the object of one known record, then its history row and thumbnail. The record is taken
// by value because the caller's object may be gone by the time the coroutine resumes.
QCoro::Task<CloudResult<void>> CloudManager::deleteFromCloud(CloudUploadRecord record) {
    auto provider = deletionProvider(record.providerType == CloudProviderType::zelkCloud);
    if (!provider) {
        logWarning(deletionCategory,
                   QStringLiteral("Cloud delete requested while provider is not configured"));
        co_return std::unexpected(CloudError::notConfigured());
    }
    const LogContext context{{QStringLiteral("provider"), toRaw(record.providerType)},
                             {QStringLiteral("fileName"), record.fileName}};
    // A copy, so that the content type appears in the start entry but not in the failure and
    // completion entries that reuse the context.
    LogContext started = context;
    started.insert(QStringLiteral("contentType"), record.contentType.value_or(QStringLiteral("unknown")));
    logInfo(deletionCategory, QStringLiteral("Cloud delete started"), started);
    auto deletion = provider->deleteObject(record.key);
    auto result = co_await deletion;
    if (!result) {
        DiagnosticLogger::shared().logError(deletionCategory, cloudDiagnostic(result.error()),
                                            QStringLiteral("Cloud delete failed"), context);
        co_return result;
    }
    // Local traces go after the remote deletion succeeded; removing them first would lose the key
    // of an object that is still stored.
    if (m_deps.history)
        m_deps.history->remove(record.id);
    cleanupThumbnail(record.id);
    deletionLog().info(QStringLiteral("Deleted from cloud: %1").arg(record.key));
    logInfo(deletionCategory, QStringLiteral("Cloud delete completed"), context);
    co_return result;
}

// Deletes the records one after another, going on past failures, and removes the local traces of
// those that succeeded. An error result can therefore still mean that part of the list was
// deleted. An empty list needs no provider and ends in success.
QCoro::Task<CloudResult<void>> CloudManager::deleteAllFromCloud(QList<CloudUploadRecord> records) {
    const bool needsHosted = std::any_of(records.begin(), records.end(), [](const CloudUploadRecord& r) {
        return r.providerType == CloudProviderType::zelkCloud;
    });
    const bool needsCustom = std::any_of(records.begin(), records.end(), [](const CloudUploadRecord& r) {
        return r.providerType != CloudProviderType::zelkCloud;
    });
    // Providers are made once for the whole list and just for the kinds that occur, so a list of
    // hosted records never loads the custom configuration or its credentials.
    std::unique_ptr<CloudProvider> hosted = needsHosted ? deletionProvider(true) : nullptr;
    std::unique_ptr<CloudProvider> custom;
    if (needsCustom)
        if (auto made = createCustomProvider())
            custom = std::move(made->provider);
    logInfo(deletionCategory, QStringLiteral("Bulk cloud delete started"),
            LogContext{{QStringLiteral("recordCount"), QString::number(records.size())}});

    QList<QUuid> removable;
    qsizetype processed = 0;
    int failedCount = 0;
    std::optional<CloudError> lastError;
    for (const CloudUploadRecord& record : records) {
        // Stays null when the provider for this record could not be made; such a record counts as
        // skipped, not as failed.
        CloudProvider* provider =
            record.providerType == CloudProviderType::zelkCloud ? hosted.get() : custom.get();
        if (!provider)
            continue;
        ++processed;
        auto deletion = provider->deleteObject(record.key);
        auto result = co_await deletion;
        if (result) {
            removable.append(record.id);
            continue;
        }
        ++failedCount;
        // Overwritten by each failure, so the caller gets the error of the last one; earlier ones
        // are found in the log.
        lastError = result.error();
        deletionLog().error(
            QStringLiteral("Failed to delete %1: %2").arg(record.key, result.error().localizedDescription()));
        DiagnosticLogger::shared().logError(
            deletionCategory, cloudDiagnostic(result.error()),
            QStringLiteral("Cloud item delete failed during bulk delete"),
            LogContext{{QStringLiteral("provider"), toRaw(record.providerType)},
                       {QStringLiteral("fileName"), record.fileName}});
    }
    // With 5 records, 3 hosted and 2 custom without a configuration, processed is 3 and skipped is
    // 2: the hosted ones are still handled. With just the 2 custom ones, processed is 0 and the
    // method returns before touching the history.
    const qsizetype skipped = records.size() - processed;
    if (skipped > 0) {
        logWarning(deletionCategory,
                   QStringLiteral("Bulk cloud delete skipped records whose provider is not configured"),
                   LogContext{{QStringLiteral("skippedCount"), QString::number(skipped)}});
        if (processed == 0)
            co_return std::unexpected(CloudError::notConfigured());
    }
    // Rows of objects that are still stored stay, so that they can be deleted again.
    for (const QUuid& id : removable)
        cleanupThumbnail(id);
    if (m_deps.history)
        m_deps.history->remove(removable);
    deletionLog().info(QStringLiteral("Bulk delete completed: %1 records").arg(removable.size()));
    // The count here is of attempted deletions, unlike the start entry, which counts the whole
    // list. For 5 records with 2 skipped and 1 failed, it reports 3 attempted and 1 failed, at
    // warning level.
    DiagnosticLogger::shared().log(failedCount == 0 ? DiagnosticLogLevel::info : DiagnosticLogLevel::warning,
                                   deletionCategory, QStringLiteral("Bulk cloud delete completed"),
                                   LogContext{{QStringLiteral("recordCount"), QString::number(processed)},
                                              {QStringLiteral("failedCount"), QString::number(failedCount)}});
    // An error from a provider takes precedence over skipped records, which are reported as
    // notConfigured when no attempt failed.
    if (lastError)
        co_return std::unexpected(*lastError);
    if (skipped > 0)
        co_return std::unexpected(CloudError::notConfigured());
    co_return CloudResult<void>{};
}
