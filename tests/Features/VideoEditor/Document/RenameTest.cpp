/*
 * Checks the renaming of a movie file on disk and the texts and dates shown for a file. A rename
 * gets the source, the original it stands for, the typed name and a callback that moves the
 * metadata association; it returns either the new URLs or an error with a code and a description.
 * The tests pass the real metadata store's mover, one that only counts its calls, or one that
 * fails, to tell the file's move apart from the association's. The files lie in a temporary home.
 */
#include "Features/VideoEditor/Document/VideoEditorFileInfo.h"
#include "Services/Capture/Recording/RecordingMetadataStore.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace Info = VideoEditorFileInfo;

namespace {

struct VideoEditorRename : ::testing::Test {
    TempHome home;
    RecordingLogger log;
    // Needs the home built first, so it must stay declared after it.
    QString folder = home.filePath(QStringLiteral("Movies"));
    void SetUp() override { QDir().mkpath(folder); }
    QUrl file(const QString& name, const QByteArray& content = "movie") {
        writeTestFile(QDir(folder).filePath(name), content);
        return QUrl::fromLocalFile(QDir(folder).filePath(name));
    }
    QString path(const QString& name) const { return QDir(folder).filePath(name); }
};

} // namespace

TEST_F(VideoEditorRename, TrimmedNameKeepsTheExtensionAndMovesTheMetadata) {
    const QUrl source = file(QStringLiteral("Recording 1.mov"));
    RecordingMetadata record;
    record.samplesPerSecond = 60;
    record.mouseSamples = {{0, 0.5, 0.5, true}, {1, 0.6, 0.5, true}};
    // Saved under the old URL before the rename, so that loading it by the new URL afterwards
    // proves the association moved with the file.
    ASSERT_TRUE(RecordingMetadataStore::save(record, source));

    const auto renamed =
        Info::renameFile(source, source, QStringLiteral(" Demo \n"), RecordingMetadataStore::moveAssociation);
    ASSERT_TRUE(renamed) << renamed.error().description.toStdString();
    EXPECT_EQ(renamed->sourceURL, QUrl::fromLocalFile(path(QStringLiteral("Demo.mov"))));
    EXPECT_EQ(renamed->originalURL, renamed->sourceURL) << "the original was the same file";
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Recording 1.mov"))));
    EXPECT_EQ(readTestFile(path(QStringLiteral("Demo.mov"))), "movie");
    const auto moved = RecordingMetadataStore::load(renamed->sourceURL);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->mouseSamples.size(), 2u);

    // A copy standing for another file: only the source follows.
    const QUrl copy = file(QStringLiteral("copy"));
    // The original differs from the source here, so its URL must come back unchanged while the
    // source's becomes the new one.
    const QUrl original = file(QStringLiteral("original.mov"));
    const auto plain =
        Info::renameFile(copy, original, QStringLiteral("Clip"), RecordingMetadataStore::moveAssociation);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->sourceURL, QUrl::fromLocalFile(path(QStringLiteral("Clip")))) << "no extension, no dot";
    EXPECT_EQ(plain->originalURL, original);
    EXPECT_TRUE(log.contains(QStringLiteral("Renaming file")));
}

TEST_F(VideoEditorRename, RefusalsTouchNothing) {
    const QUrl source = file(QStringLiteral("a.mov"), "a");
    file(QStringLiteral("b.mov"), "b");
    // Counts the calls for the whole test: it must still be 0 after the refusals, the unchanged
    // name and the failed move, since the association may move only once the file has.
    int associationMoves = 0;
    const auto count = [&](const QUrl&, const QUrl&) -> std::expected<void, QString> {
        ++associationMoves;
        return {};
    };
    using Code = Info::RenameError::Code;
    // "b" collides because the source's extension is added before the check, making b.mov. The
    // blank name is empty once trimmed, and the others are path syntax, not file names.
    const std::pair<const char*, Code> refused[] = {
        {"b", Code::nameTaken},    {"  ", Code::invalidName}, {"x/y", Code::invalidName},
        {"..", Code::invalidName}, {".", Code::invalidName},
    };
    for (const auto& [name, code] : refused) {
        const auto result = Info::renameFile(source, source, QString::fromUtf8(name), count);
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error().code, code) << name;
    }
    EXPECT_EQ(Info::renameFile(source, source, QStringLiteral("b"), count).error().description,
              QStringLiteral("A file with this name already exists"));
    EXPECT_EQ(Info::renameFile(source, source, QString(), count).error().description,
              QStringLiteral("Filename cannot be empty"));
    EXPECT_EQ(readTestFile(path(QStringLiteral("a.mov"))), "a");
    EXPECT_EQ(readTestFile(path(QStringLiteral("b.mov"))), "b");
    EXPECT_EQ(associationMoves, 0);

    // The current name is no change; an over-long one is the system's error.
    const auto same = Info::renameFile(source, source, QStringLiteral("a "), count);
    // "a " trims to "a" and becomes a.mov, the source itself. That must count as success, not as a
    // name already taken.
    ASSERT_TRUE(same);
    EXPECT_EQ(same->sourceURL, source);
    // 300 letters exceed the 255 bytes that common Linux file systems allow for a name, so it is
    // the move itself that fails.
    const auto tooLong = Info::renameFile(source, source, QString(300, QLatin1Char('n')), count);
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error().code, Code::systemError);
    EXPECT_TRUE(tooLong.error().systemError);
    EXPECT_EQ(associationMoves, 0);

    // A failed association move is logged; the rename stands.
    const auto failing = [](const QUrl&, const QUrl&) -> std::expected<void, QString> {
        return std::unexpected(QStringLiteral("store unreadable"));
    };
    // This really moves a.mov to c.mov, so the source URL names no file from here on; the next
    // step relies on that.
    ASSERT_TRUE(Info::renameFile(source, source, QStringLiteral("c"), failing));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("c.mov"))));
    EXPECT_TRUE(log.contains(QStringLiteral("Metadata association move failed during rename")));

    // A file deleted meanwhile: the system's error, nothing created.
    const auto gone = Info::renameFile(source, source, QStringLiteral("d"), count);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().code, Code::systemError);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("d.mov"))));
}

TEST(VideoEditorFileFacts, ResolutionRatioSizeAndDates) {
    // The fraction is cut, so 1920.7 shows as 1920; an empty size gives a dash instead of zeros.
    EXPECT_EQ(Info::resolutionString({1920.7, 1080}), QStringLiteral("1920 \u00D7 1080"));
    EXPECT_EQ(Info::resolutionString({0, 0}), QStringLiteral("\u2014"));
    // Both sides are divided by their greatest common divisor: 2 here, 120 for 1920 by 1080.
    EXPECT_EQ(Info::aspectRatioString({1366, 768}), QStringLiteral("683:384"));
    EXPECT_EQ(Info::aspectRatioString({1920, 1080}), QStringLiteral("16:9"));
    // A side of less than one whole pixel leaves no ratio to show.
    EXPECT_EQ(Info::aspectRatioString({0.5, 10}), QStringLiteral("\u2014"));

    TempHome home;
    const QString file = home.filePath(QStringLiteral("clip.mov"));
    // Megabytes count in powers of ten: 12,345,678 bytes are 12.3 MB, where units of 1024 would
    // give 11.8.
    writeTestFile(file, QByteArray(12'345'678, 'x'));
    // The decimal sign follows the default locale, so it is pinned for this check. The default
    // holds for the whole process, hence the C locale set right after.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Info::fileSizeString(file), QStringLiteral("12.3 MB"));
    QLocale::setDefault(QLocale::c());
    ASSERT_TRUE(Info::fileModificationDate(file));
    // The file was written moments ago; a minute either way leaves room for a slow run.
    EXPECT_LE(std::abs(Info::fileModificationDate(file)->secsTo(QDateTime::currentDateTime())), 60);
    QFile::remove(file);
    // With the file gone, the size falls back to a dash and both dates are empty.
    EXPECT_EQ(Info::fileSizeString(file), QStringLiteral("\u2014"));
    EXPECT_FALSE(Info::fileCreationDate(file));
    EXPECT_FALSE(Info::fileModificationDate(file));
}
