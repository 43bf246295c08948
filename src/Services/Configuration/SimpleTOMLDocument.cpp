/*
 * Reads and changes the nested tables under root, going down one map per path component. Each step
 * takes the pointer asTable() gives into the parent's entry, so a write at the end of the walk
 * lands in root itself. The two mutating methods differ when a plain value blocks the way: set
 * replaces it, ensureTable refuses.
 */
#include "SimpleTOMLDocument.h"

std::optional<SimpleTOMLValue> SimpleTOMLDocument::value(const QStringList& path) const {
    if (path.isEmpty())
        return SimpleTOMLValue::table(root);
    const SimpleTOMLValue::Table* table = &root;
    // Stops one short of the end: for a.b.c, a and b must be tables, while c may hold any kind.
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        const auto entry = table->constFind(path[i]);
        if (entry == table->constEnd() || !entry->asTable())
            return std::nullopt;
        table = entry->asTable();
    }
    const auto entry = table->constFind(path.last());
    if (entry == table->constEnd())
        return std::nullopt;
    return *entry;
}

std::expected<void, SimpleTOMLError> SimpleTOMLDocument::set(const SimpleTOMLValue& value,
                                                             const QStringList& path) {
    if (path.isEmpty())
        return std::unexpected(SimpleTOMLError::invalidKey(QStringLiteral("Empty TOML key")));
    // A loop, not a recursion: the depth of a path is the caller's to bound.
    SimpleTOMLValue::Table* table = &root;
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        auto entry = table->find(path[i]);
        // insert() overwrites an existing key, so a plain value goes here, while an existing table
        // keeps its other entries.
        if (entry == table->end() || entry->kind() != SimpleTOMLValue::Kind::table)
            entry = table->insert(path[i], SimpleTOMLValue::table({}));
        table = entry->asTable();
    }
    table->insert(path.last(), value);
    return {};
}

std::expected<void, SimpleTOMLError> SimpleTOMLDocument::ensureTable(const QStringList& path) {
    // Check the whole path first, so that a failure leaves no half-made tables behind.
    const SimpleTOMLValue::Table* existing = &root;
    for (qsizetype i = 0; i < path.size() && existing; ++i) {
        const auto entry = existing->constFind(path[i]);
        if (entry == existing->constEnd()) {
            // Ends the check: nothing can conflict below a key that does not exist yet.
            existing = nullptr;
        } else if (!entry->asTable()) {
            // The error names the path from the blocking component on: a plain value at b in a.b.c
            // reports "b.c".
            return std::unexpected(SimpleTOMLError::invalidKey(path.mid(i).join(QLatin1Char('.'))));
        } else {
            existing = entry->asTable();
        }
    }
    SimpleTOMLValue::Table* table = &root;
    for (const QString& key : path) {
        auto entry = table->find(key);
        if (entry == table->end())
            entry = table->insert(key, SimpleTOMLValue::table({}));
        // Never null here, since the first pass has ruled out plain values on the path.
        table = entry->asTable();
    }
    return {};
}
