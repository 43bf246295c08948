#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// The string tables of the application: per language, one table per table name, each mapping
// keys to texts. The main bundle holds the tables compiled from resources/localization; tests
// build their own. Immutable once built, so it is read from any thread; a language added with a
// source reads it when it is first asked for, once, so that the process keeps only the languages
// it shows.
class LocalizationBundle {
public:
    explicit LocalizationBundle(QString processLanguage);

    // Adds a language's texts; each key joins the table its prefix routes it to. A key that no
    // prefix routes is dropped: the default table holds no entries.
    void addLanguage(const QString& language, const QList<std::pair<QString, QString>>& texts);
    using Source = std::function<QList<std::pair<QString, QString>>()>;
    void addLanguage(const QString& language, Source source);

    // The languages in the order they were added.
    QStringList languages() const { return m_order; }
    bool hasLanguage(const QString& language) const { return m_languages.contains(language); }
    QString processLanguage() const { return m_processLanguage; }

    std::optional<QString> text(const QString& language, const QString& table, const QString& key) const;

    // The text of `key` in the process language, else `defaultValue`.
    QString string(const QString& key, const QString& defaultValue) const;
    // The text in `localeIdentifier` when the bundle has that language; an empty or unknown
    // identifier reads the process language. `defaultValue` when the table lacks the key.
    QString string(const QString& key, const QString& defaultValue, const QString& localeIdentifier) const;

    // The compiled tables, in L10n::processLanguage().
    static const LocalizationBundle& main();

private:
    using Table = QHash<QString, QString>;
    struct Language {
        QHash<QString, Table> tables;
        Source source;
        std::once_flag read;
    };
    Language& language(const QString& name);
    static void insert(Language& language, const QList<std::pair<QString, QString>>& texts);

    QString m_processLanguage;
    QStringList m_order;
    QHash<QString, std::shared_ptr<Language>> m_languages;
};
