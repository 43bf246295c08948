/*
 * Runs SandboxFileAccessManager against a temporary home, a private defaults file and a scripted
 * folder picker, and checks what it stores, returns and logs. The fixture's picker records its
 * arguments and answers at once with pickerAnswer, so a test sets that answer first, calls
 * choose(), and then inspects the result. The exportLocation key in the defaults is the state
 * shared with the manager: tests seed it directly and read it back after the manager has acted.
 */
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class SandboxFileAccessManagerTest : public ::testing::Test {
protected:
    // The order of these members matters, because they are constructed from top to bottom: the
    // path of defaults is computed from home, and manager is built from defaults. The picker
    // lambda reads pickerAnswer and pickerCalls when it is called, so a test can still change the
    // answer after the manager exists.
    TempHome home;
    RecordingLogger logger;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    // Left unset, it makes the picker report a cancellation.
    std::optional<QUrl> pickerAnswer;
    // Each picker call appends three entries, message, prompt and start folder, so last() is the
    // start folder of the latest call.
    QStringList pickerCalls;
    SandboxFileAccessManager manager{defaults,
                                     [this](const QString& message, const QString& prompt, const QUrl& start,
                                            SandboxFileAccessManager::FolderChosen chosen) {
                                         pickerCalls << message << prompt << start.toLocalFile();
                                         chosen(pickerAnswer);
                                     }};
    // What the picker's answer stored; unset while it has not answered.
    std::optional<std::optional<QUrl>> choose(const QString& message, const QString& prompt,
                                              const std::optional<QUrl>& start = std::nullopt) {
        // The outer optional says whether the callback ran, the inner one whether it delivered a
        // folder. The callback writes to this local by reference, so it has to run before choose()
        // returns.
        std::optional<std::optional<QUrl>> answer;
        manager.chooseExportDirectory(message, prompt, start,
                                      [&answer](const std::optional<QUrl>& stored) { answer = stored; });
        return answer;
    }
    QString defaultFolder() const {
        return QDir(home.filePath(QStringLiteral("Desktop"))).filePath(QStringLiteral("Zelk Rovozizoro"));
    }
};

TEST_F(SandboxFileAccessManagerTest, SeedsTheDefaultFolderOnTheDesktop) {
    defaults.set(QStringLiteral("exportLocation"), QString());
    EXPECT_EQ(manager.exportLocationPath(), defaultFolder());
    EXPECT_EQ(defaults.string(QStringLiteral("exportLocation")), defaultFolder());
    EXPECT_EQ(logger.entries(QStringLiteral("Default export location initialized")).size(), 1u);
    EXPECT_EQ(manager.resolvedExportDirectoryURL(), QUrl::fromLocalFile(defaultFolder()));
    // The folder itself is made by whoever writes into it.
    EXPECT_FALSE(QFileInfo::exists(defaultFolder()));
    // The second read finds the path stored by the first one, so the count of initialization lines
    // stays at 1.
    manager.exportLocationPath();
    EXPECT_EQ(logger.entries(QStringLiteral("Default export location initialized")).size(), 1u);
}

TEST_F(SandboxFileAccessManagerTest, FollowsTheDesktopFolderOfTheUsersDirectories) {
    // The manager already exists when this file is written, so the desktop folder has to be looked
    // up at the time of the call. $HOME in the entry must expand to the temporary home for the
    // paths to match.
    writeTestFile(home.filePath(QStringLiteral(".config/user-dirs.dirs")),
                  "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(manager.defaultExportDirectory().toLocalFile(),
              home.filePath(QStringLiteral("Schreibtisch/Zelk Rovozizoro")));
}

TEST_F(SandboxFileAccessManagerTest, StoresAChosenFolderStandardizedAndDropsForeignBookmarks) {
    defaults.set(QStringLiteral("exportLocation.bookmark"), QByteArray("from elsewhere"));
    // Standardizing drops the "." step, cancels "sub" against ".." and removes the trailing slash,
    // which leaves home/Shots.
    pickerAnswer = QUrl::fromLocalFile(home.filePath(QStringLiteral("Shots/./sub/../")));
    const auto answered = choose(QStringLiteral("Where?"), QStringLiteral("Choose Folder"));
    ASSERT_TRUE(answered);
    const std::optional<QUrl> chosen = *answered;
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->toLocalFile(), home.filePath(QStringLiteral("Shots")));
    EXPECT_EQ(defaults.string(QStringLiteral("exportLocation")), home.filePath(QStringLiteral("Shots")));
    EXPECT_FALSE(defaults.hasStoredValue(QStringLiteral("exportLocation.bookmark")));
    // No start folder was passed, so the picker is expected to open at the default one.
    EXPECT_EQ(pickerCalls,
              (QStringList{QStringLiteral("Where?"), QStringLiteral("Choose Folder"), defaultFolder()}));
    EXPECT_TRUE(logger.contains(QStringLiteral("Export directory picker accepted")));
    EXPECT_TRUE(manager.hasPersistedExportPermission());
}

TEST_F(SandboxFileAccessManagerTest, ACancelledPickerStoresNothing) {
    const QString before = manager.exportLocationPath();
    // std::in_place builds an engaged outer optional around an empty inner one: the callback ran
    // and delivered no folder. A plain std::nullopt would mean that it had not run.
    EXPECT_EQ(choose(QStringLiteral("m"), QStringLiteral("p"), QUrl::fromLocalFile(home.path())),
              std::optional<std::optional<QUrl>>(std::in_place));
    EXPECT_EQ(pickerCalls.last(), home.path());
    EXPECT_EQ(manager.exportLocationPath(), before);
    EXPECT_TRUE(logger.contains(QStringLiteral("Export directory picker cancelled")));
}

TEST_F(SandboxFileAccessManagerTest, OperationsNeverPromptAndScopedAccessDoesNothing) {
    defaults.set(QStringLiteral("exportLocation"), home.filePath(QStringLiteral("Out")));
    EXPECT_EQ(manager.ensureExportDirectoryForOperation(QStringLiteral("m")),
              QUrl::fromLocalFile(home.filePath(QStringLiteral("Out"))));
    EXPECT_TRUE(pickerCalls.isEmpty());

    const QUrl file = QUrl::fromLocalFile(home.filePath(QStringLiteral("Out/a.png")));
    const auto access = manager.beginAccessingURL(file);
    EXPECT_EQ(access.url, file);
    EXPECT_EQ(access.accessURL, file);
    EXPECT_FALSE(access.didStartAccessing);
    EXPECT_EQ(manager.withScopedAccess(file, [] { return 42; }), 42);
    // The exception has to leave withScopedAccess unchanged. The explicit int return type is
    // needed because a lambda that just throws would be deduced as returning void.
    EXPECT_THROW(manager.withScopedAccess(file, []() -> int { throw std::runtime_error("body"); }),
                 std::runtime_error);
    EXPECT_TRUE(logger.entries().size() <= 1u); // nothing logged for accesses
}

} // namespace
