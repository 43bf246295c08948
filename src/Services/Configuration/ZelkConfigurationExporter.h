#pragma once

#include "Shared/Models/AfterCapture.h"
#include "SimpleTOMLWriter.h"

#include <QColor>
#include <QString>

class UserDefaults;
class ZelkConfigurationStores;

// Writes the current settings as a configuration text, table by table. Never fails: a missing
// setting is written as its fallback. Runs on the main thread.
namespace ZelkConfigurationExporter {

inline constexpr qint64 schemaVersion = 1;

QString exportTOML(UserDefaults& defaults, ZelkConfigurationStores& stores);
void writeRootKeys(SimpleTOMLWriter& writer, ZelkConfigurationStores& stores);

// Sections
void writeGeneral(SimpleTOMLWriter& writer, UserDefaults& defaults, ZelkConfigurationStores& stores);
QString language(const UserDefaults& defaults);
QString appearance(const UserDefaults& defaults);
void writeMenuBar(SimpleTOMLWriter& writer, ZelkConfigurationStores& stores);
void writeCapture(SimpleTOMLWriter& writer, UserDefaults& defaults, ZelkConfigurationStores& stores);
// One line of JSON, members sorted, never a key; "[]" when nothing readable is stored.
QString customModelsJSON(const UserDefaults& defaults);
void writeAfterCapture(SimpleTOMLWriter& writer, ZelkConfigurationStores& stores, CaptureType type);
void writeRecording(SimpleTOMLWriter& writer, UserDefaults& defaults);
void writeHistory(SimpleTOMLWriter& writer, UserDefaults& defaults);
void writeCloud(SimpleTOMLWriter& writer, UserDefaults& defaults);
void writeAnnotate(SimpleTOMLWriter& writer, UserDefaults& defaults);
// `defaults` is used only for play_sounds.
void writeQuickAccess(SimpleTOMLWriter& writer, UserDefaults& defaults, ZelkConfigurationStores& stores);
// `defaults` holds the overlay keys.
void writeShortcuts(SimpleTOMLWriter& writer, UserDefaults& defaults, ZelkConfigurationStores& stores);

} // namespace ZelkConfigurationExporter

// The text of a fresh installation: the default of every key. Reads no setting.
namespace ZelkConfigurationDefaultDocument {

QString toml(ZelkConfigurationStores& stores);
void writeGeneral(SimpleTOMLWriter& writer, ZelkConfigurationStores& stores);
void writeCapture(SimpleTOMLWriter& writer);
void writeAfterCapture(SimpleTOMLWriter& writer, CaptureType type);
void writeRecording(SimpleTOMLWriter& writer);
void writeHistory(SimpleTOMLWriter& writer);
void writeCloud(SimpleTOMLWriter& writer);
void writeAnnotate(SimpleTOMLWriter& writer);
void writeQuickAccess(SimpleTOMLWriter& writer);
void writeShortcuts(SimpleTOMLWriter& writer);

} // namespace ZelkConfigurationDefaultDocument
