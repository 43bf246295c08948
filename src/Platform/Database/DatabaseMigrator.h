#pragma once

#include "DatabasePool.h"

#include <QStringList>
#include <expected>
#include <functional>
#include <vector>

// Applies registered migrations in order, each exactly once per database. Applied identifiers are
// kept in the bookkeeping table; a migration and its bookkeeping row commit in one transaction, so an
// interrupted migration leaves no trace and runs again next time.
class DatabaseMigrator {
public:
    using Migration = std::function<std::expected<void, DatabaseError>(DatabaseConnection&)>;

    static inline const QString bookkeepingTable = QStringLiteral("migrations");

    void registerMigration(const QString& identifier, Migration migration);
    QStringList identifiers() const;

    std::expected<void, DatabaseError> migrate(DatabasePool& pool) const;
    std::expected<QStringList, DatabaseError> appliedIdentifiers(DatabasePool& pool) const;

private:
    std::vector<std::pair<QString, Migration>> m_migrations;
};
