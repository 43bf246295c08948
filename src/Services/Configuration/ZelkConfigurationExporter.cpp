/*
 * Assembles two configuration texts on a SimpleTOMLWriter: the current settings, and the defaults
 * of a fresh installation. Both begin with the same root keys and then call one function for each
 * group of tables, in a fixed order.
 */
#include "ZelkConfigurationExporter.h"

#include "Platform/Foundation/UserDefaults.h"
#include "ZelkConfigurationStores.h"

namespace ZelkConfigurationExporter {

void writeRootKeys(SimpleTOMLWriter& writer, ZelkConfigurationStores& stores) {
    // Root keys have to precede the first section: in TOML a key after a table header belongs to
    // that table.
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

} // namespace ZelkConfigurationExporter

namespace ZelkConfigurationDefaultDocument {

QString toml(ZelkConfigurationStores& stores) {
    SimpleTOMLWriter writer;
    ZelkConfigurationExporter::writeRootKeys(writer, stores);
    // Unqualified calls pick this namespace's own functions, which write defaults. No menu_bar
    // table is written, so importing this text queues no menu bar change.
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
