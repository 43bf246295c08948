#include "EditorFixture.h"

#include "Features/Annotate/Services/AnnotateSourceWriting.h"

#include <QBuffer>
#include <QImageReader>

using ::testing::Contains;

namespace {

using Road = AnnotateSourceWriting::Road;
using Outcome = AnnotateSourceWriting::Outcome;

// A one-pixel GIF: Qt reads GIFs but writes none, as many other formats.
const QByteArray onePixelGif = QByteArray::fromHex(
    "47494638396101000100800000ff000000000021f90400000000002c00000000010001000002024401003b");

QString formatOf(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QString::fromLatin1(QImageReader(&buffer).format());
}

// What Qt's reader calls each extension's bytes.
QString expectedFormat(const QString& extension) {
    const QString e = extension.toLower();
    return e == u"jpg" ? QStringLiteral("jpeg") : e;
}

class SourceWritingTest : public EditorFixture {
protected:
    SourceWritingTest() { services.writesFiles = true; }

    QUrl source(const QString& extension) {
        const QString name = QStringLiteral("shot.") + extension;
        if (extension == u"gif")
            return writeBytes(name, onePixelGif);
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString path = home.filePath(name);
        EXPECT_TRUE(
            image.save(path, extension == u"jpg" ? "JPEG" : extension.toUpper().toLatin1().constData()))
            << path.toStdString();
        return QUrl::fromLocalFile(path);
    }

    // Opens the file, draws, and sends the edit down the road; true once the editor is gone.
    bool drive(Road road, const QUrl& url) {
        if (!manager.openAnnotation(url))
            return false;
        AnnotateWindowController* editor = onlyController();
        editor->state().document().addAnnotation(rectangle());
        switch (road) {
        case Road::save:
            Q_EMIT editor->router()->annotateSave();
            if (!services.scriptedDialogs.savePanels.empty())
                return true; // asked for a new file: the editor stays until the panel answers
            break;
        case Road::copy:
            Q_EMIT editor->router()->annotateCopyAndClose();
            break;
        case Road::dragOut:
            editor->handleDragEnded(true);
            break;
        case Road::upload:
            services.fakeCloud.results.push_back(
                QuickAccessCloudUploadResult{QUrl("https://cdn.example/n"), "n"});
            editor->requestCloudUpload();
            break;
        case Road::reUpload:
            // An uploaded image edited since: Copy asks and uploads anew.
            editor->state().setCloudURL(QUrl(QStringLiteral("https://cdn.example/old")));
            editor->state().setCloudKey(QStringLiteral("old"));
            services.fakeCloud.results.push_back(
                QuickAccessCloudUploadResult{QUrl("https://cdn.example/n"), "n"});
            Q_EMIT editor->router()->annotateCopyAndClose();
            if (services.scriptedDialogs.cloudOverwrites.empty())
                return false;
            ScriptedAnnotateEditorDialogs::answer(services.scriptedDialogs.cloudOverwrites, true);
            break;
        }
        return windowGone();
    }
};

} // namespace

// Every road that writes a source over extension × road: the source is written in place in its own
// format, or Save proposes a new PNG file, or the source is left alone; an upload always sends bytes
// that match the uploaded file's extension.
TEST_F(SourceWritingTest, ExtensionTimesRoad) {
    const QStringList writable{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("JPEG"),
                               QStringLiteral("webp")};
    const QStringList foreign{QStringLiteral("gif"), QStringLiteral("bmp")};
    const Road roads[] = {Road::save, Road::copy, Road::dragOut, Road::upload, Road::reUpload};
    for (const QString& extension : writable + foreign) {
        for (const Road road : roads) {
            const QString label = QStringLiteral("%1, road %2").arg(extension).arg(int(road));
            SCOPED_TRACE(label.toStdString());
            const QUrl url = source(extension);
            const QByteArray before = readTestFile(url.toLocalFile());
            const bool inPlace = writable.contains(extension);
            const Outcome expected = inPlace              ? Outcome::writeInPlace
                                     : road == Road::save ? Outcome::proposeNewFile
                                                          : Outcome::leaveAlone;
            EXPECT_EQ(AnnotateSourceWriting::outcome(road, url), expected);
            services.fakeCloud.uploadedBytes.clear();
            ASSERT_TRUE(drive(road, url));

            const QByteArray after = readTestFile(url.toLocalFile());
            if (expected == Outcome::writeInPlace) {
                EXPECT_NE(after, before);
                EXPECT_EQ(formatOf(after), expectedFormat(extension));
                EXPECT_EQ(QImage::fromData(after).size(), QSize(40, 30)) << "the edit, not the original";
            } else {
                EXPECT_EQ(after, before) << "left as it was";
            }
            if (expected == Outcome::proposeNewFile) {
                ASSERT_EQ(services.scriptedDialogs.savePanelRequests.size(), 1u);
                EXPECT_EQ(services.scriptedDialogs.savePanelRequests.back().suggestedName,
                          QStringLiteral("shot_annotated.png"));
                services.scriptedDialogs.savePanels.clear();
                services.scriptedDialogs.savePanelRequests.clear();
                onlyController()->forceClose();
                ASSERT_TRUE(windowGone());
            }
            for (auto it = services.fakeCloud.uploadedBytes.cbegin();
                 it != services.fakeCloud.uploadedBytes.cend(); ++it) {
                EXPECT_EQ(formatOf(it.value()), expectedFormat(QFileInfo(it.key()).suffix()))
                    << it.key().toStdString();
                EXPECT_EQ(QFileInfo(it.key()).completeBaseName(), QStringLiteral("shot"));
            }
            if (road == Road::upload || road == Road::reUpload) {
                EXPECT_EQ(services.fakeCloud.uploadedBytes.size(), 1);
            }
            QFile::remove(url.toLocalFile());
        }
    }
    // Nothing is left of the upload renders, nor of their folders.
    for (const QString& path : services.fakeCloud.uploadedPaths) {
        if (path.startsWith(home.path()))
            continue; // a source uploaded as it is
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath())) << path.toStdString();
    }
}

// An upload from the bar writes nothing before the destination has taken it: a failed upload leaves
// the source as it was, and the editor open with its edit.
TEST_F(SourceWritingTest, FailedUploadWritesNothing) {
    const QUrl url = source(QStringLiteral("png"));
    const QByteArray before = readTestFile(url.toLocalFile());
    ASSERT_TRUE(manager.openAnnotation(url));
    AnnotateWindowController* editor = onlyController();
    editor->state().document().addAnnotation(rectangle());
    services.fakeCloud.results.push_back(std::unexpected(QStringLiteral("Zelk Cloud cannot be reached")));
    editor->requestCloudUpload();
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("Annotate cloud upload failed")); }));
    EXPECT_EQ(readTestFile(url.toLocalFile()), before);
    EXPECT_FALSE(services.events.join(u' ').contains(QStringLiteral("persist")));
    EXPECT_TRUE(editor->state().document().hasUnsavedChanges());
    EXPECT_THAT(services.fakeCloud.events, Contains(QStringLiteral("upload:shot.png")));
}

// The writer itself refuses every format it would not write truly.
TEST(AnnotateSourceWriting, FormatsByExtension) {
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    const auto file = [](const char* name) { return QUrl::fromLocalFile(QStringLiteral("/x/") + name); };
    EXPECT_EQ(AnnotateSourceWriting::writableFormat(file("a.PNG")), QStringLiteral("png"));
    EXPECT_EQ(AnnotateSourceWriting::writableFormat(file("a.jpeg")), QStringLiteral("jpeg"));
    for (const char* name : {"a.gif", "a.bmp", "a.tiff", "notes", "a.png.txt"}) {
        EXPECT_FALSE(AnnotateSourceWriting::writableFormat(file(name))) << name;
        EXPECT_FALSE(AnnotateSourceWriting::encodedForFile(image, file(name))) << name;
    }
    EXPECT_EQ(formatOf(*AnnotateSourceWriting::encodedForFile(image, file("a.webp"))),
              QStringLiteral("webp"));
    EXPECT_EQ(AnnotateSourceWriting::outcome(Road::save, std::nullopt), Outcome::proposeNewFile);
    EXPECT_EQ(AnnotateSourceWriting::outcome(Road::copy, std::nullopt), Outcome::leaveAlone);
}
