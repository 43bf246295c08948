/*
 * Exercises a shared library that is loaded only when its entry is first asked for. Both offer and
 * retain load it and give either the entry's answer or an error text; retain also counts a holder,
 * and release gives one holder back and unloads the library with the last. The system's zlib
 * serves as the library, so its file and a known entry are at hand. The last test covers
 * modulePath, which chooses a module's file from the place of the executable.
 */
#include "Platform/Foundation/OnDemandModule.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <zlib.h>

namespace {

// Asks the dynamic linker which file holds zlibVersion. The test program itself links zlib, so the
// library is in the process before a module opens it; isLoaded therefore tells of the module's own
// hold, not of the library's presence.
QString zlibPath() {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&zlibVersion), &info);
    return QString::fromLocal8Bit(info.dli_fname);
}

} // namespace

// zlib stands in for a module: zlibVersion is an entry without arguments that answers something.
TEST(OnDemandModuleTest, LoadsOnFirstOfferAndAnswersTheSameEveryTime) {
    OnDemandModule module(QStringLiteral("Compression"), zlibPath(), "zlibVersion");
    EXPECT_FALSE(module.isLoaded());
    const auto version = module.offer<const char>();
    ASSERT_TRUE(version.has_value()) << version.error().toStdString();
    // Compares the header's version with the running library's, so the test needs both from the
    // same zlib.
    EXPECT_STREQ(*version, ZLIB_VERSION);
    EXPECT_TRUE(module.isLoaded());
    // Compares pointers, not text: the second offer must give the very same address.
    EXPECT_EQ(module.offer<const char>(), version);
}

TEST(OnDemandModuleTest, MissingOrEntrylessModulesSayWhatCouldNotBeLoaded) {
    OnDemandModule missing(QStringLiteral("Movie support"), QStringLiteral("/nonexistent/module.so"),
                           "entry");
    const auto notThere = missing.offer<void>();
    ASSERT_FALSE(notThere.has_value());
    EXPECT_TRUE(
        notThere.error().startsWith(QStringLiteral("Movie support could not be loaded: /nonexistent")))
        << notThere.error().toStdString();
    EXPECT_FALSE(missing.isLoaded());

    // Here the file does load and only the entry's lookup fails; the module must still count as
    // not loaded.
    OnDemandModule damaged(QStringLiteral("Cut-out support"), zlibPath(), "zrNoSuchEntry");
    const auto noEntry = damaged.offer<void>();
    ASSERT_FALSE(noEntry.has_value());
    EXPECT_EQ(noEntry.error(), QStringLiteral("Cut-out support is damaged: %1 has no entry").arg(zlibPath()));
    EXPECT_FALSE(damaged.isLoaded());
}

TEST(OnDemandModuleTest, AHeldModuleIsUnloadedWithItsLastHolderAndLoadsAgainAfter) {
    OnDemandModule module(QStringLiteral("Compression"), zlibPath(), "zlibVersion");
    // Static, so that the lambda below can use them without a capture.
    static int unloads = 0;
    static const void* unloadedOffer = nullptr;
    const auto count = [](void* offer) {
        ++unloads;
        unloadedOffer = offer;
    };
    // Two retains make two holders: the first release leaves one and unloads nothing, the second
    // leaves none, runs the callback once and unloads.
    const auto first = module.retain<const char>();
    ASSERT_TRUE(first.has_value()) << first.error().toStdString();
    EXPECT_EQ(module.retain<const char>(), first);
    module.release(count);
    EXPECT_TRUE(module.isLoaded());
    EXPECT_EQ(unloads, 0);
    module.release(count);
    EXPECT_FALSE(module.isLoaded());
    EXPECT_EQ(unloads, 1);
    // The callback gets what the entry had answered, so an owner can tear that object down.
    EXPECT_EQ(unloadedOffer, *first);
    module.release(count); // one release too many is ignored
    EXPECT_EQ(unloads, 1);

    ASSERT_TRUE(module.retain<const char>().has_value());
    EXPECT_TRUE(module.isLoaded());
    module.release();
    EXPECT_FALSE(module.isLoaded());

    OnDemandModule missing(QStringLiteral("Movie support"), QStringLiteral("/nonexistent/module.so"),
                           "entry");
    EXPECT_FALSE(missing.retain<void>().has_value());
    EXPECT_FALSE(missing.isLoaded());
}

// The module search, over trees of empty files standing in for executables and modules.
TEST(OnDemandModuleTest, ModulesAreFoundBesideTheExecutableOfAMovedTreeOrUnpackedInstall) {
    QTemporaryDir root;
    const QString r = root.path();
    const auto touch = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    const QString build = r + QStringLiteral("/build");
    const QString built = build + QStringLiteral("/src/Platform/Media/m.so");
    // Lies under a directory that does not exist, so a result equal to it can only be the
    // fallback.
    const QString installed = QStringLiteral("/nonexistent/usr/lib/x86_64-linux-gnu/zurivedizoduvu/m.so");
    touch(built);
    touch(r + QStringLiteral("/moved/src/Platform/Media/m.so"));
    touch(r + QStringLiteral("/opt/app/lib/x86_64-linux-gnu/zurivedizoduvu/m.so"));
    struct Case {
        QString executable;
        QString found;
    };
    // The part of the path below the build directory, src/Platform/Media/m.so, is found again
    // below moved; for bin and libexec alike, the lib tree beside them is taken.
    const Case cases[] = {
        {build + QStringLiteral("/src/App/app"), built},
        {r + QStringLiteral("/moved/src/App/app"), r + QStringLiteral("/moved/src/Platform/Media/m.so")},
        {r + QStringLiteral("/opt/app/libexec/app"),
         r + QStringLiteral("/opt/app/lib/x86_64-linux-gnu/zurivedizoduvu/m.so")},
        {r + QStringLiteral("/opt/app/bin/app"),
         r + QStringLiteral("/opt/app/lib/x86_64-linux-gnu/zurivedizoduvu/m.so")},
        // Nothing beside it: the installed path, which then fails to load with its own error.
        {r + QStringLiteral("/elsewhere/bin/app"), installed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modulePath(build, built, installed, c.executable), c.found) << c.executable.toStdString();
}
