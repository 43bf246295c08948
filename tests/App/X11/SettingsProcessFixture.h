#pragma once

#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/PeerSkip.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <atspi/atspi.h>

// The settings window driven over the accessibility bus, without and with a compositing manager
// (the parameter): a test home whose captures go to `exportFolder`.
class SettingsProcessFixture : public ::testing::TestWithParam<bool> {
protected:
    TempHome home;
    QProcess app;
    QProcess compositor;
    QString exportFolder = home.filePath("Captures");

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
            ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
        ASSERT_LE(atspi_init(), 1);
        if (GetParam()) {
            compositor.start("xcompmgr", {});
            ASSERT_TRUE(compositor.waitForStarted());
        }
        UserDefaults defaults(home.filePath(".config/com.zelk.screenshot/defaults.json"));
        defaults.set("exportLocation", exportFolder);
        defaults.synchronize();
    }
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(5000))
                app.kill();
            app.waitForFinished(2000);
        }
        if (compositor.state() != QProcess::NotRunning) {
            compositor.terminate();
            compositor.waitForFinished(3000);
        }
    }
};
