/*
 * Copies files, file lists and rendered images through the clipboard helper and reads the
 * application's real clipboard back to see which formats arrived. The tests also follow the
 * helper's record of the files it put there: it must match after a file copy, and stop matching
 * once other content takes over. Paths, settings and temporary captures live in a temporary home,
 * while the clipboard is shared by the tests, so each one writes the content it depends on.
 */
#include "Services/Clipboard/ClipboardHelper.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "support/LogMatching.h"
#include "support/TempHome.h"

#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The members are built in the order declared: the settings need the home, the file access needs
// the settings, and the helper takes pointers to both. Moving one up would hand out something not
// yet built.
class ClipboardHelperTest : public ::testing::Test {
protected:
    TempHome home;
    RecordingLogger logger;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    SandboxFileAccessManager access{defaults};
    QString temporary = home.filePath(QStringLiteral("Captures"));
    // The temporary folder is given as a function, which is asked when it is needed and reads the
    // member's value at that time.
    ClipboardHelper helper{{QGuiApplication::clipboard(), &defaults, &access, [this] { return temporary; }}};

    const QMimeData* clipboard() const { return QGuiApplication::clipboard()->mimeData(); }
    // Writes a small red PNG into the temporary home and returns its path; the same name again
    // overwrites the file.
    QString pngFile(const QString& name) const {
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString path = home.filePath(name);
        image.save(path, "PNG");
        return path;
    }
};

TEST_F(ClipboardHelperTest, ImageTypesByExtensionInAnyCase) {
    // The two upper-case names show that case is ignored. A known extension of another kind and a
    // missing one both give no type.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"a.png", QStringLiteral("image/png")},
        {"a.PNG", QStringLiteral("image/png")},
        {"a.jpg", QStringLiteral("image/jpeg")},
        {"a.JPEG", QStringLiteral("image/jpeg")},
        {"a.webp", QStringLiteral("image/webp")},
        {"a.tif", QStringLiteral("image/tiff")},
        {"a.gif", QStringLiteral("image/gif")},
        {"a.txt", std::nullopt},
        {"noextension", std::nullopt},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(ClipboardHelper::pasteboardImageType(QLatin1String(name)), type) << name;
}

TEST_F(ClipboardHelperTest, AnImageFileGoesOnAsFileBytesAndPicture) {
    const QString path = pngFile(QStringLiteral("shot.png"));
    helper.copyImage(QUrl::fromLocalFile(path));
    const QMimeData* data = clipboard();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    // The form file managers read: the action on the first line, then the encoded URL.
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")),
              "copy\n" + QUrl::fromLocalFile(path).toEncoded());
    // The file's own bytes are expected, not a picture decoded and encoded again.
    EXPECT_EQ(data->data(QStringLiteral("image/png")), readTestFile(path));

    EXPECT_TRUE(helper.isReferencedByGeneralPasteboard(QUrl::fromLocalFile(path)));
    // The same file by a detour. No folder "x" was made, so the match depends on tidying the path
    // and not on walking it.
    EXPECT_TRUE(helper.isReferencedByGeneralPasteboard(
        QUrl::fromLocalFile(home.filePath(QStringLiteral("x/../shot.png")))));
    EXPECT_FALSE(helper.isReferencedByGeneralPasteboard(
        QUrl::fromLocalFile(home.filePath(QStringLiteral("other.png")))));
    // Someone else copies: the record no longer matches.
    QGuiApplication::clipboard()->setText(QStringLiteral("another application"));
    EXPECT_FALSE(helper.isReferencedByGeneralPasteboard(QUrl::fromLocalFile(path)));
}

TEST_F(ClipboardHelperTest, AJpegGetsItsBytesAndAPngRendition) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString path = home.filePath(QStringLiteral("photo.JPG"));
    ASSERT_TRUE(image.save(path, "JPEG"));
    helper.copyImage(QUrl::fromLocalFile(path));
    // The JPEG bytes are passed on unchanged. The PNG is a new encoding, so the test only checks
    // that it decodes.
    EXPECT_EQ(clipboard()->data(QStringLiteral("image/jpeg")), readTestFile(path));
    EXPECT_FALSE(QImage::fromData(clipboard()->data(QStringLiteral("image/png")), "PNG").isNull());
}

TEST_F(ClipboardHelperTest, ATextFileGetsItsURLButNoImageBytes) {
    const QString path = home.filePath(QStringLiteral("notes.txt"));
    // Plain text cannot be decoded as an image, which leads the helper to offer the file alone and
    // log that it did.
    writeTestFile(path, "hello");
    helper.copyImage(QUrl::fromLocalFile(path));
    EXPECT_EQ(clipboard()->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_FALSE(clipboard()->hasFormat(QStringLiteral("image/png")));
    EXPECT_TRUE(logger.contains(QStringLiteral("Image decode failed, file/data-only")));
}

TEST_F(ClipboardHelperTest, MissingFilesAndEmptyListsLeaveTheClipboardAlone) {
    // Known content is put there first, so that any write by the three calls below would show.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    helper.copyImage(QUrl::fromLocalFile(home.filePath(QStringLiteral("gone.png"))));
    helper.copyMediaFile(QUrl::fromLocalFile(home.filePath(QStringLiteral("gone.mov"))));
    helper.copyFileURLs({});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(logger.entries(QStringLiteral("File not found"))[0].context->value(QStringLiteral("file")),
              QStringLiteral("gone.png"));
    EXPECT_TRUE(logger.contains(QStringLiteral("Media file not found")));
    // A copy that failed must not leave a record of its file behind.
    EXPECT_FALSE(helper.isReferencedByGeneralPasteboard(
        QUrl::fromLocalFile(home.filePath(QStringLiteral("gone.png")))));
}

TEST_F(ClipboardHelperTest, MediaFilesAndFileListsGoOnAsFiles) {
    const QString movie = home.filePath(QStringLiteral("clip.mov"));
    // Not a playable movie: the file just has to exist, as its content plays no part in what is
    // checked.
    writeTestFile(movie, "moov");
    helper.copyMediaFile(QUrl::fromLocalFile(movie));
    EXPECT_EQ(clipboard()->urls(), QList<QUrl>{QUrl::fromLocalFile(movie)});
    EXPECT_EQ(clipboard()->text(), movie);
    const auto written = logger.entries(QStringLiteral("Media file URL written to clipboard"));
    ASSERT_EQ(written.size(), 1u);
    // The log context holds text, so the count of URLs read back is compared as a string.
    EXPECT_EQ(written[0].context->value(QStringLiteral("readbackCount")), QStringLiteral("1"));

    const QList<QUrl> files{QUrl::fromLocalFile(movie),
                            QUrl::fromLocalFile(pngFile(QStringLiteral("b.png")))};
    helper.copyFileURLs(files);
    EXPECT_EQ(clipboard()->urls(), files);
    // The second file is asked for, which shows that the record covers more than the first entry
    // of a list.
    EXPECT_TRUE(helper.isReferencedByGeneralPasteboard(files[1]));
}

TEST_F(ClipboardHelperTest, ARenderedImageGetsATemporaryFileInTheStoredFormat) {
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::green);
    // With "tiff" stored, the temporary file is still expected to be a PNG, as the pattern below
    // shows.
    defaults.set(QStringLiteral("screenshot.format"), QStringLiteral("tiff"));
    helper.copyImage(image);
    const QStringList made = QDir(temporary).entryList(QDir::Files);
    ASSERT_EQ(made.size(), 1);
    // The 36 characters are those of a UUID, 32 upper-case hex digits and 4 hyphens, so each copy
    // gets a name of its own.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ZuriVedizoduvu_clipboard_[0-9A-F-]{36}\\.png$"))
                    .match(made[0])
                    .hasMatch())
        << made[0].toStdString();
    EXPECT_EQ(clipboard()->urls(), QList<QUrl>{QUrl::fromLocalFile(QDir(temporary).filePath(made[0]))});

    // A format passed in takes the place of the stored one. The PNG of the first copy is still in
    // the folder, so the files are counted by extension.
    helper.copyImage(image, ImageFormatOption::webp);
    EXPECT_EQ(QDir(temporary).entryList({QStringLiteral("*.webp")}, QDir::Files).size(), 1);
    EXPECT_TRUE(clipboard()->hasFormat(QStringLiteral("image/webp")));
    EXPECT_TRUE(clipboard()->hasFormat(QStringLiteral("image/png")));
}

TEST_F(ClipboardHelperTest, ARenderedImageFallsBackToThePictureWhenNoFileCanBeWritten) {
    // A plain file takes the folder's path, so the folder cannot be created and writing the
    // temporary image fails.
    writeTestFile(temporary, "a file where the folder goes");
    QImage image(3, 3, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    helper.copyImage(image, ImageFormatOption::png);
    EXPECT_TRUE(containsEntryStartingWith(logger, QStringLiteral("Temp file write failed")));
    EXPECT_TRUE(clipboard()->hasImage());
    // With no file written there must be no URL, or a paste would point at nothing.
    EXPECT_TRUE(clipboard()->urls().isEmpty());
}

TEST_F(ClipboardHelperTest, BitmapsCarryTheirResolutionAndEndTheFileRecord) {
    // Scale 1 means 72 dots per inch, and a scale below 1 counts as 1. Divided by 0.0254 metres
    // per inch, 72 gives 2834.6, rounded to 2835, and 144 gives 5669.3, rounded to 5669.
    EXPECT_EQ(ClipboardHelper::bitmapResolution(0.5).pixelsPerMeter, 2835);
    EXPECT_EQ(ClipboardHelper::bitmapResolution(1).dpi, 72);
    EXPECT_EQ(ClipboardHelper::bitmapResolution(2).dpi, 144);
    EXPECT_EQ(ClipboardHelper::bitmapResolution(2).pixelsPerMeter, 5669);

    const QString path = pngFile(QStringLiteral("shot.png"));
    // A file copy comes first so that there is a record for the bitmap copy to end.
    helper.copyImage(QUrl::fromLocalFile(path));
    QImage bitmap(5, 5, QImage::Format_ARGB32);
    bitmap.fill(Qt::cyan);
    EXPECT_TRUE(QCoro::waitFor(helper.copyBitmap(bitmap, 2.0)));
    const QImage pasted = QImage::fromData(clipboard()->data(QStringLiteral("image/png")), "PNG");
    EXPECT_EQ(pasted.size(), QSize(5, 5));
    // The resolution for scale 2 must survive in the PNG itself, while the pixel size stays 5 by
    // 5.
    EXPECT_EQ(pasted.dotsPerMeterX(), 5669);
    EXPECT_FALSE(helper.isReferencedByGeneralPasteboard(QUrl::fromLocalFile(path)));
    // A null image cannot be encoded, so the copy reports false and logs it.
    EXPECT_FALSE(QCoro::waitFor(helper.copyBitmap(QImage(), 1.0)));
    EXPECT_TRUE(logger.contains(QStringLiteral("Bitmap clipboard encode failed")));
}

TEST_F(ClipboardHelperTest, OffMainCopyWritesTheSameItem) {
    const QString path = pngFile(QStringLiteral("async.png"));
    // Waits for the task to finish before reading, as the clipboard is not sure to hold the file
    // until then.
    QCoro::waitFor(helper.copyImageOffMain(QUrl::fromLocalFile(path)));
    EXPECT_EQ(clipboard()->data(QStringLiteral("image/png")), readTestFile(path));
    EXPECT_TRUE(helper.isReferencedByGeneralPasteboard(QUrl::fromLocalFile(path)));
}

} // namespace
