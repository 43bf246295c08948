// Every symbol name the source hands to the symbol table has a row there: a name without one
// draws the placeholder ring instead of its icon.
#include "Platform/Symbols/SymbolImage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

struct Use {
    QString name;
    QString where;
};

// Dotted lower-case literals that are no symbol: text keys, settings keys, log and TOML keys,
// file names, D-Bus and reverse-domain names.
bool isOtherName(const QString& name, const QSet<QString>& textKeys) {
    static const QRegularExpression file(
        QStringLiteral("\\.(png|jpe?g|webp|json|toml|db|ico|txt|bin|desktop)$"));
    static const QStringList prefixes{"com.",           "org.",         "capture.",     "diagnostics.",
                                      "history.",       "recording.",   "screenshot.",  "updates.",
                                      "microphone.",    "public.",      "cloud.bucket", "cloud.configured",
                                      "cloud.endpoint", "cloud.region", "zelk.",        "v1."};
    if (textKeys.contains(name) || file.match(name).hasMatch())
        return true;
    return std::ranges::any_of(prefixes, [&](const QString& p) { return name.startsWith(p); });
}

QSet<QString> catalogueKeys(const QDir& sources) {
    QFile file(sources.filePath(QStringLiteral("resources/localization/catalogue.tsv")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QSet<QString> keys;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QStringList cells = line.split(u'\t');
        if (cells.size() == 7)
            keys.insert(cells[3]);
    }
    return keys;
}

// The symbol names of the source: every dotted literal ("square.stack") that is not another kind
// of name, and the one-word literals ("camera") on a line that names a symbol or an icon, or in a
// function whose name does.
QList<Use> symbolNamesInSource(const QDir& sources) {
    static const QRegularExpression literal(QStringLiteral("\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)*)\""));
    static const QRegularExpression symbolWords(QStringLiteral("symbol|icon|SettingRow|StatusBadge"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression function(QStringLiteral("^[A-Za-z].*\\b(\\w+)\\(.*\\{\\s*$"));
    const QSet<QString> textKeys = catalogueKeys(sources);
    QList<Use> uses;
    QDirIterator it(sources.filePath(QStringLiteral("src")), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String("Platform/Symbols/SymbolImage.cpp")))
            continue; // the table itself
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        bool inSymbolFunction = false;
        int number = 0;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            ++number;
            if (line.trimmed().startsWith(QLatin1String("//")) || line.contains(QLatin1String("#include")))
                continue;
            if (const auto m = function.match(line); m.hasMatch())
                inSymbolFunction = symbolWords.match(m.captured(1)).hasMatch();
            else if (line.startsWith(u'}'))
                inSymbolFunction = false;
            const bool symbolLine = inSymbolFunction || symbolWords.match(line).hasMatch();
            for (auto m = literal.globalMatch(line); m.hasNext();) {
                const QString name = m.next().captured(1);
                const bool dotted = name.contains(u'.');
                if ((dotted && !isOtherName(name, textKeys)) || (!dotted && symbolLine))
                    uses.append({name, sources.relativeFilePath(path) + QStringLiteral(":%1").arg(number)});
            }
        }
    }
    return uses;
}

} // namespace

TEST(SymbolNamesInUse, EveryNameTheSourceUsesHasARowInTheTable) {
    const QDir sources(qEnvironmentVariable("ZR_SOURCE_DIR"));
    ASSERT_TRUE(sources.exists(QStringLiteral("src/Platform/Symbols/SymbolImage.cpp")));
    const QList<Use> uses = symbolNamesInSource(sources);
    // The scan finds the panes' names, dotted and single-word alike.
    QSet<QString> found;
    for (const Use& use : uses)
        found.insert(use.name);
    for (const char* name : {"camera", "icloud", "square.stack", "key.fill", "gearshape", "lock.shield"})
        EXPECT_TRUE(found.contains(QString::fromLatin1(name))) << name;
    // One-word literals on symbol lines that are words of the code, file types, sections or roles.
    static const QSet<QString> notSymbols{"symbol",  "icon",   "name",          "drawn",   "theme",   "tint",
                                          "hicolor", "breeze", "capture",       "general", "default", "error",
                                          "path",    "image",  "png",           "gif",     "mp4",     "mov",
                                          "m4v",     "webm",   "zurivedizoduvu"};
    QStringList missing;
    for (const Use& use : uses)
        if (!notSymbols.contains(use.name) && !SymbolImage::isKnown(use.name))
            missing << use.name + QStringLiteral(" (") + use.where + u')';
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}
