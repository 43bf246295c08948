/*
 * Runs UserFiles on real files, links, pipes and folders in a temporary directory. One test checks
 * that read returns promptly with either bytes or an error code, the other how keepCopy and
 * setAside preserve a bad file under a new name.
 */
#include "Platform/Foundation/UserFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A failed ASSERT leaves only this helper, and the calling test goes on. The file is closed on
// return, so the bytes are on disk before the caller reads them.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Whatever a path names, the reader answers at once: the bytes of a regular file (or a link to
// one) within the cap, else why not.
TEST(UserFiles, ReadsRegularFilesOnlyWithinTheCapAndNeverWaits) {
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    write(at("plain"), "hello");
    write(at("big"), QByteArray(11, 'x'));
    // With the cap of 10 used below, 10 bytes pass and 11 are too large: the cap is inclusive.
    write(at("exact"), QByteArray(10, 'x'));
    ASSERT_TRUE(QFile::link(at("plain"), at("link")));
    // A link whose target is absent counts as notFound, just like a missing name.
    ASSERT_TRUE(QFile::link(at("gone"), at("dangling")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(at("fifo"), at("fifo-link")));
    QDir().mkpath(at("folder"));
    using C = UserFileError::Code;
    const struct {
        const char* name;
        // Empty when the read should succeed; bytes is compared only then.
        std::optional<C> error;
        QByteArray bytes;
    } cases[] = {
        {"plain", std::nullopt, "hello"},
        {"link", std::nullopt, "hello"},
        {"exact", std::nullopt, QByteArray(10, 'x')},
        {"big", C::tooLarge, {}},
        {"missing", C::notFound, {}},
        {"dangling", C::notFound, {}},
        {"fifo", C::notRegularFile, {}},
        {"fifo-link", C::notRegularFile, {}},
        {"folder", C::notRegularFile, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer timer;
        timer.start();
        const auto read = UserFiles::read(at(c.name), 10);
        EXPECT_LT(timer.elapsed(), 2000);
        if (c.error) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().code, *c.error);
        } else {
            ASSERT_TRUE(read) << read.error().message.toStdString();
            EXPECT_EQ(*read, c.bytes);
        }
    }
    // The code is shared with folders, so the message tells what was found.
    EXPECT_EQ(UserFiles::read(at("fifo"), 10).error().message, QStringLiteral("a named pipe"));
}

// Set aside: the file moves to a new name beside it, never over another. Kept copies: one per
// content, however often the same bad bytes are met.
TEST(UserFiles, SetAsideMovesAndKeepCopyKeepsOnePerContent) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("index.json"));
    write(path, "bad");
    const auto first = UserFiles::keepCopy(path, QStringLiteral("corrupt"), "bad");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isNew);
    // Same label and same bytes: the existing copy is reported with isNew false, and no second
    // file is made.
    const auto again = UserFiles::keepCopy(path, QStringLiteral("corrupt"), "bad");
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->isNew);
    EXPECT_EQ(again->path, first->path);
    // keepCopy leaves the original in place, unlike setAside below.
    EXPECT_TRUE(QFile::exists(path));
    // The bytes come from the argument, not the file, which still holds "bad". New content gets
    // its own copy, so three calls leave two files.
    const auto other = UserFiles::keepCopy(path, QStringLiteral("corrupt"), "worse");
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->isNew);
    EXPECT_NE(other->path, first->path);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("index.json.corrupt-*")}, QDir::Files).size(), 2);

    const auto moved = UserFiles::setAside(path, QStringLiteral("unreadable"));
    ASSERT_TRUE(moved);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFileInfo(*moved).fileName().startsWith(QStringLiteral("index.json.unreadable-")));
    // The first setAside took the file away, so it is written again. The same label must now yield
    // another name.
    write(path, "bad again");
    const auto second = UserFiles::setAside(path, QStringLiteral("unreadable"));
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *moved);
}

} // namespace
