#include "CanvasTestFixture.h"

#include "Features/Annotate/Components/AnnotateCanvasView.h"
#include "Features/Annotate/Components/AnnotateDropZoneView.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QLabel>
#include <QMimeData>

class CanvasDropTest : public CanvasTest {
protected:
    QString writeImage(const QString& name, QColor color) {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = home.filePath(name);
        image.save(path);
        return path;
    }
};

TEST_F(CanvasDropTest, AFileBecomesTheBaseImageOfAnEmptyEditorAndStaysInPlace) {
    AnnotateState empty(defaults);
    AnnotateCanvasView host(empty);
    host.resize(600, 400);
    settle();
    EXPECT_TRUE(host.dropZone()->isVisibleTo(&host));
    const QString path = writeImage("dropped.png", Qt::green);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(home.filePath("notes.txt")), QUrl::fromLocalFile(path)});
    writeTestFile(home.filePath("notes.txt"), "hello");
    ASSERT_TRUE(host.handleDrop(mime));
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return empty.sourceImage() != nullptr;
    }));
    EXPECT_EQ(empty.sourceImage()->pixelColor(0, 0), QColor(Qt::green));
    EXPECT_TRUE(QFile::exists(path)) << "the user's file is left where it was";
    settle();
    EXPECT_FALSE(host.dropZone()->isVisibleTo(&host));

    // Onto an image it becomes an embedded image with its bytes.
    ASSERT_TRUE(host.handleDrop(mime));
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !empty.annotations().isEmpty();
    }));
    EXPECT_EQ(empty.annotations().first().type.kind(), AnnotationType::Kind::embeddedImage);
}

TEST_F(CanvasDropTest, RefusedAndBrokenDropsShowTheBannerAndChangeNothing) {
    AnnotateCanvasView host(*state);
    host.resize(600, 400);
    QMimeData text;
    text.setText("just text");
    EXPECT_FALSE(host.handleDrop(text));
    EXPECT_EQ(host.errorBanner()->text(), QStringLiteral("Unsupported file type"));

    writeTestFile(home.filePath("broken.png"), "\x89PNG\r\n\x1a\nnot really");
    QMimeData broken;
    broken.setUrls({QUrl::fromLocalFile(home.filePath("broken.png"))});
    EXPECT_TRUE(host.handleDrop(broken));
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return host.errorBanner()->text() == QStringLiteral("Failed to load image data");
    }));
    EXPECT_TRUE(state->annotations().isEmpty());
}

TEST_F(CanvasDropTest, PastedFilesAreTestedByExtension) {
    for (const char* name : {"a.HEIC", "b.png", "c.jpg", "d.tif", "e.webp"})
        EXPECT_TRUE(AnnotateCanvasView::isValidImageFile(QUrl::fromLocalFile(QString::fromLatin1(name))))
            << name;
    for (const char* name : {"a.txt", "noextension"})
        EXPECT_FALSE(AnnotateCanvasView::isValidImageFile(QUrl::fromLocalFile(QString::fromLatin1(name))))
            << name;
}
