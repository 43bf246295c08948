// Our texts against Python's TOML reader and writer: what we write any TOML tool reads the same
// way, and what those tools write imports like our own text.
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/CaptureOverlayShortcut.h"
#include "Services/Configuration/SimpleTOMLParser.h"
#include "Services/Configuration/SimpleTOMLWriter.h"
#include "Services/Configuration/ZelkConfigurationExporter.h"
#include "Services/Configuration/ZelkConfigurationImporter.h"
#include "Services/Configuration/ZelkConfigurationReader.h"
#include "Services/Configuration/ZelkConfigurationService.h"
#include "support/FakeConfigurationStores.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Debian's interpreter, which carries tomllib and python3-tomli-w.
QByteArray python(const char* program, const QByteArray& input) {
    // Feeds the input to the program's standard input and returns what it prints. The checks do
    // not end the test, so after a failure the caller goes on with whatever output there is,
    // possibly none.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(program)});
    EXPECT_TRUE(p.waitForStarted(10000));
    p.write(input);
    // The programs read standard input to its end. Without closing it they would keep waiting, and
    // the run would fail at the 20 second limit.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Turns our parsed values into JSON, the common form in which they can be compared with Python's.
// Arrays and tables are converted recursively, so nesting is kept.
QJsonValue json(const SimpleTOMLValue& value) {
    switch (value.kind()) {
    case SimpleTOMLValue::Kind::string:
        return *value.stringValue();
    case SimpleTOMLValue::Kind::bool_:
        return *value.boolValue();
    case SimpleTOMLValue::Kind::integer:
        // JSON has one number type, so an integer 30 and a double 30.0 come out alike: the
        // comparison checks values, not which TOML number type was written. Whole numbers stay
        // exact up to 2^53.
        return static_cast<double>(*value.intValue());
    case SimpleTOMLValue::Kind::double_:
        return *value.doubleValue();
    case SimpleTOMLValue::Kind::array: {
        QJsonArray array;
        for (const SimpleTOMLValue& element : *value.asArray())
            array.append(json(element));
        return array;
    }
    case SimpleTOMLValue::Kind::table: {
        // A JSON object compares by key, so the order in which tables and keys were written plays
        // no part in the result.
        QJsonObject object;
        for (auto it = value.asTable()->begin(); it != value.asTable()->end(); ++it)
            object.insert(it.key(), json(it.value()));
        return object;
    }
    }
    return {};
}

QJsonObject ours(const QString& text) {
    const auto document = SimpleTOMLParser::parse(text);
    EXPECT_TRUE(document.has_value());
    // A text that does not parse is reported above and then treated as an empty document, which
    // lets the caller's comparison run without reading a missing value.
    return json(SimpleTOMLValue::table(document.value_or(SimpleTOMLDocument{}).root)).toObject();
}

QJsonObject pythons(const QString& text) {
    // The TOML reader wants bytes, hence the binary buffer of standard input. If Python fails, its
    // output is no valid JSON and the result is an empty object, which callers must not mistake
    // for agreement.
    const QByteArray out =
        python("import json, sys, tomllib; print(json.dumps(tomllib.load(sys.stdin.buffer)))", text.toUtf8());
    return QJsonDocument::fromJson(out).object();
}

// python3-tomli-w writes the same values its own way.
QString tomliRewrite(const QString& text) {
    // Reading and writing again drops our layout and keeps only the values, so an import of the
    // result cannot depend on how our writer spaces or quotes things. Write is used because print
    // would add a newline of its own.
    return QString::fromUtf8(python(
        "import sys, tomllib, tomli_w; sys.stdout.write(tomli_w.dumps(tomllib.load(sys.stdin.buffer)))",
        text.toUtf8()));
}

// One independent set of settings: a temporary home, the defaults stored in it and the fake stores
// beside them. A test usually fills one as the source and imports its text into a fresh one, so
// that nothing can arrive except through the text. The members depend on each other in this order:
// the defaults need the home, and the stores point to the defaults.
struct ToolingDomain {
    TempHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    FakeConfigurationStores stores;
    // The stores keep a plain pointer to this object's own defaults. A copied domain would still
    // point to the defaults of the first, so each one is built in place.
    ToolingDomain() { stores.defaults = &defaults; }
    QString exported() { return ZelkConfigurationExporter::exportTOML(defaults, stores); }
    // Values for the general, diagnostics, menu bar and updates tables. The hand-written file in a
    // later test repeats the same values, so a change here needs the same change there.
    void seed() {
        defaults.set(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("zh-Hant")});
        defaults.set(QStringLiteral("appearanceMode"), QStringLiteral("Dark"));
        defaults.set(QStringLiteral("playSounds"), true);
        // The quotes, the backslash and the tab must be escaped in TOML, while the check mark
        // tests text outside ASCII.
        defaults.set(QStringLiteral("exportLocation"), QStringLiteral("/srv/shots \"quoted\" \\ \t tab ✓"));
        defaults.set(QStringLiteral("diagnostics.retentionDays"), 30);
        stores.iconStyle = QStringLiteral("photoOnRectangle");
        stores.hidden = {QStringLiteral("recordScreen"), QStringLiteral("captureOCR")};
        stores.downloads = true;
    }
    // A non-default value for every key of the later tables (every matrix cell that can be on), and
    // text that needs escaping inside the JSON and in a tool key.
    void seedTables() {
        defaults.set(QStringLiteral("hideDesktopIcons"), true);
        defaults.set(QStringLiteral("hideDesktopWidgets"), true);
        defaults.set(QStringLiteral("screenshot.includeOwnApp"), true);
        defaults.set(QStringLiteral("screenshot.freezeArea"), true);
        defaults.set(QStringLiteral("screenshot.showSelectionAreaOverlay"), false);
        defaults.set(QStringLiteral("screenshot.reverseMagnifierZoomDirection"), true);
        defaults.set(QStringLiteral("screenshot.showMagnifierColorPanel"), false);
        defaults.set(QStringLiteral("ocr.successNotificationEnabled"), true);
        defaults.set(QStringLiteral("screenshot.fileNameTemplate"), QStringLiteral("shot \"{date}\""));
        defaults.set(QStringLiteral("recording.fileNameTemplate"), QStringLiteral("rec-{time}"));
        defaults.set(QStringLiteral("screenshot.format"), QStringLiteral("webp"));
        defaults.set(QStringLiteral("screenshot.showCursor"), true);
        defaults.set(QStringLiteral("screenshot.showMagnifierByDefault"), false);
        defaults.set(QStringLiteral("scrollingCapture.showHints"), false);
        // The part after the prefix is the id of the custom model stored just below; the two must
        // stay equal for the selection to name a model that exists.
        defaults.set(QStringLiteral("ocr.selectedModel"),
                     QStringLiteral("custom:5B0A6F2E-8F1C-4D0B-9A57-0C1D2E3F4A5B"));
        // The raw string keeps the JSON escapes as they stand, so the prompt decodes to a line
        // break after Read and a single backslash before all. When this JSON is carried inside a
        // TOML string, its quotes and backslashes need escaping a second time.
        defaults.set(QStringLiteral("ocr.customModels"),
                     QByteArray(R"([{"id":"5B0A6F2E-8F1C-4D0B-9A57-0C1D2E3F4A5B","name":"Local \"LLM\"",)"
                                R"("baseURL":"http://127.0.0.1:8080/v1","modelIdentifier":"llava",)"
                                R"("prompt":"Read\nit \\ all","hasAPIKey":false,"createdAt":1000,)"
                                R"("updatedAt":2000}])"));
        defaults.set(QStringLiteral("backgroundCutout.autoCropEnabled"), false);
        // The cells mix true and false, so an import that switched everything on or off could not
        // pass.
        stores.matrix.insert({AfterCaptureAction::copyFile, CaptureType::screenshot}, true);
        stores.matrix.insert({AfterCaptureAction::save, CaptureType::recording}, false);
        stores.matrix.insert({AfterCaptureAction::showQuickAccess, CaptureType::screenshot}, true);
        stores.matrix.insert({AfterCaptureAction::openAnnotate, CaptureType::screenshot}, true);
        stores.matrix.insert({AfterCaptureAction::copyFile, CaptureType::recording}, true);
        defaults.set(QStringLiteral("recording.format"), QStringLiteral("mov"));
        defaults.set(QStringLiteral("recording.quality"), QStringLiteral("low"));
        defaults.set(QStringLiteral("recording.fps"), 120);
        defaults.set(QStringLiteral("recording.outputMode"), QStringLiteral("gif"));
        defaults.set(QStringLiteral("recording.captureAudio"), false);
        defaults.set(QStringLiteral("recording.captureMicrophone"), true);
        defaults.set(QStringLiteral("recording.rememberLastArea"), true);
        defaults.set(QStringLiteral("recording.includeOwnApp"), true);
        defaults.set(QStringLiteral("recording.showCursor"), false);
        defaults.set(QStringLiteral("recording.highlightClicks"), true);
        defaults.set(QStringLiteral("recording.mouseHighlight.animationDuration"), 2.5);
        defaults.set(QStringLiteral("recording.mouseHighlight.opacity"), 0.25);
        defaults.set(QStringLiteral("recording.keystroke.fontSize"), 48.0);
        defaults.set(QStringLiteral("recording.microphoneDeviceID"), QStringLiteral("usb \"mic\""));
        defaults.set(QStringLiteral("recording.dimNonSelectedArea"), false);
        defaults.set(QStringLiteral("recording.showKeystrokes"), true);
        defaults.set(QStringLiteral("videoEditor.zoom.transitionDuration"), 0.75);
        defaults.set(QStringLiteral("recording.mouseHighlight.size"), 120.0);
        defaults.set(QStringLiteral("recording.mouseHighlight.color"), QStringLiteral("#FF000080"));
        defaults.set(QStringLiteral("recording.mouseHighlight.rippleCount"), 6);
        defaults.set(QStringLiteral("recording.keystroke.position"), QStringLiteral("topRight"));
        // Unlike 2.5 or 0.25, 0.3 has no exact binary form, so it also shows that a double is
        // written with enough digits to read back as the same number.
        defaults.set(QStringLiteral("recording.keystroke.displayDuration"), 0.3);
        defaults.set(QStringLiteral("recording.annotation.shortcutModifier"), QStringLiteral("control"));
        defaults.set(QStringLiteral("recording.annotation.shortcutHoldDuration"), 5.0);
        defaults.set(QStringLiteral("cloud.storageMode"), QStringLiteral("custom"));
        defaults.set(QStringLiteral("cloud.providerType"), QStringLiteral("cloudflare_r2"));
        defaults.set(QStringLiteral("cloud.bucket"), QStringLiteral("shots"));
        defaults.set(QStringLiteral("cloud.region"), QStringLiteral("auto"));
        defaults.set(QStringLiteral("cloud.endpoint"), QStringLiteral("https://x.r2.cloudflarestorage.com"));
        defaults.set(QStringLiteral("cloud.customDomain"), QStringLiteral("cdn.example.com"));
        defaults.set(QStringLiteral("cloud.expireTime"), QStringLiteral("permanent"));
        defaults.set(QStringLiteral("cloud.uploads.floatingPosition"), QStringLiteral("top"));
        defaults.set(QStringLiteral("annotate.clipboardImageOpenBehavior"), QStringLiteral("doNothing"));
        defaults.set(QStringLiteral("annotate.defaultTool"), QStringLiteral("watermark"));
        defaults.set(QStringLiteral("annotate.rememberLastTool"), true);
        defaults.set(QStringLiteral("annotate.closeAfterDrag"), false);
        defaults.set(QStringLiteral("annotate.bringForwardAfterDrag"), true);
        defaults.set(QStringLiteral("annotate.quickPropertiesSyncEnabled"), false);
        defaults.set(QStringLiteral("annotate.combineSaveAsEdit"), false);
        defaults.set(QStringLiteral("annotate.cropSnapToEdgesEnabled"), false);
        defaults.set(QStringLiteral("annotate.highlighterTextSnappingEnabled"), false);
        defaults.set(QStringLiteral("history.enabled"), false);
        // Zero has to travel as a value in its own right; taken for a missing one, the receiving
        // side would keep its default and its export would differ.
        defaults.set(QStringLiteral("history.retentionDays"), 0);
        defaults.set(QStringLiteral("history.maxCount"), 1000);
        defaults.set(QStringLiteral("history.backgroundStyle"), QStringLiteral("solid"));
        defaults.set(QStringLiteral("history.openOnLaunch"), true);
        defaults.set(QStringLiteral("history.floating.enabled"), false);
        defaults.set(QStringLiteral("history.floating.position"), QStringLiteral("bottomCenter"));
        defaults.set(QStringLiteral("history.floating.defaultFilter"), QStringLiteral("gif"));
        defaults.set(QStringLiteral("history.floating.maxDisplayedItems"), 20);
        defaults.set(QStringLiteral("history.floating.scale"), 1.25);
        defaults.set(QStringLiteral("history.floating.autoClearDays"), 365);
        seedQuickAccessAndShortcuts();
    }
    void seedQuickAccessAndShortcuts() {
        using Setting = ZelkConfigurationQuickAccessStores::Setting;
        FakeQuickAccessStores& q = stores.quickAccess;
        defaults.set(QStringLiteral("quickAccess.playSounds"), true);
        // The whole map is replaced, so these entries are all the quick access values the fake
        // holds. They cover booleans, numbers and named choices.
        q.values = {{Setting::enabled, true},
                    {Setting::position, QStringLiteral("topLeft")},
                    {Setting::autoDismiss, false},
                    {Setting::autoDismissDelay, 7.5},
                    {Setting::pauseCountdownOnHover, false},
                    {Setting::overlayScale, 1.25},
                    {Setting::dragDrop, false},
                    {Setting::twoFingerSwipeToDismiss, false},
                    {Setting::swipeSensitivity, 2.5},
                    {Setting::trackpadSwipeMode, QStringLiteral("natural")},
                    {Setting::swipeLeftAction, QStringLiteral("none")},
                    {Setting::swipeRightAction, QStringLiteral("pinToScreen")},
                    {Setting::hideCardWhenWindowOpen, false},
                    {Setting::animationStyle, QStringLiteral("scale")}};
        // The order names seven actions while only two are enabled, and a slot holds one that is
        // not enabled. Order, enabling and slots must therefore travel separately, without one
        // being worked out from another.
        q.actions.order = {"pinToScreen", "edit", "copy", "saveOrOpen", "dismiss", "delete", "uploadToCloud"};
        q.actions.enabled = {"copy", "edit"};
        q.actions.slotAssignments = {{"centerTop", "pinToScreen"}, {"bottomTrailing", "copy"}};
        FakeShortcutStores& s = stores.shortcuts;
        s.globalEnabled = false;
        // A shortcut's key and its switch are set separately, and the cases differ: fullscreen
        // gets a key and is on, area is only switched off, and recording loses its key and is off
        // as well. Key code 25 shows up in the exported text as "9".
        s.setGlobalShortcut(GlobalShortcutKind::fullscreen, ShortcutConfig{25, 0x300});
        s.setGlobalShortcutEnabled(true, GlobalShortcutKind::fullscreen);
        s.setGlobalShortcutEnabled(false, GlobalShortcutKind::area);
        s.setGlobalShortcut(GlobalShortcutKind::recording, std::nullopt);
        s.setGlobalShortcutEnabled(false, GlobalShortcutKind::recording);
        // These two go into the defaults, not into the fake shortcut stores, so the export has to
        // gather shortcuts from both places. One is cleared and the other set, to cover an absent
        // key as well as a present one.
        CaptureOverlayShortcutSettings::setApplicationCaptureShortcut(defaults, std::nullopt);
        CaptureOverlayShortcutSettings::setRecordingApplicationCaptureShortcut(
            defaults, CaptureOverlayShortcut{49, 0x1000});
        s.openEditorEnabled = true;
        s.openEditor = ShortcutConfig{122, 0x800};
        s.cardEnabled = false;
        s.setCardActionShortcut("copy", ShortcutConfig{126, 0x1800});
        s.setCardActionShortcut("edit", std::nullopt);
        s.setCardActionShortcutEnabled("dismiss", false);
        // A quote as the tool's key has to be escaped inside its own quotes, giving text = "\"" in
        // the file. The next line does the same for a letter outside ASCII, é.
        s.setAnnotateToolShortcut("text", QChar('"'));
        s.setAnnotateToolShortcut("oval", QChar(0xE9));
        // A tool without a key and a tool that is switched off are different states, so each gets
        // its own example here and below.
        s.setAnnotateToolShortcut("crop", std::nullopt);
        s.setAnnotateToolShortcutEnabled("arrow", false);
        s.setAnnotateToolShortcutEnabled("blur", false);
        s.setAnnotateActionShortcut("autoRedactSensitiveData", ShortcutConfig{53, 0x1100});
        s.setAnnotateActionShortcut("cloudUpload", std::nullopt);
        s.setAnnotateActionShortcutEnabled("cloudUpload", false);
        s.setAnnotateActionShortcutEnabled("togglePin", false);
    }
    // What the importer applied, as the next export shows it.
    QString importedAndExported(const QString& text) {
        // The import changes this domain's defaults and stores, so a second call on the same
        // domain starts from what the first one left.
        const auto result = ZelkConfigurationImporter::importTOML(text, defaults, stores);
        EXPECT_TRUE(result.issues.isEmpty()) << result.issues.value(0).message.toStdString();
        // The importer hands the language to the stores, while the export takes it from the
        // defaults, so it is copied across here. The "<unset>" mark means that no language was
        // handed over, and then the defaults stay as they are.
        if (stores.selectedLanguage != QStringLiteral("<unset>"))
            defaults.set(QStringLiteral("AppleLanguages"), QStringList{stores.selectedLanguage});
        // The appearance takes the same way round, and is stored in its raw form, as seed() does
        // with "Dark".
        if (stores.appearance)
            defaults.set(QStringLiteral("appearanceMode"), toRaw(*stores.appearance));
        return exported();
    }
};

} // namespace

TEST(ZelkConfigurationTomlTooling, PythonReadsEveryTextWeWriteAsWeDo) {
    ToolingDomain fresh;
    ToolingDomain seeded;
    seeded.seed();
    seeded.seedTables();
    // The three texts cover settings left at their defaults, settings changed nearly everywhere,
    // and the default document, which is made by a different function from the export.
    const QString texts[] = {fresh.exported(), seeded.exported(),
                             ZelkConfigurationDefaultDocument::toml(fresh.stores)};
    for (const QString& text : texts) {
        const QJsonObject theirs = pythons(text);
        // Without this check a text that both sides failed to read would give two empty objects
        // and count as a match.
        ASSERT_FALSE(theirs.isEmpty()) << text.toStdString();
        EXPECT_EQ(theirs, ours(text)) << text.toStdString();
    }
}

TEST(ZelkConfigurationTomlTooling, FilesOfOtherWritersImportAsOurs) {
    ToolingDomain source;
    source.seed();
    const QString ourText = source.exported();

    // python3-tomli-w writes the same values its own way.
    const QString tomliText = tomliRewrite(ourText);
    // If both writers gave the same text, the import below would prove nothing about files of
    // other tools.
    ASSERT_NE(tomliText, ourText);
    ToolingDomain viaTomli;
    // Comparing the new export with the source text covers every exported key at once: a value
    // lost or altered on the way shows up as a differing line.
    EXPECT_EQ(viaTomli.importedAndExported(tomliText).toStdString(), ourText.toStdString());

    // By hand: comments, blank lines, CR LF and keys out of order.
    QString byHand =
        QStringLiteral("# my settings\r\n\r\n"
                       "[menu_bar]\r\n"
                       "hidden_items = [ \"recordScreen\" , \"captureOCR\" ] # trailing comment\r\n"
                       "icon_style = \"photoOnRectangle\"\r\n\r\n"
                       "[diagnostics]\r\n"
                       "retention_days = 30\r\n"
                       "[updates]\r\n"
                       "download_automatically = true\r\n"
                       "  [general]  \r\n"
                       "export_location = \"/srv/shots \\\"quoted\\\" \\\\ \\t tab \\u2713\"\r\n"
                       "appearance = \"dark\"\r\n"
                       "play_sounds = true\r\n"
                       "language = \"zh-Hant\"\r\n"
                       "schema_version = 1\r\n");
    ToolingDomain viaHand;
    const QString handExport = viaHand.importedAndExported(byHand);
    // The hand file leaves the menu order alone and has no schema_version at the root.
    EXPECT_EQ(handExport.toStdString(), ourText.toStdString());
}

TEST(ZelkConfigurationTomlTooling, EveryLaterTableTravelsThroughOtherWritersAndBack) {
    ToolingDomain source;
    source.seedTables();
    const QString ourText = source.exported();
    const QString tomliText = tomliRewrite(ourText);
    ToolingDomain viaTomli;
    EXPECT_EQ(viaTomli.importedAndExported(tomliText).toStdString(), ourText.toStdString());
    // The same trip without the other writer. If only the check above fails, the trouble lies in
    // reading the rewritten text, not in the import as such.
    ToolingDomain again;
    EXPECT_EQ(again.importedAndExported(ourText).toStdString(), ourText.toStdString());
    // Matching texts could hide a value that the export leaves out both times, so a few are also
    // read straight from the stores.
    EXPECT_EQ(again.stores.afterCaptureAction(AfterCaptureAction::copyFile, CaptureType::screenshot), true);
    EXPECT_EQ(again.stores.afterCaptureAction(AfterCaptureAction::save, CaptureType::recording), false);
    EXPECT_EQ(again.stores.shortcuts.annotateToolShortcut("text"), QChar('"'));
    EXPECT_EQ(again.stores.quickAccess.actions.slotAssignments,
              source.stores.quickAccess.actions.slotAssignments);
    // A round trip would succeed even with wrong names, as long as export and import agreed on
    // them. These fragments pin the spelling in the file itself, for instance that the slot
    // bottomTrailing is written as bottom_trailing.
    for (const char* line : {"[shortcuts.global.fullscreen]\nenabled = true\nkey = \"9\"\n",
                             "[shortcuts.quick_access.edit_latest_capture]\nenabled = true\nkey = \"F1\"\n",
                             "key = \"\u2191\"\nmodifiers = [\"option\", \"control\"]\n", "text = \"\\\"\"\n",
                             "swipe_right_action = \"pinToScreen\"\n", "bottom_trailing = \"copy\"\n"})
        EXPECT_TRUE(ourText.contains(QString::fromUtf8(line))) << line;
}

TEST(ZelkConfigurationTomlTooling, ExportImportExportIsStableForTheDefaultDocumentToo) {
    ToolingDomain fresh;
    const QString defaults = ZelkConfigurationDefaultDocument::toml(fresh.stores);
    ToolingDomain restored;
    // The document was made from the stores of fresh, so the restored domain gets the same default
    // export value; otherwise the two could disagree on what the default is.
    restored.stores.defaultExport = fresh.stores.defaultExport;
    // The first export is not compared with the default document, whose layout may differ. What
    // must hold is that from this export on, another import and export changes nothing.
    const QString once = restored.importedAndExported(defaults);
    ToolingDomain again;
    EXPECT_EQ(again.importedAndExported(once).toStdString(), once.toStdString());
}

namespace {

// The string keys of a text, with their paths.
void stringPaths(const SimpleTOMLValue::Table& table, const QStringList& at, QList<QStringList>& out) {
    // Walks the tables depth first and carries the path along, so a key inside [capture.naming]
    // comes out as capture, naming, screenshot_template. Strings inside arrays are not listed,
    // because an array is neither a table nor a string.
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QStringList path = at + QStringList{it.key()};
        if (const auto* inner = it.value().asTable())
            stringPaths(*inner, path, out);
        else if (it.value().kind() == SimpleTOMLValue::Kind::string)
            out << path;
    }
}

QString assignment(const QStringList& path, const QString& text) {
    // Everything but the last part names the table, and a key at the root gets no header. The path
    // capture, naming, screenshot_template with the text x becomes [capture.naming] and, on the
    // next line, screenshot_template = "x". The path must not be empty, and its parts are written
    // without quotes, so they have to be plain TOML keys.
    const QString section = path.mid(0, path.size() - 1).join(u'.');
    return (section.isEmpty() ? QString() : QStringLiteral("[%1]\n").arg(section)) + path.last() +
           QStringLiteral(" = ") + SimpleTOMLWriter::quoted(text) + u'\n';
}

} // namespace

// Every text key at its longest, in the characters the writer spends most on: what the settings
// then export still fits the file the reader accepts, and Python reads it as we do.
TEST(ZelkConfigurationTomlTooling, TheLongestTextsTheReaderTakesExportToAFileItReads) {
    ToolingDomain d;
    const auto parsed = SimpleTOMLParser::parse(d.exported());
    ASSERT_TRUE(parsed.has_value());
    QList<QStringList> paths;
    stringPaths(parsed->root, {}, paths);
    // Guards the loop below: with a list that is empty or far too short, the test would pass
    // without trying much.
    ASSERT_GT(paths.size(), 20);
    const QString longest(ZelkConfigurationReader::maximumTextLength, QChar(0x01));
    int accepted = 0;
    // Each key is imported in a document of its own, so a key that refuses the text, such as one
    // with fixed choices, cannot spoil the others. The accepted texts pile up in the same domain,
    // which makes the export below as large as these keys allow.
    for (const QStringList& path : paths) {
        const auto result =
            ZelkConfigurationImporter::importTOML(assignment(path, longest), d.defaults, d.stores);
        accepted += result.hasErrors() ? 0 : 1;
    }
    EXPECT_GE(accepted, 3) << "the name templates and the export folder take free text";
    const QString text = d.exported();
    EXPECT_LE(text.toUtf8().size(), ZelkConfigurationService::maximumFileSize);
    // Three full texts hold 3 * 4096 = 12,288 of these escapes. This proves that the long texts
    // really reached the export, since a small file would meet the size limit trivially.
    EXPECT_GE(text.count(QStringLiteral("\\u0001")), 3 * ZelkConfigurationReader::maximumTextLength);
    EXPECT_EQ(pythons(text), ours(text));

    // One character more is refused, and names the key.
    const QStringList templatePath{"capture", "naming", "screenshot_template"};
    // The added x makes 4097 characters. The limit counts the characters of the decoded text, not
    // the six bytes each escape takes in the file.
    const auto refused =
        ZelkConfigurationImporter::importTOML(assignment(templatePath, longest + u'x'), d.defaults, d.stores);
    ASSERT_TRUE(refused.hasErrors());
    EXPECT_EQ(refused.issues.value(0).message,
              QStringLiteral("capture.naming.screenshot_template must be at most 4096 characters long"));
}
