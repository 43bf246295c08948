#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>

// The texts of the string tables as the build reads them, so that a test follows the translators'
// wording.

// key -> text of one table file ("key<TAB>text", the catalogue's escapes), or of the catalogue's
// English column.
inline QHash<QString, QString> readTable(const QString& path, bool catalogue) {
    QHash<QString, QString> table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList cells = line.split(u'\t');
        if (catalogue ? cells.size() != 7 : cells.size() != 2)
            continue;
        QString text = catalogue ? cells[5] : cells[1];
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"))
            .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        table.insert(catalogue ? cells[3] : cells[0], text);
    }
    return table;
}

// The text the application shows for `key` in `language`: the shipped table, else the test
// build's fixture for a language that does not ship yet. Read from the same files as the build,
// so the test follows the translators' wording.
inline QString expectedText(const QString& language, const QString& key) {
    const QDir source(qEnvironmentVariable("ZR_SOURCE_DIR"));
    for (const QString& file : {QStringLiteral("resources/localization/translations/%1.tsv").arg(language),
                                QStringLiteral("tests/fixtures/l10n/%1.tsv").arg(language)}) {
        const auto table = readTable(source.filePath(file), false);
        if (!table.isEmpty())
            return table.value(key);
    }
    return {};
}

inline QString englishText(const QString& key) {
    const QDir source(qEnvironmentVariable("ZR_SOURCE_DIR"));
    return readTable(source.filePath(QStringLiteral("resources/localization/catalogue.tsv")), true)
        .value(key);
}

// Accessible names drop a mnemonic's ampersand.
inline QString withoutMnemonic(QString text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out.append(text[i]);
    }
    return out;
}

// The text of `key` in `language` ("en": the catalogue's English), without its mnemonic.
inline QString shownText(const QString& language, const QString& key) {
    return withoutMnemonic(language == u"en" ? englishText(key) : expectedText(language, key));
}
