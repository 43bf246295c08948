#pragma once

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Configuration/ZelkConfigurationExporter.h"
#include "Services/Configuration/ZelkConfigurationImporter.h"
#include "support/FakeConfigurationStores.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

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

// A file of tests/fixtures/configuration.
inline QString configurationFixture(const char* name) {
    QFile file(qEnvironmentVariable("ZR_SOURCE_DIR") + QStringLiteral("/tests/fixtures/configuration/") +
               QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// A fixture of refused values gives exactly these issues, and nothing of it is applied.
inline void expectFixtureRefusedWhole(ConfigurationTestDomain& d, const char* name,
                                      const QStringList& issues) {
    SCOPED_TRACE(name);
    const QString before = d.exported();
    const auto result = d.import(configurationFixture(name));
    EXPECT_EQ(issueMessages(result), issues);
    EXPECT_TRUE(result.hasErrors());
    EXPECT_EQ(result.appliedChangeCount, 0);
    EXPECT_EQ(d.exported().toStdString(), before.toStdString());
}
