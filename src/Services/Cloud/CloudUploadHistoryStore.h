#pragma once

#include "CloudUploadRecord.h"
#include "Platform/Database/DatabasePool.h"
#include "Services/History/DatabaseInitializationError.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>

// Every upload record, newest first, kept current by observing the table. Used on the main
// thread; every operation is synchronous and logs its failure; clearing also returns it, since the
// history window shows it.
class CloudUploadHistoryStore : public QObject {
    Q_OBJECT
public:
    using PoolProvider =
        std::function<std::expected<std::shared_ptr<DatabasePool>, DatabaseInitializationError>()>;

    explicit CloudUploadHistoryStore(PoolProvider prepareDatabase, QObject* parent = nullptr);
    ~CloudUploadHistoryStore() override;
    static CloudUploadHistoryStore& shared();

    const QList<CloudUploadRecord>& records() const { return m_records; }

    void add(const CloudUploadRecord& record);
    void remove(const QUuid& id);
    void remove(const QList<QUuid>& ids);
    void removeByKey(const QString& key);
    std::expected<void, DatabaseError> removeAll();
    void startObservation();

Q_SIGNALS:
    void recordsChanged();

private:
    std::shared_ptr<DatabasePool> resolveDatabasePool(const QString& operation);
    std::expected<void, DatabaseError>
    write(const QString& operation, const QString& failureMessage,
          const std::function<std::expected<void, DatabaseError>(DatabaseConnection&)>& body);

    PoolProvider m_prepareDatabase;
    QList<CloudUploadRecord> m_records;
    std::shared_ptr<DatabasePool> m_dbPool;
    std::optional<DatabaseObservation> m_cancellable;
};
