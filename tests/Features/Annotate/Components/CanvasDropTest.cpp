/*
 * Drops files on the canvas view and checks what reaches the editor state: a base image when it is
 * empty, an embedded annotation when it already has one, or only a banner. Loading ends after
 * handleDrop has returned, so the tests keep settling until the state or the banner changes. The
 * last test hands bytes straight to the decoder.
 */
#include "CanvasTestFixture.h"

#include "Features/Annotate/Components/AnnotateCanvasView.h"
#include "Features/Annotate/Components/AnnotateDropZoneView.h"
#include "Features/Annotate/Components/AnnotateImageDropLoader.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QLabel>
#include <QMimeData>

class CanvasDropTest : public CanvasTest {
protected:
    // QImage::save picks the format from the suffix of the name, so the caller chooses the
    // encoding through it.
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
    // The host is never shown, so isVisible would be false either way; isVisibleTo tells whether
    // the zone itself is hidden.
    EXPECT_TRUE(host.dropZone()->isVisibleTo(&host));
    const QString path = writeImage("dropped.png", Qt::green);
    QMimeData mime;
    // The text file comes first on purpose: the drop has to pass over it and take the image behind
    // it.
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
        return !empty.document().annotations().isEmpty();
    }));
    EXPECT_EQ(empty.document().annotations().first().type.kind(), AnnotationType::Kind::embeddedImage);
}

TEST_F(CanvasDropTest, RefusedAndBrokenDropsShowTheBannerAndChangeNothing) {
    AnnotateCanvasView host(*state);
    host.resize(600, 400);
    QMimeData text;
    text.setText("just text");
    EXPECT_FALSE(host.handleDrop(text));
    EXPECT_EQ(host.errorBanner()->text(), QStringLiteral("Unsupported file type"));

    // The PNG signature is right and the rest is not, so the drop is accepted at first and fails
    // only when the data is decoded.
    writeTestFile(home.filePath("broken.png"), "\x89PNG\r\n\x1a\nnot really");
    QMimeData broken;
    broken.setUrls({QUrl::fromLocalFile(home.filePath("broken.png"))});
    EXPECT_TRUE(host.handleDrop(broken));
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return host.errorBanner()->text() == QStringLiteral("Failed to load image data");
    }));
    EXPECT_TRUE(state->document().annotations().isEmpty());
}

TEST_F(CanvasDropTest, PastedFilesAreTestedByExtension) {
    // None of these files exists, so the answer can come from the name alone.
    for (const char* name : {"b.png", "c.jpg", "d.tif", "e.webp"})
        EXPECT_TRUE(AnnotateCanvasView::isValidImageFile(QUrl::fromLocalFile(QString::fromLatin1(name))))
            << name;
    // Nothing here decodes HEIC, so it is not taken.
    for (const char* name : {"a.txt", "noextension", "a.HEIC", "b.heif"})
        EXPECT_FALSE(AnnotateCanvasView::isValidImageFile(QUrl::fromLocalFile(QString::fromLatin1(name))))
            << name;
}

TEST_F(CanvasDropTest, ATiffDropOpens) {
    AnnotateState empty(defaults);
    AnnotateCanvasView host(empty);
    host.resize(600, 400);
    const QString path = writeImage("scan.tiff", Qt::blue);
    ASSERT_TRUE(QFile::exists(path)) << "no TIFF writer: the image-format plugins are missing";
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    ASSERT_TRUE(host.handleDrop(mime));
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return empty.sourceImage() != nullptr;
    }));
    EXPECT_EQ(empty.sourceImage()->pixelColor(0, 0), QColor(Qt::blue));
}

// A header claiming 16383 × 16383 pixels would take two gigabytes to decode: refused from the
// header, before anything is allocated.
TEST_F(CanvasDropTest, AHugeWebPHeaderIsRefusedBeforeDecoding) {
    // RIFF sizes and the VP8L header are little-endian: 16383 becomes ff 3f 00 00.
    const auto le32 = [](quint32 v) {
        QByteArray bytes(4, 0);
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((v >> (8 * i)) & 0xff);
        return bytes;
    };
    const quint32 side = 16383;
    // After its signature byte, a VP8L header holds width and height, each less one, in 14 bits
    // apiece. Here both fields are 16382, which packs to 0x0FFFBFFE. The zeros after it only stand
    // where pixel data would be.
    QByteArray lossless =
        QByteArray(1, char(0x2f)) + le32((side - 1) | ((side - 1) << 14)) + QByteArray(16, 0);
    const QByteArray chunk = "VP8L" + le32(quint32(lossless.size())) + lossless;
    // The outer size counts the WEBP tag and the chunk, 4 + 29 = 33, but not the eight bytes
    // before them.
    const QByteArray webp = "RIFF" + le32(quint32(4 + chunk.size())) + "WEBP" + chunk;
    EXPECT_TRUE(AnnotateImageDropLoader::decode(webp).isNull());
    // A null image alone would not tell a refusal from a failed decode, since the pixel data is no
    // real picture; the log entry and its width show that the header was read and the size turned
    // down.
    const auto refused = logger.entries("WebP image refused; larger than the allocation limit");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused.front().context->value("width"), "16383");
}
