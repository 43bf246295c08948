#pragma once

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Configuration/ZelkConfigurationService.h"
#include "support/FakeConfigurationStores.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

// The service over a temporary home, a defaults domain of its own and the stores doubles.
struct ConfigurationServiceFixture : ::testing::Test {
    TempHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    FakeConfigurationStores stores;
    ZelkConfigurationService service{
        defaults, {home.path(), home.filePath(QStringLiteral(".config"))}, &stores};

    QString configPath() const {
        return home.filePath(QStringLiteral(".config/zelk-screenshot/config.toml"));
    }
    QUrl configURL() const { return QUrl::fromLocalFile(configPath()); }
};
