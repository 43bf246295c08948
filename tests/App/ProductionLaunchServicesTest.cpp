/*
 * Runs the launch sequence with the production services on a database file filled with junk, while
 * scripted answers stand in for the user. The failure dialog returns after a failed repair and
 * after a cancelled reset, until the confirmed reset lets the coordinator start.
 */
#include "App/ProductionLaunchServices.h"
#include "App/AppCoordinator.h"
#include "App/AppDelegate.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/History/DatabaseManager.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include "ScriptedLaunchDialogs.h"
#include <QDir>
#include <deque>

#include <gtest/gtest.h>

namespace {

// A damaged database file: repair fails, reset moves it aside and a fresh database opens.
TEST(ProductionLaunchServices, DamagedDatabaseIsRepairedOrResetThroughTheDialogs) {
    TempHome home;
    RecordingLogger log;
    // The manager keeps static state, so it is cleared here and again at the end to keep this test
    // and others apart.
    DatabaseManager::clearCachedState();
    writeTestFile(DatabaseManager::defaultDatabaseURL(), QByteArray(4096, 'z'));
    UserDefaults defaults(home.filePath("d.json"));
    ProductionLaunchServices services;
    ScriptedLaunchDialogs dialogs;
    // The same number means different things by dialog: 0 first chooses repair, and at the end
    // confirms the reset. Five answers serve five dialogs; a sixth would get -1.
    dialogs.answers = {0, 1, 1, 1, 0}; // repair, reset -> cancel, reset -> confirm
    // The delegate holds plain pointers to these locals, so it is declared after them and
    // destroyed first.
    AppDelegate delegate(AppDelegate::Dependencies{&defaults,
                                                   &services,
                                                   &dialogs,
                                                   {},
                                                   [&] { return std::make_unique<AppCoordinator>(defaults); },
                                                   [] {},
                                                   {},
                                                   [] { return false; },
                                                   [] { return QString(); }});
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.coordinator(), nullptr);
    EXPECT_TRUE(dialogs.informatives[0].contains(DatabaseManager::defaultDatabaseURL()));
    EXPECT_TRUE(dialogs.informatives[1].contains("Repair did not succeed."));
    const auto reset = log.entries("Database reset during launch");
    ASSERT_EQ(reset.size(), 1u);
    // The reset must keep the damaged file unchanged in the archive, so the user's data is moved
    // and not lost.
    EXPECT_EQ(readTestFile(QDir(reset[0].context->value("archive")).filePath("zurivedizoduvu.db")),
              QByteArray(4096, 'z'));
    EXPECT_TRUE(DatabaseManager::prepare());
    delegate.applicationWillTerminate();
    DatabaseManager::clearCachedState();
}

} // namespace
