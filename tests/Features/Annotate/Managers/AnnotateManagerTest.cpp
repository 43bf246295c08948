#include "EditorFixture.h"

#include <zlib.h>

using ::testing::Contains;
using ::testing::ElementsAre;

using AnnotateManagerTest = EditorFixture;

// One window per quick-access item: a second request raises it; closing forgets it, resumes the
// countdown and hands the application back to the tray a turn later.
TEST_F(AnnotateManagerTest, ItemWindowIsReusedUntilClosed) {
    const QuickAccessItem item = itemFor(writeImage(QStringLiteral("capture.png")));
    manager.openAnnotation(item);
    AnnotateWindowController* first = manager.controllerForItem(item.id);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->window()->isVisible());
    EXPECT_EQ(first->window()->windowTitle(), QStringLiteral("capture.png"));
    manager.openAnnotation(item);
    EXPECT_EQ(manager.controllers().size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Annotate window reused for item ") +
                             item.id.toString(QUuid::WithoutBraces).toUpper()));
    EXPECT_THAT(services.events, ElementsAre("regular", "pause", "windowOpen:1"));

    first->windowShouldClose(); // unchanged: no question
    ASSERT_TRUE(windowGone());
    EXPECT_TRUE(waitUntil([&] { return services.events.contains(QStringLiteral("accessory")); }));
    EXPECT_THAT(services.events,
                ElementsAre("regular", "pause", "windowOpen:1", "windowOpen:0", "resume", "accessory"));
}

// A file of a quick-access item opens the item's window and ignores the session handed with it; a
// file outside the stack opens a window of its own each time.
TEST_F(AnnotateManagerTest, FilesOpenTheirItemOrANewWindow) {
    const QUrl listed = writeImage(QStringLiteral("listed.png"));
    const QuickAccessItem item = itemFor(listed);
    AnnotationSessionData ignored;
    ignored.annotations = {rectangle()};
    ASSERT_TRUE(manager.openAnnotation(listed, ignored));
    ASSERT_TRUE(manager.controllerForItem(item.id));
    EXPECT_TRUE(manager.controllerForItem(item.id)->state().document().annotations().isEmpty());

    const QUrl loose = writeImage(QStringLiteral("loose.png"));
    ASSERT_TRUE(manager.openAnnotation(loose));
    ASSERT_TRUE(manager.openAnnotation(loose));
    EXPECT_EQ(manager.controllers().size(), 3);
}

// The cache is asked before the sidecar; a session found in the sidecar lands in the cache, so a
// second open after closing restores it without reading the sidecar again.
TEST_F(AnnotateManagerTest, SessionCacheBeforeSidecar) {
    const QUrl url = writeImage(QStringLiteral("capture.png"), {80, 60});
    AnnotationSessionData stored;
    stored.originalImageData = readTestFile(url.toLocalFile());
    stored.annotations = {rectangle()};
    stored.sourceLogicalSize = QSizeF(40, 30); // a 2× capture
    services.sidecars.insert(url.toLocalFile(), stored);
    const QuickAccessItem item = itemFor(url);

    manager.openAnnotation(item);
    AnnotateWindowController* controller = manager.controllerForItem(item.id);
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->state().document().annotations().size(), 1);
    EXPECT_EQ(controller->state().sourceImage()->deviceIndependentSize(), QSizeF(40, 30));
    EXPECT_EQ(services.sidecarLoads, 1);
    ASSERT_TRUE(manager.getSessionData(item.id));

    controller->forceClose();
    ASSERT_TRUE(windowGone());
    manager.openAnnotation(item);
    ASSERT_TRUE(manager.controllerForItem(item.id));
    EXPECT_EQ(manager.controllerForItem(item.id)->state().document().annotations().size(), 1);
    EXPECT_EQ(services.sidecarLoads, 1);

    manager.clearSessionData(item.id);
    manager.clearSessionData(QUuid::createUuid()); // unknown: nothing
    EXPECT_FALSE(manager.getSessionData(item.id));
}

// Files that are no readable image open nothing and say so; nothing is written.
TEST_F(AnnotateManagerTest, UnreadableFilesAreRefusedWithAToast) {
    const QUrl corrupt =
        writeBytes(QStringLiteral("corrupt.png"), QByteArray("\x89PNG\r\n\x1a\nnot really", 18));
    QDir().mkpath(home.filePath(QStringLiteral("folder.png")));
    const QUrl folder = QUrl::fromLocalFile(home.filePath(QStringLiteral("folder.png")));
    const QUrl missing = QUrl::fromLocalFile(home.filePath(QStringLiteral("missing.png")));
    for (const QUrl& url : {corrupt, folder, missing}) {
        services.events.clear();
        EXPECT_FALSE(manager.openAnnotation(url)) << url.toLocalFile().toStdString();
        EXPECT_THAT(
            services.events,
            ElementsAre(QStringLiteral("toast:%1 could not be opened as an image").arg(url.fileName())));
    }
    EXPECT_TRUE(manager.controllers().isEmpty());
    EXPECT_EQ(readTestFile(corrupt.toLocalFile()), QByteArray("\x89PNG\r\n\x1a\nnot really", 18));
}

// Combining needs two readable images; one URL does nothing, a non-image is refused by name.
TEST_F(AnnotateManagerTest, CombineNeedsTwoReadableImages) {
    const QUrl a = writeImage(QStringLiteral("a.png"), {30, 20}, Qt::red);
    const QUrl b = writeImage(QStringLiteral("b.png"), {30, 20}, Qt::green);
    EXPECT_FALSE(manager.openCombineImages({a}));
    EXPECT_TRUE(services.events.isEmpty());
    const QUrl text = writeBytes(QStringLiteral("notes.png"), "just text");
    EXPECT_FALSE(manager.openCombineImages({a, text}));
    EXPECT_TRUE(services.events.contains(QStringLiteral("toast:notes.png could not be opened as an image")));
    EXPECT_TRUE(manager.controllers().isEmpty());

    ASSERT_TRUE(manager.openCombineImages({a, b}));
    AnnotateWindowController* controller = onlyController();
    ASSERT_TRUE(controller);
    EXPECT_TRUE(controller->state().combine().isCombineMode());
    EXPECT_EQ(controller->state().combine().combineImageCount(), 2);
    EXPECT_TRUE(controller->combineSaveNeedsDialog());
}

// Without any screen nothing opens, and the line says why.
TEST_F(AnnotateManagerTest, NoScreensOpensNothing) {
    services.screens = false;
    manager.openEmptyAnnotation();
    EXPECT_FALSE(manager.openAnnotation(writeImage(QStringLiteral("x.png"))));
    EXPECT_TRUE(manager.controllers().isEmpty());
    EXPECT_EQ(log.entries(QStringLiteral("Annotate open failed: no screens available")).size(), 2u);
}

// The session value takes the given bytes, else the cached session's, else the source file's; with
// none of them there is none.
TEST_F(AnnotateManagerTest, MakeSessionDataFindsTheOriginalBytes) {
    UserDefaults& d = defaults;
    QImage pixels(10, 10, QImage::Format_RGB32);
    pixels.fill(Qt::white);
    const auto image = std::make_shared<const QImage>(pixels);
    AnnotateState loose(image, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, d);
    EXPECT_FALSE(manager.makeSessionData(loose, std::nullopt));
    EXPECT_EQ(manager.makeSessionData(loose, QByteArray("given"))->originalImageData, QByteArray("given"));

    const QUuid id = QUuid::createUuid();
    AnnotationSessionData cached;
    cached.originalImageData = "cached";
    manager.saveSessionData(cached, id);
    const QUrl url = writeImage(QStringLiteral("file.png"));
    AnnotateState ofItem(image, url, id, std::nullopt, std::nullopt, false, d);
    EXPECT_EQ(manager.makeSessionData(ofItem, std::nullopt)->originalImageData, QByteArray("cached"));
    AnnotateState ofFile(image, url, std::nullopt, std::nullopt, std::nullopt, false, d);
    EXPECT_EQ(manager.makeSessionData(ofFile, std::nullopt)->originalImageData,
              readTestFile(url.toLocalFile()));
}

// A card whose file no longer decodes opens its thumbnail as a new, unsaved image: Save asks where
// instead of writing the thumbnail over the capture.
TEST_F(AnnotateManagerTest, UnreadableItemFileEditsItsThumbnailWithoutASource) {
    const QUrl broken = writeBytes(QStringLiteral("broken.png"), "no longer an image");
    services.exportFolder = QUrl::fromLocalFile(home.filePath(QStringLiteral("Exports")));
    const QuickAccessItem item = itemFor(broken);
    manager.openAnnotation(item);
    AnnotateWindowController* controller = manager.controllerForItem(item.id);
    ASSERT_TRUE(controller);
    EXPECT_FALSE(controller->state().sourceURL());
    EXPECT_TRUE(controller->state().document().hasUnsavedChanges());
    EXPECT_EQ(controller->state().sourceImage()->size(), item.thumbnail.size());
    Q_EMIT controller->router()->annotateSave();
    ASSERT_EQ(services.scriptedDialogs.savePanelRequests.size(), 1u);
    EXPECT_EQ(services.scriptedDialogs.savePanelRequests.front().suggestedName,
              QStringLiteral("annotated_image"));
    EXPECT_EQ(services.scriptedDialogs.savePanelRequests.front().directory,
              home.filePath(QStringLiteral("Exports")))
        << "an image without a file starts in the export folder";
    EXPECT_EQ(readTestFile(broken.toLocalFile()), QByteArray("no longer an image"));
}

namespace {

void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    const auto be32 = [&](quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.append(char((v >> shift) & 0xff));
    };
    be32(quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    png.append(body);
    be32(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

enum class PngPixels { rgb, bilevel };

// A white PNG of any size, its rows deflated one by one, so that a 30000 × 30000 file takes a few
// kilobytes and no large buffer. With `storedRows` the file ends after that many rows, its header
// promising the rest.
QByteArray whitePng(quint32 width, quint32 height, PngPixels pixels = PngPixels::rgb,
                    std::optional<quint32> storedRows = std::nullopt) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    for (quint32 v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char((v >> shift) & 0xff));
    // 8-bit RGB or 1-bit grey; deflate, no filter, no interlace.
    header.append(pixels == PngPixels::rgb ? "\x08\x02\x00\x00\x00" : "\x01\x00\x00\x00\x00", 5);
    appendChunk(png, "IHDR", header);
    z_stream z{};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE);
    QByteArray row(pixels == PngPixels::rgb ? qsizetype(width) * 3 + 1 : (qsizetype(width) + 7) / 8 + 1,
                   char(0xff));
    row[0] = 0;
    QByteArray out;
    char buffer[1 << 16];
    const quint32 rows = storedRows.value_or(height);
    for (quint32 y = 0; y <= rows; ++y) {
        const bool last = y == rows;
        z.next_in = reinterpret_cast<Bytef*>(last ? nullptr : row.data());
        z.avail_in = last ? 0 : uInt(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, !last ? Z_NO_FLUSH : storedRows ? Z_SYNC_FLUSH : Z_FINISH);
            out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    appendChunk(png, "IDAT", out);
    if (!storedRows)
        appendChunk(png, "IEND", {});
    return png;
}

} // namespace

// One decode limit for every road in: large images open at their real size, a bomb and a file
// whose header promises more than it holds are refused with the message, never a blank canvas.
TEST_F(AnnotateManagerTest, LargeImagesOpenAtTheirSizeOrAreRefused) {
    struct Row {
        const char* name;
        QByteArray bytes;
        std::optional<QSize> opens; // none: refused
    };
    const Row rows[] = {
        {"6000.png", whitePng(6000, 6000), QSize(6000, 6000)},
        {"12000.png", whitePng(12000, 12000), QSize(12000, 12000)},
        {"bomb.png", whitePng(30000, 30000, PngPixels::bilevel), std::nullopt},
        {"claims65535.png", whitePng(65535, 65535, PngPixels::rgb, 4), std::nullopt},
        {"wide.png", whitePng(1000000, 1), QSize(1000000, 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QUrl url = writeBytes(QString::fromLatin1(row.name), row.bytes);
        services.events.clear();
        const bool opened = manager.openAnnotation(url);
        EXPECT_EQ(opened, row.opens.has_value());
        if (row.opens) {
            AnnotateWindowController* controller = onlyController();
            ASSERT_TRUE(controller);
            EXPECT_EQ(controller->state().sourceImage()->size(), *row.opens);
            EXPECT_EQ(controller->state().sourceURL(), url);
            controller->forceClose();
            ASSERT_TRUE(windowGone());
        } else {
            EXPECT_TRUE(manager.controllers().isEmpty());
            EXPECT_THAT(services.events,
                        Contains(QStringLiteral("toast:%1 could not be opened as an image").arg(row.name)));
        }
        QFile::remove(url.toLocalFile());
    }
    // A header that fits, and pixels cut short after it: opens whole or is refused, never blank.
    const QUrl cut = writeBytes(QStringLiteral("cut.png"), whitePng(6000, 6000, PngPixels::rgb, 3000));
    if (manager.openAnnotation(cut)) {
        EXPECT_EQ(onlyController()->state().sourceImage()->size(), QSize(6000, 6000));
    } else {
        EXPECT_TRUE(manager.controllers().isEmpty());
        EXPECT_THAT(services.events,
                    Contains(QStringLiteral("toast:cut.png could not be opened as an image")));
    }
}

// A file opened by path with no quick-access item gets its stored session back: both annotations
// over the original bytes, not over the file's flattened pixels; Save stores them again with those
// bytes. A session stored without its original (as a fault once wrote) opens the file as it is.
TEST_F(AnnotateManagerTest, FileOpenedByPathRestoresItsStoredSession) {
    const QUrl url = writeImage(QStringLiteral("x.png"), {80, 60}, Qt::blue);
    AnnotationSessionData stored;
    stored.originalImageData = readTestFile(url.toLocalFile());
    stored.annotations = {rectangle(), rectangle()};
    writeImage(QStringLiteral("x.png"), {80, 60}, Qt::red); // the file now holds the flattened edit
    services.sidecars.insert(url.toLocalFile(), stored);

    ASSERT_TRUE(manager.openAnnotation(url));
    AnnotateWindowController* controller = onlyController();
    ASSERT_TRUE(controller);
    EXPECT_EQ(services.sidecarLoads, 1);
    EXPECT_EQ(controller->state().document().annotations().size(), 2);
    EXPECT_EQ(controller->originalImageData(), stored.originalImageData);
    EXPECT_EQ(controller->state().sourceImage()->pixel(0, 0), qRgb(0, 0, 255));

    controller->state().document().addAnnotation(rectangle());
    services.events.clear();
    Q_EMIT controller->router()->annotateSave();
    ASSERT_TRUE(waitUntil([&] { return services.events.contains(QStringLiteral("persist:x.png")); }));
    EXPECT_EQ(services.sidecars.value(url.toLocalFile()).originalImageData, stored.originalImageData);
    EXPECT_EQ(services.sidecars.value(url.toLocalFile()).annotations.size(), 3);
    ASSERT_TRUE(windowGone());

    AnnotationSessionData empty = stored;
    empty.originalImageData.clear();
    services.sidecars.insert(url.toLocalFile(), empty);
    ASSERT_TRUE(manager.openAnnotation(url));
    ASSERT_TRUE(onlyController());
    EXPECT_TRUE(onlyController()->state().document().annotations().isEmpty());
    EXPECT_EQ(onlyController()->originalImageData(), readTestFile(url.toLocalFile()));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Annotate session original unreadable; opening the file as it is")));
}
