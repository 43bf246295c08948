#include "Features/Preferences/Managers/LoginItemManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/LoginItems/LoginItemService.h"
#include "Platform/LoginItems/XdgAutostartLoginItem.h"
#include "Services/Configuration/ZelkConfigurationService.h"
#include "Services/Configuration/ZelkConfigurationSyncCoordinator.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

QString launcherIn(const TempHome& home) {
    const QString path = home.filePath(QStringLiteral("opt/zelk rovozizoro/bin/zurivedizoduvu"));
    writeTestFile(path, "#!/bin/sh\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

} // namespace

TEST(XdgAutostartLoginItemTest, TurningOnWritesAValidEntryAndOffRemovesIt) {
    TempHome home;
    XdgAutostartLoginItem item({}, launcherIn(home));
    EXPECT_EQ(item.entryPath(), home.filePath(QStringLiteral(".config/autostart/zurivedizoduvu.desktop")));
    EXPECT_EQ(item.status(), LoginItemService::Status::notRegistered);

    ASSERT_TRUE(item.registerApp());
    EXPECT_EQ(item.status(), LoginItemService::Status::enabled);
    const QByteArray entry = readTestFile(item.entryPath());
    EXPECT_TRUE(entry.contains("Type=Application\n"));
    EXPECT_TRUE(entry.contains(
        "Exec=\"" + home.filePath(QStringLiteral("opt/zelk rovozizoro/bin/zurivedizoduvu")).toUtf8() +
        "\"\n"));
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {item.entryPath()});
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    EXPECT_TRUE(validate.readAllStandardOutput().trimmed().isEmpty());

    ASSERT_TRUE(item.unregisterApp());
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_EQ(item.status(), LoginItemService::Status::notRegistered);
    EXPECT_TRUE(item.unregisterApp()); // nothing to remove is no failure
}

TEST(XdgAutostartLoginItemTest, StatusReadsTheEntry) {
    TempHome home;
    const QString launcher = launcherIn(home);
    XdgAutostartLoginItem item({}, launcher);
    struct Case {
        const char* name;
        QByteArray text;
        LoginItemService::Status status;
    } cases[] = {
        {"hidden", XdgAutostartLoginItem::entryText(launcher) + "Hidden=true\n",
         LoginItemService::Status::notRegistered},
        {"hidden false", XdgAutostartLoginItem::entryText(launcher) + "Hidden=false\n",
         LoginItemService::Status::enabled},
        {"another program", "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n",
         LoginItemService::Status::notFound},
        {"no exec", "[Desktop Entry]\nType=Application\n", LoginItemService::Status::notFound},
        {"exec in another group", "[Other]\nExec=" + launcher.toUtf8() + "\n",
         LoginItemService::Status::notFound},
    };
    for (const Case& c : cases) {
        writeTestFile(item.entryPath(), c.text);
        EXPECT_EQ(item.status(), c.status) << c.name;
    }
    // Neither program there: no match by their (empty) canonical paths.
    XdgAutostartLoginItem uninstalled({}, QStringLiteral("/nowhere/zurivedizoduvu"));
    writeTestFile(uninstalled.entryPath(), "[Desktop Entry]\nExec=/nowhere/other\n");
    EXPECT_EQ(uninstalled.status(), LoginItemService::Status::notFound);
}

TEST(XdgAutostartLoginItemTest, ExecValuesQuoteWhatTheSpecificationReserves) {
    EXPECT_EQ(XdgAutostartLoginItem::execValue(QStringLiteral("/usr/bin/zurivedizoduvu")),
              QStringLiteral("/usr/bin/zurivedizoduvu"));
    EXPECT_EQ(XdgAutostartLoginItem::execValue(QStringLiteral("/opt/a b/$x\"y")),
              QStringLiteral("\"/opt/a b/\\\\$x\\\\\"y\""));
    EXPECT_EQ(XdgAutostartLoginItem::execValue(QStringLiteral("/opt/100%/z")),
              QStringLiteral("\"/opt/100%%/z\""));
    // A line break or tab in the path is an escape of the key-file layer: the entry stays one
    // line, and the path reads back whole rather than as an Exec line cut short.
    EXPECT_EQ(XdgAutostartLoginItem::execValue(QStringLiteral("/opt/a\nHidden=true/z")),
              QStringLiteral("\"/opt/a\\nHidden=true/z\""));
    for (const QString& path : {QStringLiteral("/opt/a\nHidden=true/z"), QStringLiteral("/opt/\tb\r/z "),
                                QStringLiteral("/opt/\u00a0x/z"), QStringLiteral("/opt/a\\n/\"q\"")}) {
        const auto entry = XdgAutostartLoginItem::readEntry(XdgAutostartLoginItem::entryText(path));
        EXPECT_EQ(entry.program, path);
        EXPECT_FALSE(entry.hidden);
        EXPECT_EQ(XdgAutostartLoginItem::entryText(path).count('\n'), 8);
    }
}

namespace {

class FailingLoginItems : public LoginItemService {
public:
    Status status() const override { return Status::requiresApproval; }
    std::expected<void, QString> registerApp() override { return std::unexpected(QStringLiteral("denied")); }
    std::expected<void, QString> unregisterApp() override {
        return std::unexpected(QStringLiteral("denied"));
    }
};

} // namespace

TEST(LoginItemManagerTest, LogsTheOutcomeAndAsksTheFileToFollowOnlyOnSuccess) {
    TempHome home;
    RecordingLogger logger;
    ZelkConfigurationSyncCoordinator::shared().start();
    XdgAutostartLoginItem item({}, launcherIn(home));
    LoginItemService::setShared(&item);

    LoginItemManager::setEnabled(true);
    EXPECT_TRUE(LoginItemManager::isEnabled());
    auto updated = logger.entries(QStringLiteral("Launch at login preference updated"));
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].context->value(QStringLiteral("enabled")), QStringLiteral("true"));
    EXPECT_EQ(ZelkConfigurationSyncCoordinator::shared().status().kind,
              ZelkConfigurationSyncCoordinator::Status::Kind::scheduled);
    ZelkConfigurationSyncCoordinator::shared().stop();
    ZelkConfigurationSyncCoordinator::shared().start();

    FailingLoginItems failing;
    LoginItemService::setShared(&failing);
    EXPECT_FALSE(LoginItemManager::isEnabled());
    LoginItemManager::setEnabled(false);
    EXPECT_EQ(logger.entriesWithPrefix(QStringLiteral("Launch at login preference update failed")).size(),
              1u);
    EXPECT_EQ(ZelkConfigurationSyncCoordinator::shared().status().kind,
              ZelkConfigurationSyncCoordinator::Status::Kind::idle);
    ZelkConfigurationSyncCoordinator::shared().stop();
    LoginItemService::setShared(nullptr);
}
