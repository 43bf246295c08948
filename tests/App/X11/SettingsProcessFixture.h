#pragma once

#include "ProcessTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/PeerSkip.h"

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atspi/atspi.h>

// The application run by a test on the test display, in a temporary home whose captures go to
// one folder, without or with a compositing manager (the test's parameter). Its controls are
// found over the accessibility bus.
class SettingsProcessFixture : public ::testing::TestWithParam<bool> {
protected:
    TempHome home;
    QProcess app;
    QProcess compositor;
    QString exportFolder = home.filePath("Captures");
    QString defaultsPath = home.filePath(".config/com.zelk.screenshot/defaults.json");

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
            ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
        ASSERT_LE(atspi_init(), 1);
        if (GetParam()) {
            compositor.start("xcompmgr", {});
            ASSERT_TRUE(compositor.waitForStarted());
        }
        UserDefaults defaults(defaultsPath);
        defaults.set("exportLocation", exportFolder);
        defaults.synchronize();
    }
    // Starts the application and waits until its launch sequence runs; the log of an earlier
    // launch in the same home does not count.
    void launch(const QProcessEnvironment& env) {
        const auto launches = [&] { return logText(home).count("App launch sequence started"); };
        const qsizetype before = launches();
        app.setProcessEnvironment(env);
        startApplication(app, {});
        ASSERT_TRUE(app.waitForStarted());
        ASSERT_TRUE(waitWhileRunning(
            app, [&] { return launches() > before; }, 30000))
            << logText(home).toStdString();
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
