#pragma once

#include "Platform/Foundation/Setting.h"
#include "Shared/Styles/AppearanceMode.h"
#include "ZelkConfigurationImportResult.h"
#include "ZelkConfigurationQuickAccessStores.h"
#include "ZelkConfigurationReader.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class OCRKeychainStoring;
class UserDefaults;
class ZelkConfigurationStores;

// A collected value waiting to be written into the settings.
using ZelkConfigurationMutation = std::function<void()>;
using ZelkConfigurationMutations = std::vector<ZelkConfigurationMutation>;

// Turns a configuration text into changes of the settings: every valid value, or with any error
// nothing at all. Runs on the main thread.
namespace ZelkConfigurationImporter {

struct PreparedImport {
    QList<ZelkConfigurationIssue> issues;
    ZelkConfigurationMutations mutations;
};

// `isStandardDomain`: the domain is the application's own, so the stores that keep their state
// there follow at once.
ZelkConfigurationImportResult importTOML(const QString& text, UserDefaults& defaults,
                                         ZelkConfigurationStores& stores, bool isStandardDomain = true);
PreparedImport prepareImport(const QString& text, UserDefaults& defaults, ZelkConfigurationStores& stores,
                             bool isStandardDomain = true);
// The second half of importTOML: with no error, the prepared changes applied to the domain and
// stores they were prepared from, which must not have changed since.
ZelkConfigurationImportResult applyPrepared(const PreparedImport& prepared, UserDefaults& defaults,
                                            ZelkConfigurationStores& stores, bool isStandardDomain = true);
void validateSchema(ZelkConfigurationReader& reader);

// What a collector applies to write a value into a declared setting.
template <typename T> auto storeInto(UserDefaults& defaults, const Setting<T>& setting) {
    return [d = &defaults, key = setting.name()](const auto& value) { d->set(key, QVariant(value)); };
}

// Generic collectors: an absent key adds nothing; a refused value adds its issue and no mutation.
void collectBool(ZelkConfigurationReader& reader, const QStringList& path,
                 ZelkConfigurationMutations& mutations, std::function<void(bool)> apply);
void collectString(ZelkConfigurationReader& reader, const QStringList& path,
                   ZelkConfigurationMutations& mutations, std::function<void(const QString&)> apply);
void collectEnumString(ZelkConfigurationReader& reader, const QStringList& path, const QStringList& allowed,
                       ZelkConfigurationMutations& mutations, std::function<void(const QString&)> apply);
void collectInt(ZelkConfigurationReader& reader, const QStringList& path, qint64 lower, qint64 upper,
                ZelkConfigurationMutations& mutations, std::function<void(qint64)> apply);
void collectDouble(ZelkConfigurationReader& reader, const QStringList& path, double lower, double upper,
                   ZelkConfigurationMutations& mutations, std::function<void(double)> apply);

// Sections
void collectGeneral(ZelkConfigurationReader& reader, UserDefaults& defaults, ZelkConfigurationStores& stores,
                    bool isStandardDomain, ZelkConfigurationMutations& mutations);
std::optional<AppearanceMode> appearanceMode(const QString& text);
void collectMenuBar(ZelkConfigurationReader& reader, ZelkConfigurationStores& stores,
                    ZelkConfigurationMutations& mutations);
// Stops at a refused screenshot format: no later capture key is read.
void collectCapture(ZelkConfigurationReader& reader, UserDefaults& defaults, ZelkConfigurationStores& stores,
                    ZelkConfigurationMutations& mutations);
// A key stays only with a model still listed whose server did not change; no key is ever written.
void collectCustomOCRModels(ZelkConfigurationReader& reader, UserDefaults& defaults,
                            OCRKeychainStoring* keychainStore, ZelkConfigurationMutations& mutations);
// Stops at a refused highlight colour: no later recording key is read.
void collectRecording(ZelkConfigurationReader& reader, UserDefaults& defaults,
                      ZelkConfigurationMutations& mutations);
void collectHistory(ZelkConfigurationReader& reader, UserDefaults& defaults,
                    ZelkConfigurationMutations& mutations);
// While a custom storage is configured, a differing provider, bucket, region or endpoint is kept
// as stored, with a warning.
void collectCloud(ZelkConfigurationReader& reader, UserDefaults& defaults,
                  ZelkConfigurationMutations& mutations);
void collectAnnotate(ZelkConfigurationReader& reader, UserDefaults& defaults,
                     ZelkConfigurationMutations& mutations);
// Stops at a refused position, trackpad mode or animation style: no later quick-access key is read.
void collectQuickAccess(ZelkConfigurationReader& reader, UserDefaults& defaults,
                        ZelkConfigurationStores& stores, ZelkConfigurationMutations& mutations);
// The slots named in quick_access.slots, or nothing when it names none.
std::optional<ZelkConfigurationQuickAccessStores::SlotAssignments>
quickAccessSlots(ZelkConfigurationReader& reader);
// The overlay keys live in `defaults`; everything else goes through the stores.
void collectShortcuts(ZelkConfigurationReader& reader, UserDefaults& defaults,
                      ZelkConfigurationStores& stores, ZelkConfigurationMutations& mutations);

} // namespace ZelkConfigurationImporter
