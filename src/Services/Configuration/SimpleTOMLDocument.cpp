#include "SimpleTOMLDocument.h"

namespace {

void store(SimpleTOMLValue::Table& table, SimpleTOMLValue value, const QStringList& path, qsizetype index) {
    const QString& key = path[index];
    if (index + 1 == path.size()) {
        table.insert(key, std::move(value));
        return;
    }
    auto entry = table.find(key);
    if (entry == table.end() || entry->kind() != SimpleTOMLValue::Kind::table)
        entry = table.insert(key, SimpleTOMLValue::table({}));
    store(*entry->asTable(), std::move(value), path, index + 1);
}

} // namespace

std::optional<SimpleTOMLValue> SimpleTOMLDocument::value(const QStringList& path) const {
    if (path.isEmpty())
        return SimpleTOMLValue::table(root);
    const SimpleTOMLValue::Table* table = &root;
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

std::expected<void, SimpleTOMLError> SimpleTOMLDocument::set(SimpleTOMLValue value, const QStringList& path) {
    if (path.isEmpty())
        return std::unexpected(SimpleTOMLError::invalidKey(QStringLiteral("Empty TOML key")));
    store(root, std::move(value), path, 0);
    return {};
}

std::expected<void, SimpleTOMLError> SimpleTOMLDocument::ensureTable(const QStringList& path) {
    // Check the whole path first, so that a failure leaves no half-made tables behind.
    const SimpleTOMLValue::Table* existing = &root;
    for (qsizetype i = 0; i < path.size() && existing; ++i) {
        const auto entry = existing->constFind(path[i]);
        if (entry == existing->constEnd()) {
            existing = nullptr;
        } else if (!entry->asTable()) {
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
        table = entry->asTable();
    }
    return {};
}
