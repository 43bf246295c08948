#include "Shared/Localization/L10n.h"
#include "Shared/Localization/L10nAccessors.h"
#include "Shared/Localization/L10nCatalogueData.h"
#include "Shared/Localization/LocalizationBundle.h"

#include "support/EnglishTexts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

ZR_TESTS_IN_ENGLISH();

namespace {

struct AccessorCase {
    const char16_t* group;
    const char16_t* name;
    const char16_t* key;
    const char16_t* english;
    // A plain pointer: the table's captureless lambdas convert to it, where a std::function would
    // instantiate its machinery once per accessor.
    QString (*call)();
};

const std::vector<AccessorCase>& accessorCases() {
    static const std::vector<AccessorCase> cases{
#include "Shared/Localization/L10nAccessorTable.inc"
    };
    return cases;
}

using Rows = QList<std::pair<QString, QString>>;

QString unescaped(const QString& cell) {
    QString out;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell[i] != u'\\' || i + 1 == cell.size()) {
            out.append(cell[i]);
            continue;
        }
        const QChar next = cell[++i];
        out.append(next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next);
    }
    return out;
}

// The key and text rows of a source file, read here on their own rather than through the generator.
Rows sourceRows(const QString& path, bool catalogue) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    Rows rows;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList cells = line.split(u'\t');
        if (!catalogue)
            rows.append({cells[0], unescaped(cells[1])});
        else if (cells.size() == 7 && cells[0] != u"alias")
            rows.append({cells[3], unescaped(cells[5])});
    }
    return rows;
}

Rows compiledRows(const L10n::detail::CatalogueEntry* entries, int count) {
    Rows rows;
    for (int i = 0; i < count; ++i)
        rows.append({entries[i].key().toString(), entries[i].text().toString()});
    return rows;
}

} // namespace

// Every compiled entry, English and translated, is its source row character for character (the
// sources hold non-ASCII letters, quotes, backslashes, tabs and line breaks).
TEST(L10nCatalogue, CompiledTablesHoldTheSourceTextsExactly) {
    const QDir sources(qEnvironmentVariable("ZR_SOURCE_DIR"));
    ASSERT_TRUE(sources.exists(QStringLiteral("resources/localization/catalogue.tsv")));
    EXPECT_EQ(compiledRows(L10n::detail::catalogue, L10n::detail::catalogueCount),
              sourceRows(sources.filePath(QStringLiteral("resources/localization/catalogue.tsv")), true));
    ASSERT_GE(L10n::detail::translationCount, 9);
    for (int i = 0; i < L10n::detail::translationCount; ++i) {
        const auto& t = L10n::detail::translations[i];
        const QString file = t.language().toString() + QStringLiteral(".tsv");
        QString path = sources.filePath(QStringLiteral("resources/localization/translations/") + file);
        if (!QFile::exists(path))
            path = sources.filePath(QStringLiteral("tests/fixtures/l10n/") + file); // a test-only language
        EXPECT_EQ(compiledRows(t.entries(), t.count), sourceRows(path, false)) << file.toStdString();
    }
    // The routes too are read back whole.
    EXPECT_EQ(L10n::tableName(u"preferences-general.section.title"), QStringLiteral("Settings"));
}

TEST(L10nCatalogue, EveryAccessorGivesItsEnglishText) {
    ASSERT_EQ(accessorCases().size(), 1662u);
    int failures = 0;
    for (const auto& c : accessorCases()) {
        const QString text = c.call();
        if (text != QString::fromUtf16(c.english) && ++failures <= 10)
            ADD_FAILURE() << "L10n::" << QString::fromUtf16(c.group).toStdString()
                          << "::" << QString::fromUtf16(c.name).toStdString() << " gave \""
                          << text.toStdString() << "\", expected \""
                          << QString::fromUtf16(c.english).toStdString() << "\"";
    }
    EXPECT_EQ(failures, 0);
}

// The texts are worded for this system: none names a framework or service of another one.
TEST(L10nCatalogue, NoTextNamesAnotherSystemsFrameworks) {
    const char* names[] = {
        "macOS",  "ScreenCaptureKit", "AppKit", "SwiftUI",         "Core Graphics",      "CoreGraphics",
        "Carbon", "Keychain",         "Finder", "System Settings", "System Preferences", "\u2318"};
    for (const auto& c : accessorCases())
        for (const char* name : names)
            EXPECT_FALSE(QString::fromUtf16(c.english).contains(QString::fromUtf8(name)))
                << QString::fromUtf16(c.key).toStdString() << " names " << name;
}

// No text in any language speaks of another platform's desktop: its menu bar, Dock, Finder,
// settings application, Accessibility permission or Fn key, its modifier and key symbols, or its
// trackpad gestures. Nothing is kept: the Parts' meanings hold in this desktop's words (the tray,
// the touchpad, "Backspace"); keys and accessor names are identifiers and are not read.
TEST(L10nCatalogue, NoTextInAnyLanguageSpeaksOfAnotherDesktop) {
    // The other platform's own names, as it writes them ("the system settings" is any desktop's).
    const QStringList names{"Dock", "Finder", "System Settings", "System Preferences"};
    const QStringList everywhere{"accessibility permission",
                                 "two-finger",
                                 "trackpad",
                                 "\u2318",
                                 "\u2325",
                                 "\u2303",
                                 "\u232B",
                                 "\u238B",
                                 "\u21A9",
                                 "\u21E5",
                                 "\u2196",
                                 "\u2198",
                                 "\u21DE",
                                 "\u21DF",
                                 "\u2326"};
    const QRegularExpression fnKey(QStringLiteral("\\bfn\\b"), QRegularExpression::CaseInsensitiveOption);
    // The menu bar as each language names it.
    const QHash<QString, QStringList> menuBar{{"en", {"menu bar"}},
                                              {"de", {"Menüleiste"}},
                                              {"fr", {"barre de menus"}},
                                              {"es", {"barra de menús"}},
                                              {"ja", {"メニューバー"}},
                                              {"ko", {"메뉴 막대"}},
                                              {"ru", {"панель меню", "панели меню"}},
                                              {"vi", {"thanh menu"}},
                                              {"zh-Hans", {"菜单栏"}},
                                              {"zh-Hant", {"選單列"}}};
    QList<std::pair<QString, Rows>> languages{
        {"en", compiledRows(L10n::detail::catalogue, L10n::detail::catalogueCount)}};
    for (int i = 0; i < L10n::detail::translationCount; ++i) {
        const auto& t = L10n::detail::translations[i];
        if (menuBar.contains(t.language().toString())) // not the test-only language
            languages.append({t.language().toString(), compiledRows(t.entries(), t.count)});
    }
    ASSERT_EQ(languages.size(), 10);
    for (const auto& [language, rows] : languages) {
        const QStringList words = everywhere + menuBar.value(language);
        for (const auto& [key, text] : rows) {
            for (const QString& name : names)
                EXPECT_FALSE(text.contains(name))
                    << language.toStdString() << " " << key.toStdString() << " names " << name.toStdString()
                    << ": " << text.toStdString();
            for (const QString& word : words)
                EXPECT_FALSE(text.contains(word, Qt::CaseInsensitive))
                    << language.toStdString() << " " << key.toStdString() << " says \"" << word.toStdString()
                    << "\": " << text.toStdString();
            EXPECT_FALSE(text.contains(fnKey))
                << language.toStdString() << " " << key.toStdString() << ": " << text.toStdString();
        }
    }
}

TEST(L10nCatalogue, EveryKeyIsInTheEnglishTableItsPrefixSelects) {
    const auto& bundle = LocalizationBundle::main();
    QSet<QString> keys;
    QHash<QString, int> perTable;
    for (const auto& c : accessorCases()) {
        const QString key = QString::fromUtf16(c.key);
        const auto table = L10n::tableName(key);
        ASSERT_TRUE(table) << key.toStdString();
        ASSERT_TRUE(bundle.text(QStringLiteral("en"), *table, key)) << key.toStdString();
        if (!keys.contains(key))
            ++perTable[*table];
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 1652); // the aliases read keys of the general pane
    // Accessor keys per table (the groups other parts of the application declare come later).
    const QHash<QString, int> expected{
        {"Capture", 297}, {"Cloud", 233},     {"Settings", 209},   {"Annotate", 219},   {"VideoEditor", 143},
        {"Common", 126},  {"Shortcuts", 128}, {"Recording", 99},   {"QuickAccess", 70}, {"Onboarding", 77},
        {"Combine", 22},  {"Menubar", 12},    {"Permissions", 10}, {"WhatsNew", 7},
    };
    EXPECT_EQ(perTable, expected);
}

TEST(L10nCatalogue, FixedTextsAreReadOnceAndAliasesShareTheirText) {
    EXPECT_EQ(L10n::PreferencesAdvanced::noLogs(), L10n::PreferencesGeneral::noLogs());
    EXPECT_EQ(L10n::PreferencesAdvanced::diagnosticsSection(),
              L10n::PreferencesGeneral::diagnosticsSection());
    // The same English text under two keys stays two texts.
    EXPECT_EQ(L10n::Actions::captureArea(), L10n::CaptureKind::screenshot());
    EXPECT_EQ(L10n::Actions::captureArea(), QStringLiteral("Rovozizoro"));
    // A fixed text is one shared string for the life of the process.
    EXPECT_TRUE(L10n::Common::cancel().isSharedWith(L10n::Common::cancel()));
}

TEST(L10nCatalogue, TextsKeepTheirCharacters) {
    EXPECT_EQ(L10n::Menu::preferences(), QStringLiteral("Settings…"));
    EXPECT_EQ(L10n::Menu::editVideo(), QStringLiteral("Edit Video…"));
    EXPECT_EQ(L10n::Splash::pressEnter(), QStringLiteral("Press Enter ↵"));
    EXPECT_EQ(
        L10n::VideoEditor::cannotReplaceOriginalMessage(QStringLiteral("Disk full")),
        QStringLiteral("Zelk Rovozizoro doesn't have write access to this file location. Save as a copy "
                       "instead.\n\nDisk full"));
}

TEST(L10nCatalogue, FormatsFillEachArgumentKindInOrder) {
    EXPECT_EQ(L10n::Combine::image(3), QStringLiteral("Image 3"));
    EXPECT_EQ(L10n::Common::withShortcut(QStringLiteral("Copy"), QStringLiteral("Ctrl+C")),
              QStringLiteral("Copy (Ctrl+C)"));
    EXPECT_EQ(L10n::CloudOperation::uploadFailed(403, QStringLiteral("Forbidden")),
              QStringLiteral("Upload failed (HTTP 403): Forbidden"));
    EXPECT_EQ(L10n::PreferencesCapture::opacityDescription(40), QStringLiteral("Ring transparency (40%)"));
    EXPECT_EQ(L10n::VideoEditor::smallerFileSizeHint(-5), QStringLiteral("~-5% smaller file size"));
    EXPECT_EQ(L10n::OCR::linksDetectedTitle(Q_INT64_C(9007199254740993)),
              QStringLiteral("9007199254740993 links detected"));
    // The accessor passes the fixed expected identifier as the first value itself.
    EXPECT_EQ(L10n::AppIdentity::unexpectedBundleIdentifier(QStringLiteral("org.example")),
              QStringLiteral("Expected bundle ID com.zelk.screenshot, found org.example."));
}

// A language writes a number and its unit one way: "50 px" beside "16 pt", or "50px" beside "16pt".
TEST(L10nCatalogue, EachLanguageWritesItsUnitsOneWay) {
    const QRegularExpression unit(QStringLiteral("(?:%d|\\d)( ?)(?:px|pt|пкс|пт)(?!\\w)"));
    QList<std::pair<QString, Rows>> languages{
        {"en", compiledRows(L10n::detail::catalogue, L10n::detail::catalogueCount)}};
    for (int i = 0; i < L10n::detail::translationCount; ++i) {
        const auto& t = L10n::detail::translations[i];
        languages.append({t.language().toString(), compiledRows(t.entries(), t.count)});
    }
    for (const auto& [language, rows] : languages) {
        QHash<bool, QString> seen; // spaced or not: the first key written so
        for (const auto& [key, text] : rows)
            for (auto match = unit.globalMatch(text); match.hasNext();)
                seen.insert(!match.next().captured(1).isEmpty(), key);
        EXPECT_LE(seen.size(), 1) << language.toStdString() << ": " << seen.value(true).toStdString()
                                  << " spaces its unit, " << seen.value(false).toStdString() << " does not";
    }
}

// Spanish speaks to the user as "usted" throughout, as most of its texts do: no "tú" form is left.
TEST(L10nCatalogue, SpanishAddressesTheUserOneWay) {
    const QRegularExpression tu(
        QStringLiteral(
            "(?<![\\wáéíóúñ])(tu|tus|te|ti|puedes|quieres|tienes|haz|pulsa|elige|arrastra|añade|define|detén|"
            "quieras|concede|señala|permite|inténtalo|desplázate|muéstramelo)(?![\\wáéíóúñ])"),
        QRegularExpression::CaseInsensitiveOption);
    const QHash<QString, QString> exceptions{
        // Third person, of the setting itself: "Adds a stability zone".
        {QStringLiteral("video-editor.focus-margin-description"), QStringLiteral("Añade")},
    };
    bool found = false;
    for (int i = 0; i < L10n::detail::translationCount; ++i) {
        const auto& t = L10n::detail::translations[i];
        if (t.language().toString() != u"es")
            continue;
        found = true;
        for (const auto& [key, text] : compiledRows(t.entries(), t.count)) {
            QString checked = text;
            if (const QString allowed = exceptions.value(key); !allowed.isEmpty())
                checked.remove(allowed);
            const auto match = tu.match(checked);
            EXPECT_FALSE(match.hasMatch()) << key.toStdString() << " says \""
                                           << match.captured().toStdString() << "\": " << text.toStdString();
        }
    }
    EXPECT_TRUE(found);
}
