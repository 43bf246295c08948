// The capture tables: export, default document and import.
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/CaptureOutputNaming.h"
#include "Services/Capture/CaptureSettings.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureSessionModel.h"
#include "Services/Clipboard/ImageFormatOption.h"
#include "Services/Media/Cutout/ForegroundCutoutSettings.h"
#include "Services/Media/OCR/CustomOCRModel.h"
#include "Services/Media/OCR/CustomOCRModelStore.h"
#include "Services/Media/OCR/OCRModelSelection.h"
#include "Services/Media/OCR/OCRSettings.h"
#include "Services/Security/OCRKeychainStoring.h"
#include "ZelkConfigurationExporter.h"
#include "ZelkConfigurationImporter.h"
#include "ZelkConfigurationStores.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <span>

namespace {

// One boolean key of the file, bound to its setting. The same rows drive the export, the default
// document and the import, so a row added to a table below reaches all three.
struct Flag {
    const char* table;
    const char* key;
    const Setting<bool>* setting;
};

// In export order; `format` sits between naming and the screenshot flags.
constexpr Flag desktopFlags[] = {
    {"capture", "hide_desktop_icons", &CaptureSettings::hideDesktopIcons},
    {"capture", "hide_desktop_widgets", &CaptureSettings::hideDesktopWidgets},
};
// Rows of one table must stay adjacent, because writeFlags opens a section whenever the table
// changes and TOML forbids defining a table twice. The "capture.ocr" row must stay last:
// writeCapture adds more keys to that table right after these rows.
constexpr Flag screenshotFlags[] = {
    {"capture.screenshot", "include_zurivedizoduvu", &CaptureSettings::includeOwnApp},
    {"capture.screenshot", "show_cursor", &CaptureSettings::showCursor},
    {"capture.screenshot", "freeze_area", &CaptureSettings::freezeArea},
    {"capture.screenshot", "show_selection_area_overlay", &CaptureSettings::showSelectionAreaOverlay},
    {"capture.screenshot", "reverse_magnifier_zoom_direction",
     &CaptureSettings::reverseMagnifierZoomDirection},
    {"capture.screenshot", "show_magnifier_by_default", &CaptureSettings::showMagnifierByDefault},
    {"capture.screenshot", "show_magnifier_color_panel", &CaptureSettings::showMagnifierColorPanel},
    {"capture.scrolling", "show_hints", &ScrollingCaptureConfiguration::showHints},
    {"capture.ocr", "success_notification", &OCRSettings::successNotificationEnabled},
};
// Kept apart from screenshotFlags because the selected model and the custom models have to be
// written between the two, while "capture.ocr" is still the open section.
constexpr Flag cutoutFlag = {"capture.object_cutout", "auto_crop",
                             &ForegroundCutoutSettings::autoCropEnabled};

struct MatrixColumn {
    const char* key;
    AfterCaptureAction action;
};
// The columns of each "capture.after" table, in file order. Export, default document and import
// all walk this list, so the key names cannot drift apart.
constexpr MatrixColumn matrixColumns[] = {
    {"save", AfterCaptureAction::save},
    {"quick_access", AfterCaptureAction::showQuickAccess},
    {"copy_file", AfterCaptureAction::copyFile},
    {"open_annotate", AfterCaptureAction::openAnnotate},
};

// Splits the dotted table and appends the key, as the reader wants it: "capture.screenshot" with
// "show_cursor" gives capture, screenshot, show_cursor.
QStringList path(const char* dotted, const char* key) {
    QStringList parts = QString::fromLatin1(dotted).split(u'.');
    parts << QString::fromLatin1(key);
    return parts;
}

QString afterTable(CaptureType type) {
    return QStringLiteral("capture.after.") + toRaw(type);
}

// Only the tables are split into sections by the writer; keys sharing a table follow it.
void writeFlags(SimpleTOMLWriter& writer, const UserDefaults* defaults, std::span<const Flag> flags,
                QString& currentTable) {
    // `currentTable` is both input and output: it names the section already open and is left at
    // the last one written, so several calls can continue one table. An empty string opens a
    // section for the first flag.
    for (const Flag& flag : flags) {
        const QString table = QString::fromLatin1(flag.table);
        if (table != currentTable) {
            writer.section(table);
            currentTable = table;
        }
        // Null defaults mean the default document: the built-in value is written and no stored
        // setting is looked at.
        writer.value(QString::fromLatin1(flag.key),
                     defaults ? flag.setting->read(*defaults) : flag.setting->defaultValue);
    }
}

// Two addresses are one server when scheme, host and port agree.
bool sameServer(const QString& a, const QString& b) {
    const QUrl left(a.trimmed());
    const QUrl right(b.trimmed());
    return left.scheme().toLower() == right.scheme().toLower() &&
           left.host().toLower() == right.host().toLower() && left.port() == right.port();
}

// Whether there is a key to lose; a keyring that cannot say counts as holding one.
bool holdsKey(OCRKeychainStoring* store, const CustomOCRModel& model) {
    // With no keyring to ask, the flag stored with the model is the only evidence.
    if (!store)
        return model.hasAPIKey;
    const auto key = store->readKey(model.id);
    return !key || key->has_value();
}

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

// Both limits are inclusive: a text of 65536 UTF-8 bytes or a list of 100 models passes, one more
// is refused.
constexpr qsizetype maxCustomModelsBytes = 64 * 1024;
constexpr qsizetype maxCustomModels = 100;

} // namespace

namespace ZelkConfigurationExporter {

// The export is all or nothing: data that is missing, is not an array or has one unreadable entry
// gives "[]" rather than a partial list.
QString customModelsJSON(const UserDefaults& defaults) {
    const QByteArray data = defaults.data(CustomOCRModelStore::settingsKey);
    if (data.isEmpty())
        return QStringLiteral("[]");
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isArray())
        return QStringLiteral("[]");
    QJsonArray encoded;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The array is held in the loop's own variable so that it outlives the iteration; `entry`
    // refers into it.
    for (const QJsonArray entries = document.array(); const auto& entry : entries) {
        const auto model = CustomOCRModel::fromJson(entry, now);
        if (!model)
            return QStringLiteral("[]");
        encoded.append(model->toJson()); // members come out sorted by name
    }
    return QString::fromUtf8(QJsonDocument(encoded).toJson(QJsonDocument::Compact));
}

void writeAfterCapture(SimpleTOMLWriter& writer, ZelkConfigurationStores& stores, CaptureType type) {
    writer.section(afterTable(type));
    // An action the stores have no value for is exported as its default, which is on for save and
    // off for the other columns. The default document writes the same pattern.
    for (const MatrixColumn& column : matrixColumns)
        writer.value(QString::fromLatin1(column.key),
                     stores.afterCaptureAction(column.action, type)
                         .value_or(column.action == AfterCaptureAction::save));
}

void writeCapture(SimpleTOMLWriter& writer, UserDefaults& defaults, ZelkConfigurationStores& stores) {
    QString table;
    writeFlags(writer, &defaults, desktopFlags, table);
    writer.section(QStringLiteral("capture.naming"));
    writer.value(QStringLiteral("screenshot_template"),
                 CaptureOutputNaming::resolvedTemplate(CaptureOutputKind::screenshot, defaults));
    writer.value(QStringLiteral("recording_template"),
                 CaptureOutputNaming::resolvedTemplate(CaptureOutputKind::recording, defaults));
    writer.section(QStringLiteral("capture.screenshot"));
    writer.value(QStringLiteral("format"), imageFormatSetting.read(defaults));
    // The section was opened by hand for `format`; telling writeFlags so keeps it from writing the
    // "capture.screenshot" header a second time.
    table = QStringLiteral("capture.screenshot");
    writeFlags(writer, &defaults, screenshotFlags, table);
    // No section call is needed: the last screenshot flag left "capture.ocr" open, so both model
    // keys land there, where the import looks for them.
    writer.value(QStringLiteral("selected_model"), OCRModelSelection::setting.read(defaults));
    writer.value(QStringLiteral("custom_models"), customModelsJSON(defaults));
    // A span of one flag; `table` still says "capture.ocr", so this opens "capture.object_cutout".
    writeFlags(writer, &defaults, {&cutoutFlag, 1}, table);
    writeAfterCapture(writer, stores, CaptureType::screenshot);
    writeAfterCapture(writer, stores, CaptureType::recording);
}

} // namespace ZelkConfigurationExporter

namespace ZelkConfigurationDefaultDocument {

void writeAfterCapture(SimpleTOMLWriter& writer, CaptureType type) {
    writer.section(afterTable(type));
    for (const MatrixColumn& column : matrixColumns)
        writer.value(QString::fromLatin1(column.key), column.action == AfterCaptureAction::save);
}

// Follows the order of the exporter's writeCapture step by step, including the hand-opened
// screenshot section and the two model keys that rely on "capture.ocr" being open. A key added to
// one belongs in the other.
void writeCapture(SimpleTOMLWriter& writer) {
    QString table;
    writeFlags(writer, nullptr, desktopFlags, table);
    writer.section(QStringLiteral("capture.naming"));
    writer.value(QStringLiteral("screenshot_template"),
                 CaptureOutputKinds::defaultTemplate(CaptureOutputKind::screenshot));
    writer.value(QStringLiteral("recording_template"),
                 CaptureOutputKinds::defaultTemplate(CaptureOutputKind::recording));
    writer.section(QStringLiteral("capture.screenshot"));
    writer.value(QStringLiteral("format"), "png");
    table = QStringLiteral("capture.screenshot");
    writeFlags(writer, nullptr, screenshotFlags, table);
    writer.value(QStringLiteral("selected_model"), "builtin");
    writer.value(QStringLiteral("custom_models"), "[]");
    writeFlags(writer, nullptr, {&cutoutFlag, 1}, table);
    writeAfterCapture(writer, CaptureType::screenshot);
    writeAfterCapture(writer, CaptureType::recording);
}

} // namespace ZelkConfigurationDefaultDocument

namespace ZelkConfigurationImporter {

// Replaces the whole list of custom models. Everything is checked before the single mutation is
// queued, so one bad entry leaves the stored list and the keys as they were. A file without the
// key changes nothing either.
void collectCustomOCRModels(ZelkConfigurationReader& reader, UserDefaults& defaults,
                            OCRKeychainStoring* keychainStore, ZelkConfigurationMutations& mutations) {
    const std::optional<QString> text =
        reader.text(QStringList{"capture", "ocr", "custom_models"}, std::numeric_limits<qsizetype>::max());
    if (!text)
        return;
    const QString shapeIssue =
        QStringLiteral("capture.ocr.custom_models must be a JSON array of custom model objects");
    // A huge text would cost the launch import its time; no real list comes near this.
    const QByteArray bytes = text->toUtf8();
    // Measured before parsing, so an oversized text never reaches the JSON parser.
    if (bytes.size() > maxCustomModelsBytes) {
        reader.error(shapeIssue);
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray() ||
        document.array().size() > maxCustomModels) {
        reader.error(shapeIssue);
        return;
    }
    QList<CustomOCRModel> imported;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QJsonArray entries = document.array(); const auto& entry : entries) {
        const QJsonObject object = entry.toObject();
        const QJsonValue flag = object.value(QStringLiteral("hasAPIKey"));
        const QJsonValue prompt = object.value(QStringLiteral("prompt"));
        auto model = CustomOCRModel::fromJson(entry, now);
        // The two optional members are checked on the raw JSON: absent is fine, but "hasAPIKey":
        // "yes" or a null prompt rejects the whole list.
        if (!model || !(flag.isUndefined() || flag.isBool()) ||
            !(prompt.isUndefined() || prompt.isString())) {
            reader.error(shapeIssue);
            return;
        }
        imported.append(std::move(*model));
    }
    for (const CustomOCRModel& model : imported)
        if (isBlank(model.name) || isBlank(model.baseURL) || isBlank(model.modelIdentifier)) {
            reader.error(QStringLiteral(
                "capture.ocr.custom_models entries must have non-empty name, baseURL, and modelIdentifier"));
            return;
        }

    // A stored key goes only to the server it was entered for.
    QList<CustomOCRModel> stored;
    // Unlike the imported list, stored entries that cannot be read are skipped one by one. With
    // nothing stored the document is null, its array is empty and no model counts as known.
    const QJsonDocument storedDocument =
        QJsonDocument::fromJson(defaults.data(CustomOCRModelStore::settingsKey));
    for (const QJsonArray entries = storedDocument.array(); const auto& entry : entries)
        if (auto model = CustomOCRModel::fromJson(entry, now))
            stored.append(std::move(*model));
    // Ids that are in both lists but now point at another server. They are recorded whether or not
    // a key is found, so the mutation deletes the key in either case; only the warning depends on
    // holdsKey.
    QSet<QUuid> movedServer;
    for (const CustomOCRModel& model : imported)
        for (const CustomOCRModel& previous : stored)
            if (previous.id == model.id && !sameServer(previous.baseURL, model.baseURL)) {
                movedServer.insert(model.id);
                if (holdsKey(keychainStore, previous))
                    reader.warning(
                        QStringLiteral("capture.ocr.custom_models: the key of %1 was removed because "
                                       "its server changed")
                            .arg(model.name));
            }

    UserDefaults* const d = &defaults;
    // Runs after this function has returned, so the lists are captured by value, while the
    // defaults and the key store are pointers that must still be valid then. It is mutable because
    // the loop sets hasAPIKey on its own copies.
    mutations.push_back([d, keychainStore, imported, stored, movedServer]() mutable {
        // Ids whose key may stay: every imported model except those whose server changed. A model
        // new to this machine is included too and simply has no key to find, unless the keyring
        // holds one under its id.
        QSet<QUuid> kept;
        for (const CustomOCRModel& model : imported)
            if (!movedServer.contains(model.id))
                kept.insert(model.id);
        QJsonArray array;
        for (CustomOCRModel& model : imported) {
            // The file's own hasAPIKey is not believed: the flag becomes true only when the
            // keyring returns a key. A file that claims a key this machine lacks is stored with
            // false, and so is every model when there is no key store.
            bool hasKey = false;
            if (keychainStore) {
                // A failed read only leaves the flag false; the key itself is not deleted.
                if (!kept.contains(model.id))
                    keychainStore->deleteKey(model.id);
                else if (const auto key = keychainStore->readKey(model.id); key && *key)
                    hasKey = true;
            }
            model.hasAPIKey = hasKey;
            array.append(model.toJson());
        }
        if (keychainStore)
            for (const CustomOCRModel& previous : stored) {
                // Models dropped from the list lose their keys as well, otherwise these would stay
                // in the keyring with no entry referring to them.
                const bool stillListed = std::ranges::any_of(
                    imported, [&](const CustomOCRModel& model) { return model.id == previous.id; });
                if (!stillListed)
                    keychainStore->deleteKey(previous.id);
            }
        d->set(CustomOCRModelStore::settingsKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
    });
}

// Reads the capture tables and queues one mutation per accepted value; no setting changes while
// reading. The order matters, because a bad image format ends the function: the desktop flags and
// the naming templates come before that check and stay queued, the rest is skipped.
void collectCapture(ZelkConfigurationReader& reader, UserDefaults& defaults, ZelkConfigurationStores& stores,
                    ZelkConfigurationMutations& mutations) {
    UserDefaults* const d = &defaults;
    for (const Flag& flag : desktopFlags)
        collectBool(reader, path(flag.table, flag.key), mutations, storeInto(defaults, *flag.setting));
    collectString(reader, {"capture", "naming", "screenshot_template"}, mutations,
                  storeInto(defaults, CaptureOutputKinds::screenshotFileNameTemplate));
    collectString(reader, {"capture", "naming", "recording_template"}, mutations,
                  storeInto(defaults, CaptureOutputKinds::recordingFileNameTemplate));

    // A missing format is no error; the setting keeps its value and reading goes on.
    if (const std::optional<QString> format = reader.string(QStringList{"capture", "screenshot", "format"})) {
        if (*format != QStringLiteral("png") && *format != QStringLiteral("jpeg") &&
            *format != QStringLiteral("webp")) {
            // The rest of the capture tables is not read.
            reader.error(QStringLiteral("capture.screenshot.format must be png, jpeg, or webp"));
            return;
        }
        mutations.push_back([d, value = *format] { imageFormatSetting.write(*d, value); });
    }
    for (const Flag& flag : screenshotFlags)
        collectBool(reader, path(flag.table, flag.key), mutations, storeInto(defaults, *flag.setting));
    collectString(reader, {"capture", "ocr", "selected_model"}, mutations,
                  storeInto(defaults, OCRModelSelection::setting));
    collectCustomOCRModels(reader, defaults, stores.ocrKeychainStore(), mutations);
    collectBool(reader, path(cutoutFlag.table, cutoutFlag.key), mutations,
                storeInto(defaults, *cutoutFlag.setting));

    // The lambdas copy this pointer rather than refer to a local, so the stores must outlive the
    // queued mutations.
    ZelkConfigurationStores* const s = &stores;
    // Two capture types by four columns, so up to eight mutations; a key missing from the file
    // leaves its action as it is.
    for (const CaptureType type : {CaptureType::screenshot, CaptureType::recording})
        for (const MatrixColumn& column : matrixColumns) {
            const QStringList keyPath{QStringLiteral("capture"), QStringLiteral("after"), toRaw(type),
                                      QString::fromLatin1(column.key)};
            const std::optional<bool> flag = reader.bool_(keyPath);
            if (!flag)
                continue;
            bool enabled = *flag;
            // Only switching on is restricted. A true for an action the type cannot have is turned
            // into a queued false with a warning, so the rest of the file still applies.
            if (enabled && !canEnableAfterCaptureAction(column.action, type)) {
                reader.warning(keyPath.join(u'.') + QStringLiteral(" cannot be switched on; kept off"));
                enabled = false;
            }
            mutations.push_back([s, action = column.action, type, enabled] {
                s->setAfterCaptureAction(action, type, enabled);
            });
        }
}

} // namespace ZelkConfigurationImporter
