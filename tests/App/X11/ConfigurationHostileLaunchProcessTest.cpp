// A config.toml made to hurt the reader, met at launch: the application starts all the same, says
// why the file was not applied in the Advanced pane and in a notification, and leaves the file as
// it was for the user to mend.
#include "AccessibleControls.h"
#include "ProcessTestSupport.h"
#include "SettingsProcessFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

class ConfigurationHostileLaunch : public SettingsProcessFixture {};

TEST_P(ConfigurationHostileLaunch, TheApplicationStartsNamesTheReasonAndLeavesTheFile) {
    // The notification texts are checked for every case, so without the service that records them
    // the test cannot run.
    if (qEnvironmentVariableIsEmpty("ZR_FAKE_NOTIFICATIONS_LOG"))
        ZR_SKIP_WITHOUT_PEER("needs the fake notification service of scripts/test");
    const QByteArray head = "schema_version = 1\n";
    // Each reason is only the start of the expected message, cut off within the quoted line where
    // there is one. The nesting cases go to 100,000 levels against a limit of 32, and the template
    // has 200,000 characters against 4096.
    const struct Case {
        const char* name;
        QByteArray text;
        QString reason;
    } cases[] = {
        {"a key of 100,000 parts", head + "a" + QByteArray(".a").repeated(99999) + " = 1\n",
         "Invalid TOML at line 2: nested deeper than 32 levels: a.a.a"},
        {"a header of 100,000 parts", head + "[b" + QByteArray(".b").repeated(99999) + "]\n",
         "Invalid TOML at line 2: nested deeper than 32 levels: [b.b.b"},
        {"arrays nested 100,000 deep",
         head + "c = " + QByteArray(100000, '[') + QByteArray(100000, ']') + "\n",
         "Invalid TOML at line 2: nested deeper than 32 levels: c = [[["},
        {"a document over 1 MiB", head + "d = \"" + QByteArray(1024 * 1024, 'd') + "\"\n",
         "config.toml is larger than 1 MiB"},
        {"a template of raw control characters",
         head + "[capture.naming]\nscreenshot_template = \"" + QByteArray(200000, '\x01') + "\"\n",
         "capture.naming.screenshot_template must be at most 4096 characters long"},
    };
    const QString config = home.filePath(".config/zelk-screenshot/config.toml");
    const QString title = QStringLiteral("config.toml was not applied");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the launch, so the application meets the file as it starts and not as a
        // live edit.
        writeTestFile(config, c.text);
        // All cases share one home, so notifications and log lines of earlier cases are still
        // there. Each wait below looks for growth over these counts.
        const qsizetype notifiedBefore = notificationBodies(title).size();
        const qsizetype failuresBefore = logText(home).count("TOML configuration auto-apply failed");
        // The launch sync: checked, or failed on a file it cannot read.
        const auto syncs = [&] {
            const QString log = logText(home);
            return log.count("TOML configuration sync checked") +
                   log.count("TOML configuration background sync failed");
        };
        const qsizetype syncsBefore = syncs();
        launch(environmentFor(home, true));
        // A fatal failure inside launch() ends only that function, so the test has to stop itself
        // here.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitServing(
            app, [&] { return logText(home).count("TOML configuration auto-apply failed") > failuresBefore; },
            30000))
            << logText(home).right(1500).toStdString();

        // Named once in a notification...
        ASSERT_TRUE(waitServing(
            app, [&] { return notificationBodies(title).size() > notifiedBefore; }, 15000))
            << "no notification; the log:\n"
            << logText(home).right(1500).toStdString();
        // last() needs a list that is not empty, which the wait above has made sure of. Failure
        // output is cut to 300 characters.
        EXPECT_TRUE(notificationBodies(title).last().startsWith(c.reason))
            << notificationBodies(title).last().left(300).toStdString();

        // ...and in the Advanced pane's sync row, also after the launch sync met the edited file.
        ASSERT_TRUE(send(home, "zurivedizoduvu://settings/advanced"));
        // Reads the accessible names afresh at each call, so it can be polled now and asked once
        // more after the sync.
        const auto paneNames = [&] {
            for (const QString& name : accessibleNames(app.processId()))
                if (name.startsWith(c.reason))
                    return true;
            return false;
        };
        EXPECT_TRUE(waitServing(app, paneNames, 15000)) << logText(home).right(1500).toStdString();
        // The sync may come before or after the pane is opened; counting from before the launch
        // covers both orders.
        ASSERT_TRUE(waitServing(
            app, [&] { return syncs() > syncsBefore; }, 30000))
            << logText(home).right(1500).toStdString();
        // Asked again without waiting: the finished sync must not have replaced the reason in the
        // row.
        EXPECT_TRUE(paneNames());

        app.terminate();
        // The next case launches through the same process object, so this instance has to be gone
        // first.
        ASSERT_TRUE(app.waitForFinished(15000));
        // NormalExit rules out a crash, such as a stack overflow from deep nesting; the exit code
        // is not looked at.
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(readTestFile(config), c.text) << "the file stays as the user left it";
    }
}

INSTANTIATE_TEST_SUITE_P(Compositing, ConfigurationHostileLaunch, ::testing::Values(false, true),
                         [](const auto& test) {
                             return test.param ? "WithCompositor" : "WithoutCompositor";
                         });

} // namespace
