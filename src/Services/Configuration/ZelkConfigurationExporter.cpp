#include "ZelkConfigurationExporter.h"

#include "Platform/Foundation/UserDefaults.h"
#include "ZelkConfigurationStores.h"

namespace ZelkConfigurationExporter {

void writeRootKeys(SimpleTOMLWriter& writer, ZelkConfigurationStores& stores) {
    writer.root(QStringLiteral("schema_version"), schemaVersion);
    const QString version = stores.applicationVersion();
    writer.root(QStringLiteral("zurivedizoduvu_min_version"),
                version.isEmpty() ? QStringLiteral("1.20.0") : version);
}

QString exportTOML(UserDefaults& defaults, ZelkConfigurationStores& stores) {
    SimpleTOMLWriter writer;
    writeRootKeys(writer, stores);
    writeGeneral(writer, defaults, stores);
    writeMenuBar(writer, stores);
    writeCapture(writer, defaults, stores);
    writeRecording(writer, defaults);
    writeQuickAccess(writer, defaults, stores);
    writeHistory(writer, defaults);
    writeCloud(writer, defaults);
    writeAnnotate(writer, defaults);
    writeShortcuts(writer, defaults, stores);
    return writer.output();
}

bool boolValue(const UserDefaults& defaults, const QString& key, bool fallback) {
    return defaults.optionalBool(key).value_or(fallback);
}

qint64 integerValue(const UserDefaults& defaults, const QString& key, qint64 fallback) {
    const QVariant value = defaults.object(key);
    if (!UserDefaults::isNumber(value))
        return fallback;
    if (const std::optional<qint64> whole = defaults.optionalInteger(key))
        return *whole;
    return static_cast<qint64>(value.toDouble());
}

double doubleValue(const UserDefaults& defaults, const QString& key, double fallback) {
    return defaults.optionalDouble(key).value_or(fallback);
}

} // namespace ZelkConfigurationExporter

namespace ZelkConfigurationDefaultDocument {

QString toml(ZelkConfigurationStores& stores) {
    SimpleTOMLWriter writer;
    ZelkConfigurationExporter::writeRootKeys(writer, stores);
    writeGeneral(writer, stores);
    writeCapture(writer);
    writeRecording(writer);
    writeQuickAccess(writer);
    writeHistory(writer);
    writeCloud(writer);
    writeAnnotate(writer);
    writeShortcuts(writer);
    return writer.output();
}

} // namespace ZelkConfigurationDefaultDocument
