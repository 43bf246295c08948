#pragma once

#include "Platform/Foundation/UserDefaults.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>

#include <memory>

// What a store wrote under the key, read back as JSON.
inline QJsonDocument storedJson(UserDefaults& defaults, const QString& key) {
    return QJsonDocument::fromJson(defaults.data(key));
}

// A store's defaults domain in a fresh home, and the log of what the store warned about.
class StoreTest : public ::testing::Test {
protected:
    RecordingLogger logger;
    TempHome home;
    // A folder that can be swapped for a file, so that later writes fail.
    QString folder = home.filePath("config");
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(folder + "/defaults.json");

    void breakWrites() {
        QDir(folder).removeRecursively();
        writeTestFile(folder, "not a folder");
    }
    // The domain as a fresh process would read it.
    std::unique_ptr<UserDefaults> reopened() {
        return std::make_unique<UserDefaults>(folder + "/defaults.json");
    }
};
