/*
 * Checks the configuration document as a whole: the schema version, the general, updates,
 * diagnostics and menu_bar tables, and the round trip from settings to text and back. Imports run
 * against a Domain, whose defaults hold plain settings while its fake stores record calls and hold
 * what belongs to other services, such as appearance, language and the menu order. Expectations
 * therefore look in either place, depending on where a key ends up. Some tests change state of the
 * whole process, namely the working folder, LC_ALL and HOME, so the order of their steps matters.
 */
#include "ConfigurationTestDomain.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Configuration/ZelkConfigurationExporter.h"
#include "Services/Configuration/ZelkConfigurationImporter.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "TomlTestSupport.h"
#include "support/FakeConfigurationStores.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <functional>
#include <gtest/gtest.h>

namespace {

using Domain = ConfigurationTestDomain;

QStringList messages(const ZelkConfigurationImportResult& result) {
    return issueMessages(result);
}

// Turns positions in FakeConfigurationStores::allKinds() into the kind names, in the order given.
// The index is not checked, so it must lie within that list.
QStringList kinds(std::initializer_list<int> indices) {
    QStringList out;
    for (int i : indices)
        out << FakeConfigurationStores::allKinds()[i];
    return out;
}

} // namespace

TEST(ZelkConfigurationFrameTest, ImportCases) {
    const QString unsupported =
        QStringLiteral("Unsupported schema_version 2. Zelk Rovozizoro currently supports schema_version 1.");
    // One document and its expected outcome. The messages must match in full and in order, and
    // applied counts the keys taken over, not the values that changed: start_at_login = false
    // counts as 1 even when it was already false.
    struct Case {
        const char* name;
        const char* text;
        QStringList issues;
        qint64 applied; // -1: not checked
        // May be left empty where messages and count say enough. The loop tests for that first,
        // because calling an empty std::function throws.
        std::function<void(Domain&)> check;
    };
    // The cases share one rule: a single refused key means that nothing is applied, so a valid
    // play_sounds beside retention_days = 99 leaves the count at 0. Most refusals let the reading
    // go on and collect further messages. A bad appearance or icon_style ends it instead, which is
    // why the wrong values after them in the same text bring no message of their own. Unknown
    // tables and keys are passed over without a message.
    const std::vector<Case> cases = {
        {"empty text",
         "",
         {},
         0,
         [](Domain& d) {
             // A document without keys is still a successful import and ends with the three
             // reloads. The list is compared whole, so it also shows that no other store was
             // called.
             EXPECT_EQ(d.stores.calls, (QStringList{"refreshShortcutRegistration", "reloadCloudState",
                                                    "reloadCustomOCRModels"}));
         }},
        {"schema 2 with valid keys",
         "schema_version = 2\n[general]\nplay_sounds = true\n",
         {unsupported},
         0,
         [](Domain& d) {
             // Asks for the raw object because boolValue could not tell a missing value from a
             // stored false.
             EXPECT_FALSE(d.defaults.object("playSounds").isValid());
             EXPECT_TRUE(d.stores.calls.isEmpty()); // no reloads either
         }},
        {"schema as text", "schema_version = \"1\"\n", {"schema_version must be an integer"}, 0, {}},
        {"schema absent",
         "[general]\nplay_sounds = true\n",
         {},
         1,
         [](Domain& d) { EXPECT_TRUE(d.defaults.boolValue("playSounds")); }},
        {"unknown tables and keys",
         "[other_app]\nx = 1\n[general]\nplay_sounds = true\nmisspelt = 3\n",
         {},
         1,
         {}},
        {"one bad key beside a good one",
         "[general]\nplay_sounds = true\n[diagnostics]\nretention_days = 99\n",
         {"diagnostics.retention_days must be in 1...30"},
         0,
         [](Domain& d) { EXPECT_FALSE(d.defaults.object("playSounds").isValid()); }},
        {"parse error", "[general]\nlanguage = \"en\n", {"*parse*"}, 0, {}},
        {"wrong type",
         "[general]\nplay_sounds = \"true\"\n",
         {"general.play_sounds must be a boolean"},
         0,
         {}},
        {"appearance stops the rest",
         "[general]\nappearance = \"Sepia\"\nplay_sounds = 3\n[diagnostics]\nretention_days = 99\n",
         {"general.appearance must be system, light, or dark"},
         0,
         {}},
        {"appearance any case",
         "[general]\nappearance = \"DARK\"\n",
         {},
         1,
         [](Domain& d) { EXPECT_EQ(d.stores.appearance, AppearanceMode::dark); }},
        {"appearance raw value",
         "[general]\nappearance = \"Light\"\n",
         {},
         1,
         [](Domain& d) { EXPECT_EQ(d.stores.appearance, AppearanceMode::light); }},
        {"language system",
         "[general]\nlanguage = \"system\"\n",
         {},
         1,
         [](Domain& d) { EXPECT_EQ(d.stores.selectedLanguage, QString()); }},
        {"language en-US",
         "[general]\nlanguage = \"en-US\"\n",
         {},
         1,
         [](Domain& d) { EXPECT_EQ(d.stores.selectedLanguage, "en"); }},
        {"language ZH-TW",
         "[general]\nlanguage = \"ZH-TW\"\n",
         {},
         1,
         [](Domain& d) { EXPECT_EQ(d.stores.selectedLanguage, "zh-Hant"); }},
        {"language pt-BR",
         "[general]\nlanguage = \"pt-BR\"\n",
         {"general.language must be system or a supported language identifier"},
         0,
         {}},
        {"language zh alone",
         "[general]\nlanguage = \"zh\"\n",
         {"general.language must be system or a supported language identifier"},
         0,
         {}},
        {"language refused, next keys still read",
         "[general]\nlanguage = \"it-IT\"\nplay_sounds = 1\n",
         {"general.language must be system or a supported language identifier",
          "general.play_sounds must be a boolean"},
         0,
         {}},
        {"retention 0",
         "[diagnostics]\nretention_days = 0\n",
         {"diagnostics.retention_days must be in 1...30"},
         0,
         {}},
        {"retention 31",
         "[diagnostics]\nretention_days = 31\n",
         {"diagnostics.retention_days must be in 1...30"},
         0,
         {}},
        {"retention 1",
         "[diagnostics]\nretention_days = 1\n",
         {},
         1,
         [](Domain& d) {
             // The lower end of 1...30 is itself allowed. The neighbours 0 and 31 are refused
             // above.
             EXPECT_EQ(d.defaults.object("diagnostics.retentionDays"), QVariant(qlonglong(1)));
         }},
        {"retention 30", "[diagnostics]\nretention_days = 30\n", {}, 1, {}},
        {"retention 7.0",
         "[diagnostics]\nretention_days = 7.0\n",
         {},
         1,
         [](Domain& d) {
             // A decimal number is accepted for an integer key when it is whole, and 7.0 arrives
             // as 7.
             EXPECT_EQ(d.defaults.object("diagnostics.retentionDays"), QVariant(qlonglong(7)));
         }},
        {"channel case",
         "[updates]\nchannel = \"Beta\"\n",
         {"updates.channel must be one of: stable, beta"},
         0,
         {}},
        {"updates flags",
         "[updates]\ncheck_automatically = false\ndownload_automatically = true\nchannel = \"beta\"\n",
         {},
         3,
         [](Domain& d) {
             // The two flags are kept by the store and the channel by defaults, yet all three add
             // to the same count.
             EXPECT_FALSE(d.stores.checks);
             EXPECT_TRUE(d.stores.downloads);
             EXPECT_EQ(d.defaults.string("updates.channel"), "beta");
         }},
        {"start at login is set again even when unchanged",
         "[general]\nstart_at_login = false\n",
         {},
         1,
         [](Domain& d) { EXPECT_TRUE(d.stores.calls.contains("setLoginItemEnabled")); }},
        {"show menu bar icon",
         "[general]\nshow_menu_bar_icon = false\n",
         {},
         1,
         [](Domain& d) {
             // Storing the setting is half of the work. The status item also has to be told, or
             // the icon would stay as it was until something else refreshed it.
             EXPECT_FALSE(d.defaults.boolValue("showMenuBarIcon"));
             EXPECT_TRUE(d.stores.calls.contains("syncStatusItemVisibility"));
         }},
        {"export folder under home",
         "[general]\nexport_location = \"~/Pictures/Shots\"\n",
         {},
         1,
         [](Domain& d) {
             // The leading ~ is resolved on import, so the stored path is absolute and belongs to
             // this home.
             EXPECT_EQ(d.defaults.string("exportLocation"), d.home.filePath("Pictures/Shots"));
         }},
        {"export folder absolute",
         "[general]\nexport_location = \"/srv/shots\"\n",
         {},
         1,
         [](Domain& d) { EXPECT_EQ(d.defaults.string("exportLocation"), "/srv/shots"); }},
        {"export folder relative",
         "[general]\nexport_location = \"Shots\"\n",
         {"general.export_location must be an absolute path or start with ~/"},
         0,
         {}},
        {"export folder ~ alone",
         "[general]\nexport_location = \"~\"\n",
         {"general.export_location must be an absolute path or start with ~/"},
         0,
         {}},
        {"icon style case",
         "[menu_bar]\nicon_style = \"Custom\"\nitem_order = 5\n",
         {"menu_bar.icon_style is invalid"},
         0,
         {}},
        {"custom icon without an image",
         "[menu_bar]\nicon_style = \"custom\"\n",
         {},
         1,
         [](Domain& d) { EXPECT_EQ(d.stores.iconStyle, "default"); }},
        {"item order normalised",
         "[menu_bar]\nitem_order = [\"openHistory\", \"captureArea\", \"openHistory\", \"checkForUpdates\", "
         "\"nothing\"]\n",
         {},
         1,
         [](Domain& d) {
             // Five names go in and 17 come out. The second openHistory, the unknown "nothing" and
             // checkForUpdates, which has no place in the order, are dropped, and the kinds not
             // named are added. ASSERT leaves just this lambda, not the test around it.
             ASSERT_EQ(d.stores.order.size(), 17);
             // The named kinds come first as written, openHistory (15) and captureArea (0), and
             // the added ones follow from the lowest index not yet used, here 1.
             EXPECT_EQ(d.stores.order.mid(0, 3), kinds({15, 0, 1}));
         }},
        {"empty hidden items keep the order",
         "[menu_bar]\nhidden_items = []\n",
         {},
         1,
         [](Domain& d) {
             // The seeded combineImages is gone: an empty list clears the hidden items, while a
             // missing key leaves them alone.
             EXPECT_TRUE(d.stores.hidden.isEmpty());
             // The one-entry order seeded by the loop comes back untouched. Had the import
             // normalised it without an item_order key, it would have 17 entries.
             EXPECT_EQ(d.stores.order, QStringList{"openHistory"});
         }},
        {"empty item order resets",
         "[menu_bar]\nitem_order = [\"nothing\"]\n",
         {},
         1,
         [](Domain& d) { EXPECT_EQ(d.stores.order, FakeConfigurationStores::allKinds().mid(0, 17)); }},
        {"neither menu key",
         "[menu_bar]\n",
         {},
         0,
         [](Domain& d) { EXPECT_FALSE(d.stores.calls.contains("applyMenuBarItems")); }},
    };
    for (const Case& c : cases) {
        Domain d;
        // Gives the case with an empty hidden list something to clear.
        d.stores.hidden = {QStringLiteral("combineImages")};
        // The seed is tied to the case by its name, so renaming the case means changing this text
        // as well.
        if (QString::fromUtf8(c.name) == QStringLiteral("empty hidden items keep the order"))
            d.stores.order = {QStringLiteral("openHistory")};
        const ZelkConfigurationImportResult result = d.import(QString::fromUtf8(c.text));
        const QStringList got = messages(result);
        if (c.issues == QStringList{QStringLiteral("*parse*")}) {
            // Stops here on a wrong count, since got[0] below needs an entry.
            ASSERT_EQ(got.size(), 1) << c.name;
            EXPECT_TRUE(got[0].contains(QStringLiteral("line 2"))) << c.name << ": " << got[0].toStdString();
        } else {
            EXPECT_EQ(got, c.issues) << c.name << ": " << got.join(" | ").toStdString();
        }
        // A negative count skips this check.
        if (c.applied >= 0) {
            EXPECT_EQ(result.appliedChangeCount, c.applied) << c.name;
        }
        if (c.check)
            c.check(d);
    }
}

// The same export-folder texts in either settings file: config.toml stores what the settings file
// would use and refuses the rest with the same reason, which the settings file answers with the
// default folder on the Desktop, warned of once; no text sends captures to the working folder. A
// folder that cannot be written is taken in both: the save keeps each capture it cannot write there
// and says why.
TEST(ZelkConfigurationFrameTest, ExportFolderTextsMeanTheSameInBothSettingsFiles) {
    const QString relative = QStringLiteral("must be an absolute path or start with ~/");
    struct Case {
        const char* text;
        QString folder; // relative to the home; empty: refused for `reason`
        QString reason;
    };
    // One Domain serves all the rounds, so each round has to store its own starting value before
    // it imports or reads.
    Domain d;
    // A plain file where a folder is expected. The last two cases point at it and below it, and
    // both texts are still accepted, because the import judges the form of a path and not whether
    // it can be written.
    writeTestFile(d.home.filePath(QStringLiteral("a file")), "not a folder");
    // Accepted paths are tidied as well: "~/Pictures/../Shots/" becomes Shots under the home, with
    // the parent step resolved and the final slash gone. Only "~/" is expanded, so "~" alone and
    // "~user/Shots" count as relative.
    const Case cases[] = {
        {"~/Pictures/Shots", QStringLiteral("Pictures/Shots"), {}},
        {"~/Pictures/../Shots/", QStringLiteral("Shots"), {}},
        {"Shots", {}, relative},
        {"./Shots", {}, relative},
        {"~", {}, relative},
        {"~user/Shots", {}, relative},
        {"", {}, relative},
        {"HOME/a file", QStringLiteral("a file"), {}},
        {"HOME/a file/Shots", QStringLiteral("a file/Shots"), {}},
    };
    // The folder that a refused text in the settings file leads to. It is not created beforehand,
    // which lets the end of each round check that looking it up does not make it.
    const QString fallback = d.home.filePath(QStringLiteral("Desktop/Zelk Rovozizoro"));
    // Started from the home, where a relative folder would land.
    const QString startedIn = QDir::currentPath();
    QDir::setCurrent(d.home.path());
    // The working folder belongs to the process, so later tests would inherit it. The guard holds
    // startedIn by reference and must be declared after it, so that it runs while the string still
    // exists.
    const auto back = qScopeGuard([&] { QDir::setCurrent(startedIn); });
    for (const Case& c : cases) {
        // The temporary home is known only at run time, so HOME in a case text stands for its path
        // and is filled in here.
        const QString text = QString::fromUtf8(c.text).replace(QStringLiteral("HOME"), d.home.path());
        SCOPED_TRACE(text.toStdString());
        const QString stored = QStringLiteral("/before");
        // A recognisable earlier value: a refused import must leave it in place, and an accepted
        // one must replace it.
        d.defaults.set(QStringLiteral("exportLocation"), stored);
        const auto result = d.import(QStringLiteral("[general]\nexport_location = \"%1\"\n").arg(text));
        if (c.folder.isEmpty()) {
            EXPECT_EQ(issueMessages(result), QStringList{"general.export_location " + c.reason});
            EXPECT_EQ(d.defaults.string(QStringLiteral("exportLocation")), stored);
        } else {
            EXPECT_TRUE(issueMessages(result).isEmpty()) << issueMessages(result).join(" | ").toStdString();
            EXPECT_EQ(d.defaults.string(QStringLiteral("exportLocation")), d.home.filePath(c.folder));
        }

        // The same text written into defaults.json by hand: what a capture saves into.
        RecordingLogger logger;
        // Overwrites whatever the import left with the unchanged text, because the second half is
        // about a value that did not pass through the import's checks.
        d.defaults.set(QStringLiteral("exportLocation"), text);
        // The folder chooser answers at once with no choice, so a path the manager returns cannot
        // have come from a prompt.
        SandboxFileAccessManager manager(
            d.defaults, [](const QString&, const QString&, const QUrl&,
                           SandboxFileAccessManager::FolderChosen chosen) { chosen(std::nullopt); });
        const QString refusal = "exportLocation " + c.reason;
        // Has to be tested before c.folder.isEmpty(), which is true for this text too. That branch
        // expects a logged refusal, while this one expects just the default folder.
        if (text.isEmpty()) {
            EXPECT_EQ(manager.exportLocationPath(), fallback); // no folder stored: the default, seeded
        } else if (c.folder.isEmpty()) {
            EXPECT_EQ(manager.exportLocationPath(), fallback);
            EXPECT_EQ(manager.resolvedExportDirectoryURL(), QUrl::fromLocalFile(fallback));
            // The manager has been asked twice by now, for the path and for the URL, and has
            // logged one entry: the warning is not repeated with each lookup.
            EXPECT_EQ(logger.entries(refusal).size(), 1u);
            EXPECT_EQ(d.defaults.string(QStringLiteral("exportLocation")), text); // kept for the user to mend
        } else {
            EXPECT_EQ(manager.exportLocationPath(), d.home.filePath(c.folder));
            // An accepted folder brings no warning, not even the one that runs through a plain
            // file.
            EXPECT_TRUE(logger.entries().empty());
        }
        // Holds for each branch above, so no text can make the save location depend on the working
        // folder.
        EXPECT_TRUE(QDir::isAbsolutePath(manager.exportLocationPath()));
        // Nothing was made for it, where it points or in the working folder.
        EXPECT_FALSE(QFileInfo::exists(d.home.filePath(QStringLiteral("Shots"))));
        EXPECT_FALSE(QFileInfo::exists(fallback));
    }
}

TEST(ZelkConfigurationFrameTest, ExportFrameAndGeneralTables) {
    Domain d;
    d.stores.exportLocation = d.home.filePath(QStringLiteral("Desktop/Zelk Rovozizoro"));
    // Stored in the opposite order to the one expected in hidden_items below, so the export does
    // not simply copy the list.
    d.stores.hidden = {QStringLiteral("captureApplication"), QStringLiteral("captureActiveWindow")};
    // The region is dropped on export: fr-CA is written as "fr".
    d.defaults.set(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("fr-CA")});
    d.defaults.set(QStringLiteral("appearanceMode"), QStringLiteral("Dark"));
    d.defaults.set(QStringLiteral("playSounds"), QStringLiteral("true")); // a text is not a flag
    d.defaults.set(QStringLiteral("diagnostics.retentionDays"), 45);      // written even though refused later
    const QString text = d.exported();
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "schema_version = 1\nzurivedizoduvu_min_version = \"2.3.0\"\n\n[general]\nlanguage = \"fr\"\n")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(u'\n'));
    // Each line is looked for together with its line end, so that "retention_days = 45" would not
    // match a longer number such as 450.
    for (const char* line :
         {"appearance = \"dark\"", "play_sounds = false", "url_scheme_enabled = true",
          "export_location = \"~/Desktop/Zelk Rovozizoro\"", "channel = \"stable\"", "retention_days = 45",
          "hidden_items = [\"captureActiveWindow\", \"captureApplication\"]"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line) + u'\n')) << line;
    EXPECT_EQ(ZelkConfigurationExporter::appearance(d.defaults), QStringLiteral("dark"));
    // The system's languages answer when there is no override of our own.
    d.defaults.remove(QStringLiteral("AppleLanguages"));
    // The environment is shared by the whole process, so the earlier value is kept and written
    // back after the two readings.
    const QByteArray savedAll = qgetenv("LC_ALL");
    qputenv("LC_ALL", "de_AT.UTF-8");
    EXPECT_EQ(ZelkConfigurationExporter::language(d.defaults), QStringLiteral("de"));
    // Italian is not among the supported languages, so the export writes "system" rather than a
    // code that the import would refuse, as it does for it-IT in the cases above.
    qputenv("LC_ALL", "it_IT.UTF-8");
    EXPECT_EQ(ZelkConfigurationExporter::language(d.defaults), QStringLiteral("system"));
    qputenv("LC_ALL", savedAll);
}

TEST(ZelkConfigurationFrameTest, DefaultDocumentLeavesChannelAndMenuAlone) {
    Domain d;
    d.stores.defaultExport = d.home.filePath(QStringLiteral("Desktop/Zelk Rovozizoro"));
    // Built from the stores alone, without defaults, so the settings a user has changed cannot
    // find their way into it.
    const QString text = ZelkConfigurationDefaultDocument::toml(d.stores);
    // A key that is absent from the text is left alone on import. Leaving out the menu table and
    // the channel is thus what protects those choices when this document is applied.
    EXPECT_FALSE(text.contains(QStringLiteral("[menu_bar]")));
    EXPECT_FALSE(text.contains(QStringLiteral("channel")));
    // The folder is written with its full path here, whereas an export shortens the home to "~".
    EXPECT_TRUE(text.contains(QStringLiteral("export_location = \"") + d.stores.defaultExport + u'"'));
    EXPECT_TRUE(
        text.contains(QStringLiteral("check_automatically = true\ndownload_automatically = false\n")));
    // Set to something other than stable, so that an import which touched the channel would show.
    d.defaults.set(QStringLiteral("updates.channel"), QStringLiteral("beta"));
    const auto result = d.import(text);
    EXPECT_TRUE(result.issues.isEmpty());
    EXPECT_EQ(d.defaults.string(QStringLiteral("updates.channel")), QStringLiteral("beta"));
    EXPECT_FALSE(d.stores.calls.contains(QStringLiteral("applyMenuBarItems")));
}

TEST(ZelkConfigurationFrameTest, ExportImportExportIsByteIdentical) {
    Domain source;
    // These values reach the second Domain through the text, so one that is lost on the way shows
    // up as a difference, as long as it is not the default anyway.
    source.defaults.set(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("ja")});
    source.defaults.set(QStringLiteral("playSounds"), true);
    source.defaults.set(QStringLiteral("diagnostics.retentionDays"), 12);
    source.defaults.set(QStringLiteral("updates.channel"), QStringLiteral("beta"));
    source.stores.exportLocation = source.home.filePath(QStringLiteral("Shots"));
    source.stores.loginItem = true;
    source.stores.downloads = true;
    source.stores.iconStyle = QStringLiteral("scissors");
    // Names each of the 17 kinds once, with the first six reversed. A complete list leaves the
    // import nothing to add or drop, so the order must come back exactly.
    source.stores.order = kinds({5, 4, 3, 2, 1, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // Given against the kind order on purpose: both exports must still write the hidden items
    // alike.
    source.stores.hidden = kinds({9, 2});
    const QString first = source.exported();

    Domain fresh;
    // The folder is exported relative to the home. HOME has to point at the source's home before
    // the import, or "~" would stand for another folder on the way in. It is set after fresh
    // exists, so that building that Domain cannot replace it.
    qputenv("HOME", QFile::encodeName(source.home.path())); // the same "~"
    const auto result = fresh.import(first);
    // Ends the test when anything was refused, since nothing would have been applied and the
    // stored appearance read below might not be there.
    ASSERT_TRUE(result.issues.isEmpty()) << messages(result).join(" | ").toStdString();
    // The language goes through the language manager, which stores the override.
    fresh.defaults.set(QStringLiteral("AppleLanguages"), QStringList{fresh.stores.selectedLanguage});
    // The import hands the appearance to the store, but the exporter reads it from defaults, so
    // the test carries it across by hand.
    fresh.defaults.set(QStringLiteral("appearanceMode"), toRaw(*fresh.stores.appearance));
    EXPECT_EQ(fresh.exported().toStdString(), first.toStdString());
}
