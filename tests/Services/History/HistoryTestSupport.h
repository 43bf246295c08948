/*
 * Gives history tests a real database in a temporary home, a store on top of it and a way to write
 * rows past the store. The store, insertRow and rowCount all reach the database through
 * DatabaseManager::prepare, so they work on the same table. The manager's cached state is cleared
 * when a fixture is built and again when it goes, so that a pool opened for one home is not used
 * for the next.
 */
#pragma once

#include "Platform/Foundation/UserDefaults.h"
#include "Services/History/CaptureHistoryStore.h"
#include "Services/History/DatabaseManager.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

// True when an entry's message starts with `prefix` (logError appends the error's description).
inline bool logged(const RecordingLogger& logger, const QString& prefix) {
    for (const auto& e : logger.entries())
        if (e.message.startsWith(prefix))
            return true;
    return false;
}

// A temporary home with the real database of DatabaseManager and a store on it.
class HistoryFixture {
public:
    HistoryFixture() : defaults(home.filePath(QStringLiteral("defaults.json"))) {
        DatabaseManager::clearCachedState();
        QDir().mkpath(thumbnails());
    }
    ~HistoryFixture() { DatabaseManager::clearCachedState(); }

    QString thumbnails() const { return home.filePath(QStringLiteral("thumbs")); }

    // The callbacks capture this fixture and the store gets a pointer to its defaults, so the
    // fixture must outlive the store.
    std::unique_ptr<CaptureHistoryStore>
    makeStore(ObservationScheduling scheduling = ObservationScheduling::immediate) {
        CaptureHistoryStore::Dependencies deps;
        deps.userDefaults = &defaults;
        deps.prepareDatabase =
            [this]() -> std::expected<std::shared_ptr<DatabasePool>, DatabaseInitializationError> {
            // Counts failed attempts too. databaseDown is read at each call, so a test can take
            // the database down or bring it back after the store is built.
            ++prepareCalls;
            if (databaseDown)
                return std::unexpected(DatabaseInitializationError::openOrMigrationFailed(
                    QStringLiteral("x.db"),
                    DatabaseError{DatabaseError::Kind::sqlite, 14, QStringLiteral("down"), {}}));
            auto manager = DatabaseManager::prepare();
            if (!manager)
                return std::unexpected(manager.error());
            return (*manager)->dbPool();
        };
        deps.deleteThumbnail = [this](const QUuid& id) { deletedThumbnails.push_back(id); };
        deps.thumbnailsDirectory = thumbnails();
        deps.scheduling = scheduling;
        return std::make_unique<CaptureHistoryStore>(std::move(deps));
    }

    // Ignores databaseDown, so rows can be written and counted while the store is refused its
    // database.
    std::shared_ptr<DatabasePool> pool() { return (*DatabaseManager::prepare())->dbPool(); }

    // A row written straight into the table, with a chosen capture time.
    CaptureHistoryRecord insertRow(const QString& path, const QDateTime& at,
                                   CaptureHistoryType type = CaptureHistoryType::screenshot,
                                   std::optional<QString> thumbnail = std::nullopt) {
        CaptureHistoryRecord r;
        r.id = QUuid::createUuid();
        r.filePath = path;
        r.fileName = QFileInfo(path).fileName();
        r.captureType = type;
        r.fileSize = 10;
        r.capturedAt = at;
        r.thumbnailPath = thumbnail;
        EXPECT_TRUE(pool()->writeTransaction([&](DatabaseConnection& db) {
            return db.execute(
                QStringLiteral("INSERT INTO captureHistoryRecord VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                r.databaseValues());
        }));
        return r;
    }

    // -1 marks a failed read; no COUNT gives it, so a failure cannot pass for an empty table.
    qint64 rowCount() {
        return pool()
            ->read<qint64>([](DatabaseConnection& db) {
                return db.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM captureHistoryRecord"));
            })
            .value_or(-1);
    }

    // Must stay ahead of defaults: members are built in declared order and defaults takes its path
    // from home.
    TempHome home;
    UserDefaults defaults;
    RecordingLogger logger;
    int prepareCalls = 0;
    bool databaseDown = false;
    std::vector<QUuid> deletedThumbnails;
};
