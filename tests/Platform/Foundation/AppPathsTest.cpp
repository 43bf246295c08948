/*
 * Checks which runtime folder AppPaths accepts and how RuntimeDirectory turns $DISPLAY into a tag.
 * The folder test takes one path through a series of states, each built on the one before, so its
 * steps can't be reordered freely.
 */
#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/RuntimeDirectory.h"
#include "support/ScopedEnv.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat so that a link is described itself, not its target. The mask drops the file type:
// 040700 becomes 0700. A path that can't be read gives 0, as the struct starts zeroed.
mode_t modeOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Without $XDG_RUNTIME_DIR the folder is ours under the cache folder, where no other user can make
// it first; still only our own private directory is used.
TEST(AppPaths, RuntimeFolderUnderTheCacheFolderMustBePrivateAndOurs) {
    TempHome home;
    const QByteArray cache = QFile::encodeName(home.filePath("cache"));
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv cacheHome("XDG_CACHE_HOME", &cache);
    const QString expected = home.filePath(QStringLiteral("cache/zurivedizoduvu/runtime"));
    const QByteArray dir = QFile::encodeName(expected);

    EXPECT_EQ(AppPaths::runtimeDir(), expected);
    EXPECT_EQ(modeOf(expected), 0700u);
    EXPECT_EQ(AppPaths::runtimeDir(), expected) << "an existing private folder is used again";

    ::chmod(dir.constData(), 0755);
    EXPECT_EQ(AppPaths::runtimeDir(), std::nullopt) << "others can enter it";
    ::chmod(dir.constData(), 0700);

    // Only root may give a folder away, so other users skip this case. The owner is put back so
    // that the next refusal has the link as its cause.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.constData(), 65534, 65534), 0);
        EXPECT_EQ(AppPaths::runtimeDir(), std::nullopt) << "another user owns it";
        ASSERT_EQ(::chown(dir.constData(), 0, 0), 0);
    }

    ::rmdir(dir.constData());
    // The link's target is private and has the right owner, which leaves the link itself as the
    // one ground for refusal. The real folder had to be removed first, because symlink fails on an
    // existing path.
    QDir().mkpath(home.filePath("elsewhere"));
    ::chmod(QFile::encodeName(home.filePath("elsewhere")).constData(), 0700);
    ASSERT_EQ(::symlink(QFile::encodeName(home.filePath("elsewhere")).constData(), dir.constData()), 0);
    EXPECT_EQ(AppPaths::runtimeDir(), std::nullopt) << "a link to a private folder is not one";
    ::unlink(dir.constData());

    // Once the variable is set, its folder is preferred to the one under the cache folder.
    const QByteArray runtime = QFile::encodeName(home.filePath("run"));
    ScopedEnv set("XDG_RUNTIME_DIR", &runtime);
    EXPECT_EQ(AppPaths::runtimeDir(), home.filePath("run"));
}

TEST(AppPaths, DisplayTagNamesTheDisplayWithoutItsScreen) {
    // The screen number after the dot goes and a leading colon leaves no dash: "localhost:10.0"
    // gives "localhost-10". A slash becomes an underscore, so the tag stays a single path
    // component.
    const std::pair<const char*, const char*> cases[] = {
        {":0", "0"},        {":0.1", "0"}, {":12", "12"}, {"localhost:10.0", "localhost-10"},
        {"a/b:3", "a_b-3"}, {"", ""},
    };
    for (const auto& [display, tag] : cases) {
        const QByteArray value(display);
        ScopedEnv set("DISPLAY", &value);
        EXPECT_EQ(RuntimeDirectory::displayTag(), tag) << display;
    }
}

} // namespace
