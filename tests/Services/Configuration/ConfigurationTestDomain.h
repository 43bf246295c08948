#pragma once

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Configuration/ZelkConfigurationExporter.h"
#include "Services/Configuration/ZelkConfigurationImporter.h"
#include "support/FakeConfigurationStores.h"
#include "support/TempHome.h"

// A defaults domain of its own in a temporary home, with stores doubles.
struct ConfigurationTestDomain {
    TempHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    FakeConfigurationStores stores;
    ConfigurationTestDomain() { stores.defaults = &defaults; }

    ZelkConfigurationImportResult import(const QString& text) {
        return ZelkConfigurationImporter::importTOML(text, defaults, stores);
    }
    QString exported() { return ZelkConfigurationExporter::exportTOML(defaults, stores); }
};

inline QStringList issueMessages(const ZelkConfigurationImportResult& result) {
    QStringList texts;
    for (const auto& issue : result.issues)
        texts << issue.message;
    return texts;
}
