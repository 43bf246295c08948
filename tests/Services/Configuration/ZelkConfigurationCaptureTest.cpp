/*
 * Covers the capture tables of the configuration file in both directions: exporting stored
 * settings as TOML and importing them again. Errors block the whole file, while notices, such as a
 * removed key or a switch that is kept off, are reported alongside settings that are still
 * applied. Each test works on its own CaptureDomain, which joins the defaults with fake stores for
 * the after-capture matrix and the OCR keys. The helpers build custom models as JSON and embed
 * them in a TOML string, the form in which the file holds them.
 */
#include "ConfigurationTestDomain.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Configuration/SimpleTOMLParser.h"
#include "Services/Configuration/ZelkConfigurationExporter.h"
#include "Services/Configuration/ZelkConfigurationImporter.h"
#include "support/FakeConfigurationStores.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// Named: the unity build shares one file with the other configuration tests.
namespace capture_test {

// Fixed ids, named after what happens to each model or its key in the key test below. Being
// constant, they let the stored keys be compared as a whole map.
const QUuid kept = QUuid::fromString(QStringLiteral("5B0A6F2E-8F1C-4D0B-9A57-0C1D2E3F4A5B"));
const QUuid moved = QUuid::fromString(QStringLiteral("6C1B7A3F-9A2D-4E1C-8B68-1D2E3F4A5B6C"));
const QUuid dropped = QUuid::fromString(QStringLiteral("7D2C8B4A-AB3E-4F2D-9C79-2E3F4A5B6C7D"));
const QUuid keyless = QUuid::fromString(QStringLiteral("8E3D9C5B-BC4F-4A3E-8D8A-3F4A5B6C7D8E"));

struct CaptureDomain : ConfigurationTestDomain {
    // Reads the stored JSON directly rather than through an export. A missing or unreadable entry
    // gives an empty array, so an empty result does not prove that the entry exists.
    QJsonArray storedModels() const {
        return QJsonDocument::fromJson(defaults.data(QStringLiteral("ocr.customModels"))).array();
    }
};

QStringList messages(const ZelkConfigurationImportResult& result) {
    return issueMessages(result);
}

// Narrows a comparison to the capture tables, so differences elsewhere in the document do not
// count. Text that fails to parse records a test failure and returns nothing.
std::optional<SimpleTOMLValue> captureTable(const QString& text) {
    const auto document = SimpleTOMLParser::parse(text);
    EXPECT_TRUE(document.has_value()) << text.toStdString();
    return document ? document->value(QStringLiteral("capture")) : std::nullopt;
}

// Builds the JSON by plain substitution without escaping, so the name and URL must not contain
// quotes or backslashes. The flag goes in unquoted to be a JSON boolean.
QString model(const QUuid& id, const char* name, const char* baseURL, bool hasKey = false) {
    return QStringLiteral(R"({"id":"%1","name":"%2","baseURL":"%3","modelIdentifier":"m","hasAPIKey":%4})")
        .arg(id.toString(QUuid::WithoutBraces).toUpper(), QString::fromUtf8(name), QString::fromUtf8(baseURL),
             hasKey ? QStringLiteral("true") : QStringLiteral("false"));
}

// A TOML basic string holding `json`.
QString modelsLine(const QString& json) {
    // Backslashes have to be doubled before quotes are escaped. In the other order, the backslash
    // added in front of a quote would itself be doubled, and the quote would then end the TOML
    // string early.
    QString escaped = json;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return QStringLiteral("[capture.ocr]\ncustom_models = \"%1\"\n").arg(escaped);
}

TEST(ZelkConfigurationCapture, FreshExportIsTheDefaultDocumentAndImportsBackUnchanged) {
    CaptureDomain fresh;
    const QString exported = fresh.exported();
    EXPECT_EQ(captureTable(exported), captureTable(ZelkConfigurationDefaultDocument::toml(fresh.stores)));
    EXPECT_TRUE(
        exported.contains(QStringLiteral("[capture.after.recording]\nsave = true\nquick_access = false\n"
                                         "copy_file = false\nopen_annotate = false\n")))
        << exported.toStdString();

    // A blank template imports as itself and exports as the default again; a stored tiff is
    // written as it stands and refused when the same text comes back.
    CaptureDomain d;
    // Two spaces are stored exactly as given; only the export replaces the blank template with the
    // default one.
    ASSERT_TRUE(
        d.import(QStringLiteral("[capture.naming]\nscreenshot_template = \"  \"\n")).issues.isEmpty());
    EXPECT_EQ(d.defaults.string(QStringLiteral("screenshot.fileNameTemplate")), QStringLiteral("  "));
    // Set directly in the defaults, because an import would refuse this format.
    d.defaults.set(QStringLiteral("screenshot.format"), QStringLiteral("tiff"));
    const QString text = d.exported();
    EXPECT_TRUE(
        text.contains(QStringLiteral("screenshot_template = \"screenshot-{dateCompact}-{timeCompact}\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("format = \"tiff\"")));
    EXPECT_EQ(messages(d.import(text)), QStringList{"capture.screenshot.format must be png, jpeg, or webp"});
}

TEST(ZelkConfigurationCapture, IssueFixtureReportsEveryTableAndAppliesNothing) {
    CaptureDomain d;
    // One matrix cell is stored beforehand, so the refused import meets stores that already hold
    // something.
    d.stores.matrix.insert({AfterCaptureAction::copyFile, CaptureType::recording}, false);
    // Nine messages come from one file: a value of the wrong type does not stop the checks that
    // follow it.
    expectFixtureRefusedWhole(
        d, "capture-issues.toml",
        {"capture.hide_desktop_widgets must be a boolean",
         "capture.naming.screenshot_template must be a string",
         "capture.screenshot.freeze_area must be a boolean", "capture.scrolling.show_hints must be a boolean",
         "capture.ocr.selected_model must be a string",
         "capture.ocr.custom_models entries must have non-empty name, baseURL, and modelIdentifier",
         "capture.object_cutout.auto_crop must be a boolean",
         "capture.after.screenshot.save must be a boolean",
         "capture.after.recording.open_annotate must be a boolean"});
}

// One bad value per row; each blocks the whole file.
TEST(ZelkConfigurationCapture, RefusedValuesReportTheirIssueAndApplyNothing) {
    const QString shape =
        QStringLiteral("capture.ocr.custom_models must be a JSON array of custom model objects");
    const QString blank = QStringLiteral(
        "capture.ocr.custom_models entries must have non-empty name, baseURL, and modelIdentifier");
    // 101 models, one more than allowed. Each is valid and together they take about 12 KB, so the
    // count is what trips the check, not the size limit.
    QString many = QStringLiteral("[");
    for (int i = 0; i < 101; ++i)
        many += (i ? QStringLiteral(",") : QString()) + model(QUuid::createUuid(), "n", "https://a");
    many += u']';
    // A single model whose identifier is stretched to 70000 characters, beyond the 65536 bytes of
    // 64 KiB, so here the size is what trips the check.
    const QString huge =
        QStringLiteral("[") +
        model(kept, "n", "https://a").replace(QStringLiteral("\"m\""), u'"' + QString(70000, u'x') + u'"') +
        u']';
    struct Case {
        const char* name;
        QString text;
        QStringList issues;
    };
    // A valid setting placed ahead of every bad value. If it were stored, the file would have been
    // applied in part.
    const QString prefix = QStringLiteral("[capture]\nhide_desktop_icons = true\n");
    // The first row holds three bad values but expects one message: a wrong screenshot format ends
    // the check before show_cursor and custom_models are looked at. Most model rows share the
    // shape message, while a blank name has its own.
    const std::vector<Case> cases = {
        {"format in capitals stops the tables",
         "[capture.screenshot]\nformat = \"JPEG\"\nshow_cursor = 3\n[capture.ocr]\ncustom_models = \"{\"\n",
         {"capture.screenshot.format must be png, jpeg, or webp"}},
        {"format tiff",
         "[capture.screenshot]\nformat = \"tiff\"\n",
         {"capture.screenshot.format must be png, jpeg, or webp"}},
        {"flag of another type",
         "[capture.screenshot]\nshow_cursor = \"yes\"\n",
         {"capture.screenshot.show_cursor must be a boolean"}},
        {"models not a string",
         "[capture.ocr]\ncustom_models = []\n",
         {"capture.ocr.custom_models must be a string"}},
        {"models not JSON", modelsLine(QStringLiteral("[{")), {shape}},
        {"models an object", modelsLine(QStringLiteral("{}")), {shape}},
        {"model without id",
         modelsLine(QStringLiteral(R"([{"name":"a","baseURL":"b","modelIdentifier":"c"}])")),
         {shape}},
        {"model with a bad id",
         modelsLine(QStringLiteral(R"([{"id":"x","name":"a","baseURL":"b","modelIdentifier":"c"}])")),
         {shape}},
        {"hasAPIKey not a flag",
         modelsLine(model(kept, "a", "b").replace("false", "\"no\"").prepend('[') + ']'),
         {shape}},
        {"blank name", modelsLine(u'[' + model(kept, " ", "https://a") + u']'), {blank}},
        {"more than a hundred models", modelsLine(many), {shape}},
        {"more than 64 KiB", modelsLine(huge), {shape}},
        {"matrix cell of another type",
         "[capture.after.screenshot]\nsave = 1\n",
         {"capture.after.screenshot.save must be a boolean"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new domain for each row keeps one case from leaving settings behind for the next.
        CaptureDomain d;
        const auto result = d.import(prefix + c.text);
        EXPECT_EQ(messages(result), c.issues);
        EXPECT_EQ(result.appliedChangeCount, 0);
        // Checks that nothing was stored at all, which a plain false could not show.
        EXPECT_FALSE(d.defaults.object(QStringLiteral("hideDesktopIcons")).isValid());
    }
}

// A stored key follows its model only while the server stays the same, and the hasAPIKey flag in a
// file is not taken at its word: what gets stored reflects whether a key is really there.
TEST(ZelkConfigurationCapture, ImportedModelsKeepOnlyKeysOfTheirOwnServer) {
    CaptureDomain d;
    d.defaults.set(QStringLiteral("ocr.customModels"),
                   (u'[' + model(kept, "Kept", "https://ocr.example.com/v1", true) + u',' +
                    model(moved, "Moved", "https://ocr.example.com/v1", true) + u',' +
                    model(dropped, "Dropped", "https://ocr.example.com", true) + u',' +
                    model(keyless, "Keyless", "https://ocr.example.com", false) + u']')
                       .toUtf8());
    // Keyless has no entry here, matching its false flag above.
    d.stores.ocrKeys.keys = {{kept, "k1"}, {moved, "k2"}, {dropped, "k3"}};
    const QUuid fresh = QUuid::createUuid();
    // Same host with another path keeps its key; another port does not; a new model claims a key it
    // lacks; a model without a key moves without a word.
    const QString file = modelsLine(u'[' + model(kept, "Kept", "https://OCR.example.com/v2", false) + u',' +
                                    model(moved, "Moved", "https://ocr.example.com:8443/v1", true) + u',' +
                                    model(fresh, "New", "https://x", true) + u',' +
                                    model(keyless, "Keyless", "http://ocr.example.com", false) + u']');
    // Only Moved is reported. Dropped is absent from the file and loses its key without a message,
    // and Keyless changes from https to http with no key to lose.
    const auto result = d.import(file);
    EXPECT_EQ(
        messages(result),
        QStringList{"capture.ocr.custom_models: the key of Moved was removed because its server changed"});
    // The removed key is a notice, so the rest of the file is still applied.
    EXPECT_FALSE(result.hasErrors());
    EXPECT_EQ(d.stores.ocrKeys.keys, (QMap<QUuid, QString>{{kept, "k1"}}));
    const QJsonArray stored = d.storedModels();
    ASSERT_EQ(stored.size(), 4);
    // Kept stays true although the file said false: its host differs only in letter case, so the
    // key remains. The next two are false although the file said true, since one lost its key and
    // the other never had one.
    EXPECT_TRUE(stored[0].toObject().value("hasAPIKey").toBool());
    EXPECT_FALSE(stored[1].toObject().value("hasAPIKey").toBool());
    EXPECT_FALSE(stored[2].toObject().value("hasAPIKey").toBool());

    // The export is one line with sorted members and no key; on the same machine it changes nothing.
    const QString text = d.exported();
    // Takes the text after the first "custom_models = " and cuts it at the next line break,
    // leaving just the value.
    const QString line = text.section(QStringLiteral("custom_models = "), 1).section(u'\n', 0, 0);
    // baseURL comes first because the members are sorted by name; the quotes appear escaped since
    // the JSON sits inside a TOML string.
    EXPECT_TRUE(line.startsWith(QStringLiteral("\"[{\\\"baseURL\\\":"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("k1")));
    // Importing the export again must keep the key: the server is unchanged, so there is nothing
    // to remove or report.
    EXPECT_TRUE(d.import(text).issues.isEmpty());
    EXPECT_EQ(d.stores.ocrKeys.keys, (QMap<QUuid, QString>{{kept, "k1"}}));
    EXPECT_EQ(d.storedModels(), stored);

    // The empty list forgets every model and its key.
    ASSERT_TRUE(d.import(modelsLine(QStringLiteral("[]"))).issues.isEmpty());
    EXPECT_TRUE(d.storedModels().isEmpty());
    EXPECT_TRUE(d.stores.ocrKeys.keys.isEmpty());
}

TEST(ZelkConfigurationCapture, MatrixCellsChangeOneByOneAndTheRecordingEditorCellStaysOff) {
    CaptureDomain d;
    // A cell stored in advance, to show that an import touching another cell leaves it in place.
    d.stores.matrix.insert({AfterCaptureAction::copyFile, CaptureType::screenshot}, true);
    ASSERT_TRUE(
        d.import(QStringLiteral("[capture.after.recording]\nquick_access = true\n")).issues.isEmpty());
    // Two cells: the one set above and the imported quick_access. Cells the file does not mention
    // are not written.
    EXPECT_EQ(d.stores.matrix.size(), 2);
    EXPECT_EQ(d.stores.afterCaptureAction(AfterCaptureAction::showQuickAccess, CaptureType::recording), true);

    // A file switching it on is applied with the cell off, and says so.
    const auto result = d.import(QStringLiteral(
        "[capture]\nhide_desktop_widgets = true\n[capture.after.recording]\nopen_annotate = true\n"));
    EXPECT_EQ(messages(result),
              QStringList{"capture.after.recording.open_annotate cannot be switched on; kept off"});
    // The cell is stored as false, not left out, and the other setting in the same file is still
    // applied.
    EXPECT_EQ(d.stores.afterCaptureAction(AfterCaptureAction::openAnnotate, CaptureType::recording), false);
    EXPECT_TRUE(d.defaults.boolValue(QStringLiteral("hideDesktopWidgets")));
    // No step here gave the screenshot save cell a value, so the exported true is its default.
    EXPECT_TRUE(d.exported().contains(QStringLiteral("[capture.after.screenshot]\nsave = true\n")));
}

} // namespace capture_test
