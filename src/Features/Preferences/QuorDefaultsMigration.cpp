/*
 * Removes stored settings that equal an old set of default values, once per defaults store, and
 * leaves differing ones alone. run compares the simple values, the after-capture matrix and two
 * menu bar lists in turn, then sets a marker that makes later runs return at once. The comparison
 * can't tell a value the user chose from an identical old default, so both are removed.
 */
#include "QuorDefaultsMigration.h"

#include "Features/Preferences/PreferencesManager.h"
#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/CaptureOutputNaming.h"
#include "Services/Capture/CaptureSettings.h"
#include "Services/Capture/Recording/RecordingSettings.h"
#include "Services/Media/OCR/OCRSettings.h"
#include "Shared/Models/ApplicationSettings.h"
#include "Shared/Services/SoundManager.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace QuorDefaultsMigration {

namespace {
// Held in memory only, so it starts as false in each process and stays so until a run removes
// something.
bool g_didMigrateThisLaunch = false;
}

// Built on the first call and not during program start, so reading the setting names doesn't
// depend on the order in which static objects of different files are initialised.
const std::vector<std::pair<QString, QVariant>>& legacyDefaults() {
    static const std::vector<std::pair<QString, QVariant>> table{
        {SoundManager::playSounds.name(), true},
        {SoundManager::quickAccessPlaySounds.name(), true},
        {QuickAccessManager::enabledSetting.name(), true},
        {CaptureSettings::autoDetectWindowUnderCursor.name(), false},
        {CaptureSettings::showMagnifierByDefault.name(), false},
        {OCRSettings::successNotificationEnabled.name(), true},
        {RecordingSettings::rememberLastArea.name(), true},
        {RecordingSettings::format.name(), QStringLiteral("mov")},
        {CaptureOutputKinds::screenshotFileNameTemplate.name(),
         QStringLiteral("ZuriVedizoduvu_{datetime}_{ms}")},
        {CaptureOutputKinds::recordingFileNameTemplate.name(),
         QStringLiteral("ZuriVedizoduvu_Recording_{datetime}")},
    };
    return table;
}

// Compared as a whole: a missing or extra action, a missing cell or a single flipped value makes a
// stored matrix count as the user's own.
const QMap<QString, QMap<QString, bool>>& legacyAfterCaptureActions() {
    static const QMap<QString, QMap<QString, bool>> matrix{
        {QStringLiteral("save"), {{QStringLiteral("screenshot"), true}, {QStringLiteral("recording"), true}}},
        {QStringLiteral("copyFile"),
         {{QStringLiteral("screenshot"), true}, {QStringLiteral("recording"), true}}},
        {QStringLiteral("showQuickAccess"),
         {{QStringLiteral("screenshot"), true}, {QStringLiteral("recording"), true}}},
        {QStringLiteral("openAnnotate"),
         {{QStringLiteral("screenshot"), false}, {QStringLiteral("recording"), false}}},
    };
    return matrix;
}

// List equality is sensitive to order, so these 17 names must keep their exact sequence; sorting
// them would stop an old stored list from matching.
const QStringList& legacyMenuBarItemOrder() {
    static const QStringList order{
        QStringLiteral("captureArea"),         QStringLiteral("captureAreaAnnotate"),
        QStringLiteral("captureApplication"),  QStringLiteral("captureFullscreen"),
        QStringLiteral("captureActiveWindow"), QStringLiteral("scrollingCapture"),
        QStringLiteral("captureOCR"),          QStringLiteral("captureSmartElement"),
        QStringLiteral("captureObjectCutout"), QStringLiteral("recordScreen"),
        QStringLiteral("recordApplication"),   QStringLiteral("openAnnotate"),
        QStringLiteral("combineImages"),       QStringLiteral("editVideo"),
        QStringLiteral("cloudUploads"),        QStringLiteral("openHistory"),
        QStringLiteral("shortcutList"),
    };
    return order;
}

// Text matches text exactly, with case. A Boolean default is compared through numberAsBool, so the
// stored value need not have the Boolean type itself. Any other pairing, such as text against a
// Boolean default that numberAsBool doesn't convert, counts as different and is kept.
bool isEqual(const QVariant& current, const QVariant& legacy) {
    if (current.typeId() == QMetaType::QString && legacy.typeId() == QMetaType::QString)
        return current.toString() == legacy.toString();
    if (legacy.typeId() == QMetaType::Bool) {
        if (auto b = UserDefaults::numberAsBool(current))
            return *b == legacy.toBool();
    }
    return false;
}

namespace {

// The stored matrix as text → text → Boolean, or nothing when it does not decode to exactly that.
std::optional<QMap<QString, QMap<QString, bool>>> decodeMatrix(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // Empty or broken data and a top-level array end here, so run leaves the stored value in
    // place.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    QMap<QString, QMap<QString, bool>> matrix;
    const QJsonObject outer = doc.object();
    for (auto it = outer.begin(); it != outer.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        QMap<QString, bool> row;
        const QJsonObject inner = it.value().toObject();
        for (auto cell = inner.begin(); cell != inner.end(); ++cell) {
            // Strict on purpose of the comparison: a cell holding the number 1 instead of true
            // rejects the whole matrix, not just its row.
            if (!cell.value().isBool())
                return std::nullopt;
            row.insert(cell.key(), cell.value().toBool());
        }
        matrix.insert(it.key(), row);
    }
    return matrix;
}

} // namespace

// Returns whether this call removed anything. A call that finds the marker returns false but
// leaves the launch flag as the earlier run set it.
bool run(UserDefaults& defaults) {
    if (defaults.boolValue(markerKey))
        return false;
    bool changed = false;
    for (const auto& [key, legacy] : legacyDefaults()) {
        const QVariant current = defaults.object(key);
        // An invalid value means nothing is stored, so there is nothing to remove or count. A
        // stored recording format of "mov" is removed, while "mp4" stays.
        if (current.isValid() && isEqual(current, legacy)) {
            defaults.remove(key);
            changed = true;
        }
    }
    const QVariant matrixValue = defaults.object(PreferencesManager::afterCaptureActionsKey);
    // Only a byte array is decoded; a value of another type under this key is left as it is.
    if (matrixValue.typeId() == QMetaType::QByteArray) {
        const auto matrix = decodeMatrix(matrixValue.toByteArray());
        if (matrix && *matrix == legacyAfterCaptureActions()) {
            defaults.remove(PreferencesManager::afterCaptureActionsKey);
            changed = true;
        }
    }
    // An absent list gives no value and is skipped; a list that is present but empty is removed,
    // and one with entries stays.
    if (const auto hidden = defaults.optionalStringArray(ApplicationSettings::menuBarHiddenItemsKey);
        hidden && hidden->isEmpty()) {
        defaults.remove(ApplicationSettings::menuBarHiddenItemsKey);
        changed = true;
    }
    if (const auto order = defaults.optionalStringArray(ApplicationSettings::menuBarItemOrderKey);
        order && *order == legacyMenuBarItemOrder()) {
        defaults.remove(ApplicationSettings::menuBarItemOrderKey);
        changed = true;
    }
    g_didMigrateThisLaunch = changed;
    // Set even when nothing matched, and only after all removals: a run cut short before this line
    // is repeated, and the keys it already removed are simply skipped.
    defaults.set(markerKey, true);
    return changed;
}

bool didMigrateThisLaunch() {
    return g_didMigrateThisLaunch;
}

} // namespace QuorDefaultsMigration
