#include "CaptureTestSupport.h"

#include "Services/Capture/CaptureDownloadService.h"
#include "support/FakePostCaptureCollaborators.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The service's callbacks capture this fixture by address, so it has to stay where it was built
// for as long as the service lives.
struct DownloadFixture : CaptureFixture {
    FakeExportFolder exportFolder;
    std::vector<CaptureDownloadService::SavePanelRequest> panels;
    // Plays the user at the panel: a URL confirms that file, nullopt cancels. Left empty, it
    // cancels every panel.
    std::function<std::optional<QUrl>(const CaptureDownloadService::SavePanelRequest&)> answer;
    QStringList toasts;
    // Declared last and so destroyed first, while the export folder and the lists its callbacks
    // write to still exist.
    std::unique_ptr<CaptureDownloadService> service;

    DownloadFixture() {
        exportFolder.url = folder("export");
        QDir().mkpath(exportFolder.url.toLocalFile());
        // A template without date tokens makes the proposed name predictable: a PNG is always
        // offered as shot.png.
        defaults->set(QStringLiteral("screenshot.fileNameTemplate"), QStringLiteral("shot"));
        service = std::make_unique<CaptureDownloadService>(
            CaptureDownloadService::Dependencies{manager.get(), &exportFolder,
                                                 [this](CaptureDownloadService::SavePanelRequest r) {
                                                     panels.push_back(r);
                                                     // The answer runs here, before the task is handed
                                                     // back, so a test can start a second download from
                                                     // inside it while the first still has its panel
                                                     // open.
                                                     return answered(answer ? answer(r) : std::nullopt);
                                                 },
                                                 [this](const QString& m) { toasts << m; }});
    }
    // The URL is taken by value and so kept in the coroutine's own frame; the task stays valid
    // after the caller's temporary is gone.
    static QCoro::Task<std::optional<QUrl>> answered(std::optional<QUrl> chosen) { co_return chosen; }
    QImage image(QColor c = Qt::blue) const {
        QImage i(20, 10, QImage::Format_RGB32);
        i.fill(c);
        return i;
    }
    // Goes through the panel, since the fixture leaves the ask setting unset and no location is
    // passed.
    CaptureDownloadOutcome download(ImageFormat format = ImageFormat::png(), QColor c = Qt::blue) {
        return run(service->download(image(c), 1, format, {}, *defaults));
    }
    QString exportPath(const QString& name) const {
        return QDir(exportFolder.url.toLocalFile()).filePath(name);
    }
};

// Names the format by a file's content, so that a JPEG written under a .png name is reported as
// jpeg. Empty when the content is not recognised or the file cannot be opened.
QByteArray formatOf(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (reader.canRead())
        return reader.format();
    // Qt reads WebP only where its plugin is installed. Without it the RIFF header decides: four
    // bytes of RIFF, four of length, then WEBP at offset 8. A file shorter than 12 bytes fails the
    // comparison and gives an empty name.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(12).mid(8) == "WEBP" ? "webp" : QByteArray();
}

} // namespace

// Set not to ask, or asked for the export folder (a quit, with nobody to answer a panel).
TEST(CaptureDownloadService, WithoutThePanelAFreeNameInTheExportFolder) {
    for (const bool asks : {false, true}) {
        SCOPED_TRACE(asks);
        DownloadFixture f;
        f.defaults->set(CaptureDownloadService::asksForLocationKey, asks);
        // Takes the first choice of name, so the download has to move on to shot_2.png and leave
        // these bytes alone.
        writeTestFile(f.exportPath("shot.png"), "older file");
        QSignalSpy announced(f.manager.get(), &ScreenCaptureManager::captureCompleted);
        // The two roads past the panel: with asks false the setting itself decides, with asks true
        // the explicit exportFolder location overrides it.
        const auto outcome = run(f.service->download(f.image(), 1, ImageFormat::png(), {}, *f.defaults,
                                                     asks ? CaptureDownloadService::Location::exportFolder
                                                          : CaptureDownloadService::Location::asSet));
        ASSERT_EQ(outcome.kind(), CaptureDownloadOutcome::Kind::saved);
        EXPECT_EQ(outcome.url().fileName(), "shot_2.png");
        EXPECT_EQ(readTestFile(f.exportPath("shot.png")), "older file");
        EXPECT_TRUE(f.panels.empty());
        EXPECT_EQ(announced.count(), 1);
    }
}

// An existing file the user confirmed is replaced by the verified new one, under the chosen name
// and extension; nothing else is left in the folder.
TEST(CaptureDownloadService, ChosenFilesAreReplacedUnderTheirOwnNameAndEncodedByExtension) {
    struct Case {
        QString chosenName;
        ImageFormat requested;
        QByteArray expectedFormat;
    };
    // In the webp and jpg rows the extension typed in the panel wins over the requested PNG; the
    // other two keep the requested format.
    const Case cases[] = {
        {"existing.png", ImageFormat::png(), "png"},
        {"shot.webp", ImageFormat::png(), "webp"},
        {"shot.jpg", ImageFormat::png(), "jpeg"},
        {"shot.jpeg", ImageFormat::jpeg(0.7), "jpeg"},
    };
    for (const Case& c : cases) {
        DownloadFixture f;
        const QString chosen = f.dir.filePath("picked/" + c.chosenName);
        writeTestFile(chosen, "old contents");
        f.answer = [&](const auto&) { return QUrl::fromLocalFile(chosen); };
        QSignalSpy announced(f.manager.get(), &ScreenCaptureManager::captureCompleted);
        const auto outcome = f.download(c.requested);
        SCOPED_TRACE(c.chosenName.toStdString());
        ASSERT_EQ(outcome.kind(), CaptureDownloadOutcome::Kind::saved);
        EXPECT_EQ(outcome.url(), QUrl::fromLocalFile(chosen));
        EXPECT_EQ(formatOf(chosen), c.expectedFormat);
        // Also fails if a temporary file from the replacement stays behind next to the chosen one.
        EXPECT_EQ(QDir(f.dir.filePath("picked")).entryList(QDir::Files), QStringList{c.chosenName});
        ASSERT_EQ(announced.count(), 1);
        EXPECT_EQ(announced[0][0].toUrl(), QUrl::fromLocalFile(chosen));
        EXPECT_EQ(f.defaults->string(CaptureDownloadService::lastDirectoryPathKey), f.dir.filePath("picked"));
    }
}

// An extension matches in any case, as JPG shows. A JPEG chosen over another format gets quality
// 0.9, as there is no requested quality to keep, and an unknown extension such as tiff leaves the
// requested format in force.
TEST(CaptureDownloadService, FormatByExtensionKeepsARequestedJpegQuality) {
    EXPECT_EQ(CaptureDownloadService::imageFormat("JPG", ImageFormat::jpeg(0.7)), ImageFormat::jpeg(0.7));
    EXPECT_EQ(CaptureDownloadService::imageFormat("jpeg", ImageFormat::png()), ImageFormat::jpeg(0.9));
    EXPECT_EQ(CaptureDownloadService::imageFormat("webp", ImageFormat::png()), ImageFormat::webp());
    EXPECT_EQ(CaptureDownloadService::imageFormat("tiff", ImageFormat::webp()), ImageFormat::webp());
}

// A save that fails keeps the file the user chose as it was, logs one line and shows one toast.
TEST(CaptureDownloadService, FailedSaveLeavesTheChosenFileIntact) {
    DownloadFixture f;
    const QString chosen = f.dir.filePath("picked/keep.png");
    writeTestFile(chosen, "precious");
    f.answer = [&](const auto&) { return QUrl::fromLocalFile(chosen); };
    QSignalSpy announced(f.manager.get(), &ScreenCaptureManager::captureCompleted);
    // An image that cannot be encoded: the save fails after the panel was confirmed.
    const auto outcome = run(f.service->download(QImage(), 1, ImageFormat::png(), {}, *f.defaults));
    ASSERT_EQ(outcome.kind(), CaptureDownloadOutcome::Kind::failed);
    EXPECT_EQ(readTestFile(chosen), "precious");
    EXPECT_EQ(QDir(f.dir.filePath("picked")).entryList(QDir::Files), QStringList{"keep.png"});
    EXPECT_EQ(f.logger.entriesWithPrefix("Download failed: ").size(), 1u);
    EXPECT_EQ(f.toasts, QStringList{outcome.error()->localizedDescription()});
    EXPECT_EQ(announced.count(), 0);
}

TEST(CaptureDownloadService, PanelStartsInTheRememberedFolderAndRefusesASecondPanel) {
    DownloadFixture f;
    const QString remembered = f.dir.filePath("remembered");
    QDir().mkpath(remembered);
    f.defaults->set(CaptureDownloadService::lastDirectoryPathKey, remembered);
    std::optional<CaptureDownloadOutcome> nested;
    // Starts a second download while the first panel is open. It must be cancelled without a panel
    // of its own; otherwise this answer would be called again from within itself.
    f.answer = [&](const auto&) {
        nested = run(f.service->download(f.image(), 1, ImageFormat::png(), {}, *f.defaults));
        return std::optional<QUrl>(); // then the user cancels
    };
    EXPECT_EQ(f.download().kind(), CaptureDownloadOutcome::Kind::cancelled);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->kind(), CaptureDownloadOutcome::Kind::cancelled);
    ASSERT_EQ(f.panels.size(), 1u);
    EXPECT_EQ(f.panels[0].startingDirectory, QUrl::fromLocalFile(remembered));
    EXPECT_EQ(f.panels[0].proposedName, "shot.png");
    EXPECT_EQ(f.panels[0].allowedContentTypes, (QStringList{"image/png", "image/jpeg", "image/webp"}));
    EXPECT_FALSE(f.service->isPresentingSavePanel());

    // A remembered folder that is gone: the export folder, and the setting is kept until a confirm.
    QDir(remembered).removeRecursively();
    // Back to cancelling, so nothing is confirmed and the remembered path must stay in the
    // settings although its folder is gone.
    f.answer = nullptr;
    f.download();
    EXPECT_EQ(f.panels.back().startingDirectory, f.exportFolder.url);
    EXPECT_EQ(f.defaults->string(CaptureDownloadService::lastDirectoryPathKey), remembered);
    EXPECT_TRUE(f.toasts.isEmpty());
}

// The panel opens in the export folder even before anything was saved there: the folder is made;
// where it cannot be (a file stands in its way) the panel opens in its nearest existing parent.
TEST(CaptureDownloadService, PanelStartsInAnExportFolderThatDoesNotExistYet) {
    DownloadFixture f;
    QDir(f.exportFolder.url.toLocalFile()).removeRecursively();
    const QString missing = f.dir.filePath("not yet/Captures");
    f.exportFolder.url = QUrl::fromLocalFile(missing);
    f.download();
    ASSERT_EQ(f.panels.size(), 1u);
    EXPECT_EQ(f.panels[0].startingDirectory, QUrl::fromLocalFile(missing));
    // The panel was cancelled, yet the folder exists: it is made before the panel opens, not on
    // saving.
    EXPECT_TRUE(QFileInfo(missing).isDir());

    // A file named blocked makes blocked/Captures impossible to create, which leaves the temporary
    // folder as the nearest existing parent.
    writeTestFile(f.dir.filePath("blocked"), "a file, not a folder");
    f.exportFolder.url = QUrl::fromLocalFile(f.dir.filePath("blocked/Captures"));
    f.download();
    ASSERT_EQ(f.panels.size(), 2u);
    EXPECT_EQ(f.panels[1].startingDirectory, QUrl::fromLocalFile(QDir::cleanPath(f.dir.path())));
    EXPECT_TRUE(f.toasts.isEmpty());
}
