/*
 * Keeps each language's texts in hash tables and answers lookups by language, table and key.
 * Adding a language either files its texts at once or stores a source function, which text() runs
 * on the first lookup in that language. The string() overloads choose the language, derive the
 * table from the key and go through text(), with the caller's default as the last resort. main()
 * registers the compiled languages as sources, so building it converts no entries.
 */
#include "LocalizationBundle.h"

#include "Shared/Localization/L10n.h"
#include "Shared/Localization/L10nCatalogueData.h"

LocalizationBundle::LocalizationBundle(QString processLanguage)
    : m_processLanguage(std::move(processLanguage)) {}

LocalizationBundle::Language& LocalizationBundle::language(const QString& name) {
    // operator[] inserts a null pointer for an unknown name, which marks the language as new. A
    // name added again reuses its tables and keeps its place in the order.
    auto& language = m_languages[name];
    if (!language) {
        m_order.append(name);
        language = std::make_shared<Language>();
    }
    return *language;
}

void LocalizationBundle::insert(Language& language, const QList<std::pair<QString, QString>>& texts) {
    // A key that comes twice keeps the later text, since QHash::insert replaces the value.
    for (const auto& [key, value] : texts)
        if (auto table = L10n::tableName(key))
            language.tables[*table].insert(key, value);
}

void LocalizationBundle::addLanguage(const QString& name, const QList<std::pair<QString, QString>>& texts) {
    insert(language(name), texts);
}

void LocalizationBundle::addLanguage(const QString& name, Source source) {
    language(name).source = std::move(source);
}

std::optional<QString> LocalizationBundle::text(const QString& language, const QString& table,
                                                const QString& key) const {
    auto languageIt = m_languages.constFind(language);
    if (languageIt == m_languages.constEnd())
        return std::nullopt;
    Language& found = **languageIt;
    // The tables are filled through the pointer although the method is const. Threads that ask at
    // the same time wait here until the filling is done, so none sees half a table.
    std::call_once(found.read, [&found] {
        if (found.source)
            insert(found, found.source());
    });
    auto tableIt = found.tables.constFind(table);
    if (tableIt == found.tables.constEnd())
        return std::nullopt;
    auto textIt = tableIt->constFind(key);
    if (textIt == tableIt->constEnd())
        return std::nullopt;
    return *textIt;
}

QString LocalizationBundle::string(const QString& key, const QString& defaultValue) const {
    return string(key, defaultValue, QString());
}

QString LocalizationBundle::string(const QString& key, const QString& defaultValue,
                                   const QString& localeIdentifier) const {
    // The fallback concerns the language alone: a known language that lacks the key yields the
    // default, not the process language's text.
    const QString& language =
        !localeIdentifier.isEmpty() && hasLanguage(localeIdentifier) ? localeIdentifier : m_processLanguage;
    auto table = L10n::tableName(key);
    if (!table)
        return defaultValue;
    return text(language, *table, key).value_or(defaultValue);
}

namespace {

QList<std::pair<QString, QString>> entries(const L10n::detail::CatalogueEntry* begin, int count) {
    QList<std::pair<QString, QString>> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i)
        result.append(
            {L10n::detail::compiledString(begin[i].key()), L10n::detail::compiledString(begin[i].text())});
    return result;
}

} // namespace

const LocalizationBundle& LocalizationBundle::main() {
    static const LocalizationBundle bundle = [] {
        LocalizationBundle b(L10n::processLanguage());
        b.addLanguage(QStringLiteral("en"),
                      Source([] { return entries(L10n::detail::catalogue, L10n::detail::catalogueCount); }));
        for (int i = 0; i < L10n::detail::translationCount; ++i) {
            const auto& t = L10n::detail::translations[i];
            // The capture by reference outlives the loop because `t` names an element of the
            // static array, not a local copy.
            b.addLanguage(t.language().toString(), Source([&t] { return entries(t.entries(), t.count); }));
        }
        return b;
    }();
    return bundle;
}
