// Every symbol name the source hands to the symbol table has a row there: a name without one
// draws the placeholder ring instead of its icon.
#include "Platform/Symbols/SymbolImage.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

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

QString lineOf(const QString& text, qsizetype offset) {
    return QString::number(text.left(offset).count(u'\n') + 1);
}

// The text between the bracket at `open` and its partner, split at the commas outside brackets and
// quotes; empty when it does not close.
QStringList bracketedArguments(const QString& text, qsizetype open, qsizetype* close = nullptr) {
    QStringList arguments;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            current += c;
            if (c == u'\\' && i + 1 < text.size())
                current += text[++i];
            else if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"')
            quoted = true;
        else if (c == u'(' || c == u'{' || c == u'[')
            ++depth;
        else if ((c == u')' || c == u'}' || c == u']') && depth > 0)
            --depth;
        else if (c == u')') {
            arguments << current.trimmed();
            if (close)
                *close = i;
            return arguments;
        } else if (c == u',' && depth == 0) {
            arguments << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    return {};
}

// A name, and for a lambda its capture, before an opening bracket: a declaration or a call.
const QRegularExpression& callable() {
    static const QRegularExpression re(
        QStringLiteral("\\b([A-Za-z_]\\w*)\\s*(?:=\\s*\\[[^\\]]*\\]\\s*)?\\("));
    return re;
}

// The source's files without their comment lines (kept as empty lines, so that lines count true).
QList<std::pair<QString, QString>> sourceTexts(const QDir& sources) {
    QList<std::pair<QString, QString>> texts;
    QDirIterator it(sources.filePath(QStringLiteral("src")), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String("Platform/Symbols/SymbolImage.cpp")))
            continue; // the table itself
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (QString& line : lines)
            if (line.trimmed().startsWith(QLatin1String("//")) || line.contains(QLatin1String("#include")))
                line.clear();
        texts.append({sources.relativeFilePath(path), lines.join(u'\n')});
    }
    return texts;
}

// Every argument that a function, constructor or lambda of the source takes as a symbol name (a
// string parameter named for a symbol or an icon), when a call passes it as a literal: the row
// builders of the panes take one-word names that no other rule finds.
QList<Use> symbolArguments(const QList<std::pair<QString, QString>>& texts) {
    static const QRegularExpression parameter(
        QStringLiteral("^(?:const\\s+)?(?:QString|QStringView)\\s*&?\\s*(?:icon|iconName|symbol|symbolName|"
                       "systemImage|systemIconName)\\s*(?:=.*)?$"));
    static const QRegularExpression literal(
        QStringLiteral("^(?:QStringLiteral\\(|QLatin1String\\(|QString::fromLatin1\\(|u)?\"([a-z][a-z0-9]*(?:"
                       "\\.[a-z0-9]+)*)\"\\)?$"));
    QHash<QString, QSet<int>> positions;
    for (const auto& [where, text] : texts)
        for (auto m = callable().globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            const QStringList parameters = bracketedArguments(text, match.capturedEnd() - 1);
            for (int i = 0; i < parameters.size(); ++i)
                if (parameter.match(parameters[i]).hasMatch())
                    positions[match.captured(1)].insert(i);
        }
    QList<Use> uses;
    for (const auto& [where, text] : texts)
        for (auto m = callable().globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            const auto found = positions.constFind(match.captured(1));
            if (found == positions.cend())
                continue;
            const QStringList arguments = bracketedArguments(text, match.capturedEnd() - 1);
            for (const int i : *found)
                if (i < arguments.size())
                    if (const auto name = literal.match(arguments[i]); name.hasMatch())
                        uses.append({name.captured(1), where + u':' + lineOf(text, match.capturedStart())});
        }
    return uses;
}

// The symbol names of the source: every dotted literal ("square.stack") that is not another kind
// of name, the one-word literals ("camera") on a line that names a symbol or an icon, or in a
// function whose name does, and every literal passed where a symbol name is taken.
QList<Use> symbolNamesInSource(const QDir& sources, const QSet<QString>& textKeys) {
    static const QRegularExpression literal(QStringLiteral("\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)*)\""));
    static const QRegularExpression symbolWords(QStringLiteral("symbol|icon|SettingRow|StatusBadge"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression function(QStringLiteral("^[A-Za-z].*\\b(\\w+)\\(.*\\{\\s*$"));
    const QList<std::pair<QString, QString>> texts = sourceTexts(sources);
    QList<Use> uses = symbolArguments(texts);
    for (const auto& [where, text] : texts) {
        bool inSymbolFunction = false;
        int number = 0;
        for (const QString& line : text.split(u'\n')) {
            ++number;
            if (const auto m = function.match(line); m.hasMatch())
                inSymbolFunction = symbolWords.match(m.captured(1)).hasMatch();
            else if (line.startsWith(u'}'))
                inSymbolFunction = false;
            const bool symbolLine = inSymbolFunction || symbolWords.match(line).hasMatch();
            for (auto m = literal.globalMatch(line); m.hasNext();) {
                const QString name = m.next().captured(1);
                const bool dotted = name.contains(u'.');
                if ((dotted && !isOtherName(name, textKeys)) || (!dotted && symbolLine))
                    uses.append({name, where + QStringLiteral(":%1").arg(number)});
            }
        }
    }
    return uses;
}

// One-word literals on symbol lines that are words of the code, file types, sections or roles.
const QSet<QString> notSymbols{"symbol", "icon",    "name",    "drawn",   "theme", "tint", "hicolor",
                               "breeze", "capture", "general", "default", "error", "path", "image",
                               "png",    "gif",     "mp4",     "mov",     "m4v",   "webm", "zurivedizoduvu"};

QStringList unknownNames(const QList<Use>& uses) {
    QStringList missing;
    for (const Use& use : uses)
        if (!notSymbols.contains(use.name) && !SymbolImage::isKnown(use.name))
            missing << use.name + QStringLiteral(" (") + use.where + u')';
    return missing;
}

} // namespace

TEST(SymbolNamesInUse, EveryNameTheSourceUsesHasARowInTheTable) {
    const QDir sources(qEnvironmentVariable("ZR_SOURCE_DIR"));
    ASSERT_TRUE(sources.exists(QStringLiteral("src/Platform/Symbols/SymbolImage.cpp")));
    const QList<Use> uses = symbolNamesInSource(sources, catalogueKeys(sources));
    // The scan finds the panes' names, dotted and single-word alike, those the row builders take
    // among them.
    QSet<QString> found;
    for (const Use& use : uses)
        found.insert(use.name);
    for (const char* name :
         {"camera", "icloud", "square.stack", "key.fill", "gearshape", "lock.shield", "number", "archivebox",
          "eyedropper", "shadow", "snowflake", "lightbulb", "cloud", "key"})
        EXPECT_TRUE(found.contains(QString::fromLatin1(name))) << name;
    const QStringList missing = unknownNames(uses);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

// A name no row has, passed one word at a time to a row builder, to a constructor and to a lambda
// of the pane, over lines: the scan reports each.
TEST(SymbolNamesInUse, AnUnknownNamePassedToARowBuilderIsReported) {
    QTemporaryDir dir;
    writeTestFile(dir.filePath("src/Pane.h"),
                  "class Row {\npublic:\n    Row(const QString& icon, const QString& title);\n};\n"
                  "void toggleRow(QWidget* section, const Setting<bool>& setting, const QString& icon,\n"
                  "               const QString& title);\n");
    writeTestFile(
        dir.filePath("src/Pane.cpp"),
        "void build(QWidget* section) {\n"
        "    toggleRow(section, Settings::freeze,\n              QStringLiteral(\"icicle\"), title());\n"
        "    auto* row = new Row(u\"glacier\", tr(\"x\"));\n"
        "    const auto countRow = [&](int low, const QString& symbol) { return low; };\n"
        "    countRow(std::max(1, 2), QStringLiteral(\"permafrost\"));\n"
        "    countRow(3, QStringLiteral(\"camera\"));\n"
        "    label->setText(QStringLiteral(\"words\"));\n"
        "}\n");
    const QStringList missing = unknownNames(symbolNamesInSource(QDir(dir.path()), {}));
    EXPECT_EQ(missing, (QStringList{"icicle (src/Pane.cpp:2)", "glacier (src/Pane.cpp:4)",
                                    "permafrost (src/Pane.cpp:6)"}));
}

// One row a name: the first of two rows would hide the other's picture.
TEST(SymbolNamesInUse, EveryNameHasOneRow) {
    QStringList twice;
    QSet<QString> seen;
    for (const QString& name : SymbolImage::names())
        if (seen.contains(name))
            twice << name;
        else
            seen.insert(name);
    EXPECT_TRUE(twice.isEmpty()) << twice.join(u", ").toStdString();
}
