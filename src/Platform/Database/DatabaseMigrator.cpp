/*
 * Runs the registered steps in order and records the finished ones in a table of the same
 * database. A first transaction creates that table; each step then gets a writer transaction of
 * its own, which looks the step up before running it. The first failure ends the run: steps before
 * it stay committed and later ones are not tried.
 */
#include "DatabaseMigrator.h"

#include <QSet>

void DatabaseMigrator::registerMigration(const QString& identifier, Migration migration) {
    // Two migrations under one identifier would share a row, and the second would be skipped as
    // done.
    Q_ASSERT(!identifiers().contains(identifier));
    m_migrations.emplace_back(identifier, std::move(migration));
}

QStringList DatabaseMigrator::identifiers() const {
    QStringList ids;
    for (const auto& m : m_migrations)
        ids << m.first;
    return ids;
}

namespace {

std::expected<QStringList, DatabaseError> readApplied(DatabaseConnection& db) {
    auto exists = db.fetchInteger(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
        {DatabaseMigrator::bookkeepingTable});
    if (!exists)
        return std::unexpected(exists.error());
    // Selecting from a missing table would be an error; a database that was never migrated simply
    // has nothing applied.
    if (*exists == 0)
        return QStringList();
    auto rows =
        db.fetchAll(QStringLiteral("SELECT identifier FROM \"%1\"").arg(DatabaseMigrator::bookkeepingTable));
    if (!rows)
        return std::unexpected(rows.error());
    QStringList ids;
    for (const auto& row : *rows) {
        auto id = row.text(QStringLiteral("identifier"));
        if (!id)
            return std::unexpected(id.error());
        ids << *id;
    }
    return ids;
}

} // namespace

std::expected<QStringList, DatabaseError> DatabaseMigrator::appliedIdentifiers(DatabasePool& pool) const {
    return pool.read<QStringList>(readApplied);
}

std::expected<void, DatabaseError> DatabaseMigrator::migrate(DatabasePool& pool) const {
    auto created = pool.writeTransaction([](DatabaseConnection& db) {
        return db.execute(
            QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (\"identifier\" TEXT NOT NULL PRIMARY KEY)")
                .arg(bookkeepingTable));
    });
    if (!created)
        return created;
    for (const auto& [identifier, migration] : m_migrations) {
        auto applied =
            pool.writeTransaction([&](DatabaseConnection& db) -> std::expected<void, DatabaseError> {
                // Read inside the write transaction, so nobody else can apply the step between
                // this check and the insert.
                auto done = readApplied(db);
                if (!done)
                    return std::unexpected(done.error());
                if (done->contains(identifier))
                    return {};
                if (auto r = migration(db); !r)
                    return r;
                // This result decides the transaction: if the row cannot be inserted, the
                // migration's own changes are rolled back too.
                return db.execute(
                    QStringLiteral("INSERT INTO \"%1\" (\"identifier\") VALUES (?)").arg(bookkeepingTable),
                    {identifier});
            });
        if (!applied)
            return applied;
    }
    return {};
}
