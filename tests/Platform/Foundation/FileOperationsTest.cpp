/*
 * Exercises the FileOperations helpers on real files in a temporary home: atomic writes, bounded
 * reads, claiming free names, moves and copies. The common rule under test is that existing data
 * is replaced only by writeAtomically, and there only if its optional callback agrees. Refusals
 * come back as error values, and the tests also look at the disk afterwards to see that nothing
 * was lost or left behind.
 */
#include "Platform/Foundation/FileOperations.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(FileOperations, WriteAtomicallyReplacesContentWholeAndReportsAMissingFolder) {
    TempHome home;
    const QString path = home.filePath(QStringLiteral("doc.txt"));
    ASSERT_TRUE(FileOperations::writeAtomically(path, "first"));
    ASSERT_TRUE(FileOperations::writeAtomically(path, "second"));
    EXPECT_EQ(readTestFile(path), QByteArray("second"));
    // The parent folder is not created on the way; its absence is reported as NotFound.
    const auto missing =
        FileOperations::writeAtomically(home.filePath(QStringLiteral("no/such/doc.txt")), "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, FileOperationError::Code::NotFound);
}

// Only a regular file is read: a FIFO (which would wait for a writer for ever), a device, a folder
// and a link are errors at once, as is a file past the bound.
TEST(FileOperations, ReadRegularFileReadsNothingElseAndNeverWaits) {
    TempHome home;
    const QString file = home.filePath(QStringLiteral("draft.json"));
    writeTestFile(file, "{}");
    EXPECT_EQ(FileOperations::readRegularFile(file), QByteArray("{}"));
    const QString fifo = home.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = home.filePath(QStringLiteral("link"));
    // The link leads to the very file that was just read with success, so it is refused for being
    // a link and not for its content.
    ASSERT_TRUE(QFile::link(file, link));
    for (const QString& path : {fifo, link, home.path(), QStringLiteral("/dev/zero"), home.filePath("none")})
        EXPECT_FALSE(FileOperations::readRegularFile(path)) << path.toStdString();
    // The file holds two bytes, one more than the bound of 1. The result is an error, not a
    // shortened text.
    EXPECT_FALSE(FileOperations::readRegularFile(file, 1));
}

TEST(FileOperations, NewFilesTakeTheFirstFreeNameWholeAndReplaceNothing) {
    TempHome home;
    const QString folder = home.filePath(QStringLiteral("out"));
    QDir().mkpath(folder + QStringLiteral("/shot 2.png")); // a folder in the way counts as taken
    writeTestFile(folder + QStringLiteral("/shot.png"), "old");
    // Maps the attempt number to a path, counting from 1: 1 gives "shot.png", 2 gives "shot
    // 2.png". Here 1 is taken by a file and 2 by a folder, so the first write lands on 3 and the
    // next one on 4.
    const auto candidate = [&](qint64 n) {
        return QDir(folder).filePath(n == 1 ? QStringLiteral("shot.png")
                                            : QStringLiteral("shot %1.png").arg(n));
    };
    const auto first = FileOperations::writeNewFile(candidate, "new");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, QDir(folder).filePath(QStringLiteral("shot 3.png")));
    // A larger body shows that the content arrives in full, not just its first part.
    const auto second = FileOperations::writeNewFile(candidate, QByteArray(100'000, 'z'));
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, QDir(folder).filePath(QStringLiteral("shot 4.png")));
    EXPECT_EQ(readTestFile(*first), QByteArray("new"));
    EXPECT_EQ(readTestFile(*second), QByteArray(100'000, 'z'));
    EXPECT_EQ(readTestFile(candidate(1)), QByteArray("old"));
    // No temporary file is left beside them.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"shot 2.png", "shot 3.png", "shot 4.png", "shot.png"}));

    // This candidate ignores the number and gives the same path each time. A missing folder
    // therefore has to end the search at once, as trying further numbers would never help.
    const auto missing = FileOperations::writeNewFile(
        [&](qint64) { return home.filePath(QStringLiteral("no/such/shot.png")); }, "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, FileOperationError::Code::NotFound);
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("no"))));
}

// Nothing is written between the calls, so each reservation must itself leave a file that blocks
// the name. The first name has no number and the second starts at 2.
TEST(FileOperations, ReservedNamesAreNeverTakenTwice) {
    TempHome home;
    const auto a =
        FileOperations::reserveUniqueFile(home.path(), QStringLiteral("Shot"), QStringLiteral("png"));
    const auto b =
        FileOperations::reserveUniqueFile(home.path(), QStringLiteral("Shot"), QStringLiteral("png"));
    const auto c =
        FileOperations::reserveUniqueFile(home.path(), QStringLiteral("Shot"), QStringLiteral("png"));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(QFileInfo(*a).fileName(), QStringLiteral("Shot.png"));
    EXPECT_EQ(QFileInfo(*b).fileName(), QStringLiteral("Shot 2.png"));
    EXPECT_EQ(QFileInfo(*c).fileName(), QStringLiteral("Shot 3.png"));
    // Unlike reserveUniqueFile, this takes one exact path and does not go on to another name when
    // it is taken.
    EXPECT_EQ(FileOperations::reserveNewFile(*a).error().code, FileOperationError::Code::AlreadyExists);
}

// A refused move must leave both files as they were. The same source then moves to a free name,
// which shows that the refusal was due to the target.
TEST(FileOperations, MoveNeverReplacesAnExistingFile) {
    TempHome home;
    const QString from = home.filePath(QStringLiteral("a.txt"));
    const QString to = home.filePath(QStringLiteral("b.txt"));
    writeTestFile(from, "mine");
    writeTestFile(to, "theirs");
    const auto moved = FileOperations::moveWithoutReplacing(from, to);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().code, FileOperationError::Code::AlreadyExists);
    EXPECT_EQ(readTestFile(from), QByteArray("mine"));
    EXPECT_EQ(readTestFile(to), QByteArray("theirs"));
    ASSERT_TRUE(FileOperations::moveWithoutReplacing(from, home.filePath(QStringLiteral("c.txt"))));
    EXPECT_FALSE(QFile::exists(from));
}

TEST(FileOperations, CopyTreeKeepsLinksAsLinks) {
    TempHome home;
    const QString src = home.filePath(QStringLiteral("src"));
    writeTestFile(src + QStringLiteral("/sub/f.txt"), "data");
    // The link points at the file system root: a copy that followed it would try to take in the
    // whole system instead of making one link.
    QFile::link(QStringLiteral("/"), src + QStringLiteral("/root-link"));
    const QString dst = home.filePath(QStringLiteral("dst"));
    ASSERT_TRUE(FileOperations::copyWithoutReplacing(src, dst));
    EXPECT_EQ(readTestFile(dst + QStringLiteral("/sub/f.txt")), QByteArray("data"));
    EXPECT_TRUE(QFileInfo(dst + QStringLiteral("/root-link")).isSymLink());
    EXPECT_FALSE(FileOperations::copyWithoutReplacing(src, dst)); // never into an existing path
}

} // namespace

// The callback has the last word on replacing. A refusal is not an error: the outer result still
// succeeds, and the bool inside tells whether the file was replaced.
TEST(FileOperationsTest, AtomicWriteAsksBeforeItReplaces) {
    TempHome home;
    const QString path = home.filePath(QStringLiteral("f.txt"));
    writeTestFile(path, "old");
    auto kept = FileOperations::writeAtomically(path, "new", [] { return false; });
    ASSERT_TRUE(kept);
    EXPECT_FALSE(*kept);
    EXPECT_EQ(readTestFile(path), "old");
    // Hidden files are counted too, since a temporary file may have a name that starts with a dot.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
    auto replaced = FileOperations::writeAtomically(path, "new", [] { return true; });
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(*replaced);
    EXPECT_EQ(readTestFile(path), "new");
}
