/*
 * These tests run the object cutout capture of a view model from start to finish, with fakes for
 * the selection, the grabbed picture, the cutout, the toasts and the failure sounds. Each run sets
 * up the fakes, builds the fixture around them, starts the capture and then answers its selection.
 * The outcome is read from lastCaptureResult, the saved file, the log and the fakes. Saving,
 * failing and stopping early each have a test.
 */
#include "RecognitionFakes.h"

#include "Services/Capture/ScreenCaptureManager.h"
#include "Shared/Localization/Texts/ForegroundCutout.h"
#include "Shared/Localization/Texts/ScreenCapture.h"

#include <QImageReader>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Toast = RecognitionFakes::Toast;

// 40 x 20 pixels whose right half is the subject, the rest transparent.
ForegroundCutoutResult
halfSubject(ForegroundAutoCropDecision decision = ForegroundAutoCropDecision::suggested) {
    QImage canvas(40, 20, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the left half must be cleared for its alpha to be 0.
    canvas.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            canvas.setPixelColor(x, y, Qt::red);
    ForegroundCutoutResult r;
    r.fullCanvasImage = canvas;
    r.autoCropDecision = decision;
    // The rectangle is set only for a suggested crop and covers exactly the red half, x from 20 to
    // 39. A crop therefore saves 20 x 20, and no crop saves the full 40 x 20.
    if (decision == ForegroundAutoCropDecision::suggested)
        r.suggestedAutoCropRect = QRect(20, 0, 20, 20);
    return r;
}

// One capture with its own fakes, settings and view model. The fakes come first because the
// fixture's dependencies are installed from them, and so they also outlive the fixture.
struct CutoutRun {
    RecognitionFakes fakes;
    std::unique_ptr<ViewModelFixture> f;
    std::unique_ptr<QSignalSpy> announced;

    // setUp runs before the fixture is built, so the fakes already hold their answers when they
    // are installed. The spy comes last because it needs the fixture's manager.
    explicit CutoutRun(std::function<void(RecognitionFakes&)> setUp) {
        setUp(fakes);
        f = std::make_unique<ViewModelFixture>(
            [this](ScreenCaptureViewModel::Dependencies& d) { fakes.install(d); });
        announced = std::make_unique<QSignalSpy>(f->manager.get(), &ScreenCaptureManager::captureCompleted);
    }
    // Starts the capture, then answers the selection it asked for; nullopt stands for a cancelled
    // selection. The result does not tell whether the capture succeeded, as the failure cases also
    // expect true.
    bool run(std::optional<QRectF> rect = QRectF(0, 0, 20, 10)) {
        f->viewModel->captureObjectCutout();
        return fakes.select(*f->viewModel, rect);
    }
    // Empty when there is no result yet or the capture failed, so a caller can stop before it
    // opens a file.
    QString savedPath() const {
        const auto& r = f->viewModel->lastCaptureResult();
        return r && r->isSuccess() ? r->url().toLocalFile() : QString();
    }
};

} // namespace

TEST(ObjectCutout, FormatAndAutoCropDecideWhatIsSaved) {
    // An invalid QVariant means the setting is left unstored, so the default applies. A stored
    // false is a valid QVariant, which keeps "off" apart from "not set".
    struct Case {
        const char* name;
        QVariant format;
        QVariant autoCrop;
        ForegroundAutoCropDecision decision;
        QString suffix;
        QSize size;
        bool overrideWarning;
        QString applied;
    };
    // JPEG and an unknown format both end up as PNG, but only JPEG logs the override warning. Full
    // canvas is likewise reached in two ways: by the setting, or by the decision that comes with
    // the cutout.
    const Case cases[] = {
        {"defaults: cropped PNG",
         {},
         {},
         ForegroundAutoCropDecision::suggested,
         "png",
         {20, 20},
         false,
         "true"},
        {"JPEG setting saves PNG",
         QStringLiteral("jpeg"),
         {},
         ForegroundAutoCropDecision::suggested,
         "png",
         {20, 20},
         true,
         "true"},
        {"WebP",
         QStringLiteral("webp"),
         {},
         ForegroundAutoCropDecision::suggested,
         "webp",
         {20, 20},
         false,
         "true"},
        {"unknown format",
         QStringLiteral("tiff"),
         {},
         ForegroundAutoCropDecision::suggested,
         "png",
         {20, 20},
         false,
         "true"},
        {"auto-crop off: full canvas",
         {},
         false,
         ForegroundAutoCropDecision::suggested,
         "png",
         {40, 20},
         false,
         "false"},
        {"touches the edge: full canvas",
         {},
         {},
         ForegroundAutoCropDecision::skippedTouchesEdge,
         "png",
         {40, 20},
         false,
         "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CutoutRun t([&](RecognitionFakes& r) { r.cutout = halfSubject(c.decision); });
        if (c.format.isValid())
            t.f->defaults.set("screenshot.format", c.format);
        if (c.autoCrop.isValid())
            t.f->defaults.set("backgroundCutout.autoCropEnabled", c.autoCrop);
        ASSERT_TRUE(t.run());
        const QString path = t.savedPath();
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(path.endsWith("." + c.suffix));
        // Without a WebP plugin Qt cannot decode the file, so only its header is checked. A WebP
        // file starts with "RIFF" and a four-byte size, so bytes 8 to 11 read "WEBP". The rest of
        // this case's checks are then skipped.
        if (c.suffix == "webp" && !QImageReader::supportedImageFormats().contains("webp")) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.read(12).mid(8), "WEBP");
            continue;
        }
        QImage saved(path);
        EXPECT_EQ(saved.size(), c.size);
        // libwebp leaves out the alpha plane of an all-opaque picture, so a WebP reader may answer RGB.
        if (c.suffix != "webp") {
            EXPECT_TRUE(saved.hasAlphaChannel());
        }
        // The subject stays opaque; beside it the background is gone.
        EXPECT_EQ(saved.pixelColor(saved.width() - 1, 0).alpha(), 255);
        // Only the full canvas still has background at its left edge. A cropped picture is 20 wide
        // and all subject, so its pixel at 0, 0 is opaque.
        if (c.size.width() == 40) {
            EXPECT_EQ(saved.pixelColor(0, 0).alpha(), 0);
        }
        EXPECT_EQ(t.f->logger.contains(
                      "Object cutout format overridden to PNG because JPEG does not support transparency"),
                  c.overrideWarning);
        // The evaluation is logged in every case, also when no crop is made, and records the
        // outcome as text.
        EXPECT_EQ(t.f->logger.entries("Object cutout auto-crop evaluation")
                      .front()
                      .context->value("autoCropApplied"),
                  c.applied);
        EXPECT_EQ(t.f->sounds, 1);
        // The completion signal may arrive after run() has returned, so it is waited for, while
        // the sound must already have been counted.
        EXPECT_TRUE(waitUntil([&] { return t.announced->size() == 1; }));
        EXPECT_FALSE(t.f->viewModel->isCapturing());
    }
}

TEST(ObjectCutout, FailuresShowTheirToastAndStoreTheCapturesMessage) {
    // The toast and the stored message are listed apart because they can differ: when the grab
    // fails, the user sees a generic text while the result keeps the description of the failure.
    struct Case {
        const char* name;
        std::function<void(RecognitionFakes&)> setUp;
        Toast toast;
        // Every row fills this in, and the check below dereferences it without testing.
        std::optional<QString> lastMessage; // the payload of lastCaptureResult's error
    };
    const auto toast = [](QString m, AppToastStyle s) {
        return Toast{m, s, 2.5, AppToastVariant::regular, AppToastIconMode::symbol};
    };
    // Shared by the setup and the expected message of one row, so both speak of the same failure.
    const CaptureFailure grab(CaptureError::captureFailed("grab refused"));
    // The last two rows differ in kind: one makes the grab return an error, the other lets it
    // succeed with an empty optional. Both must end as a failed capture with an error toast.
    const Case cases[] = {
        {"no subject",
         [](RecognitionFakes& r) { r.cutout = std::unexpected(ForegroundCutoutError::noSubjectDetected()); },
         toast(L10n::ForegroundCutout::noSubjectDetectedTryTighterArea(), AppToastStyle::warning),
         ForegroundCutoutError::noSubjectDetected().localizedDescription()},
        {"conversion",
         [](RecognitionFakes& r) {
             r.cutout = std::unexpected(ForegroundCutoutError::imageConversionFailed());
         },
         toast(L10n::ForegroundCutout::unableToProcessImageTryAgain(), AppToastStyle::error),
         ForegroundCutoutError::imageConversionFailed().localizedDescription()},
        {"segmenter",
         [](RecognitionFakes& r) { r.cutout = std::unexpected(ForegroundCutoutError::cutoutFailed("mask")); },
         toast(L10n::ForegroundCutout::cutoutFailed("mask"), AppToastStyle::error),
         ForegroundCutoutError::cutoutFailed("mask").localizedDescription()},
        {"capture throws: the generic text",
         [grab](RecognitionFakes& r) { r.captured = std::unexpected(grab); },
         toast(L10n::ForegroundCutout::genericFailure(), AppToastStyle::error), grab.localizedDescription()},
        {"nothing captured",
         [](RecognitionFakes& r) { r.captured = std::optional<CapturedSelectionImage>(); },
         toast(L10n::ScreenCapture::unableToCaptureSelectedArea(), AppToastStyle::error),
         L10n::ScreenCapture::unableToCaptureSelectedArea()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CutoutRun t(c.setUp);
        ASSERT_TRUE(t.run());
        // Comparing with a one-element list also rules out a second toast.
        EXPECT_EQ(t.fakes.shown, std::vector<Toast>{c.toast});
        EXPECT_EQ(t.fakes.sounds, std::vector<QuickAccessSound>{QuickAccessSound::failure});
        ASSERT_TRUE(t.f->viewModel->lastCaptureResult());
        const auto error = t.f->viewModel->lastCaptureResult()->error();
        ASSERT_TRUE(error);
        // The kind is captureFailed for every row, even those where the cutout failed, so only the
        // payload tells them apart.
        EXPECT_EQ(error->kind(), CaptureError::Kind::captureFailed);
        EXPECT_EQ(error->payload(), *c.lastMessage);
        // A failed capture must leave no file behind in the export folder.
        EXPECT_TRUE(t.f->files(t.f->exportFolder()).isEmpty());
        EXPECT_FALSE(t.f->viewModel->isCapturing());
    }
}

TEST(ObjectCutout, ARefusedFolderOrACancelledSelectionLeavesTheGuardClear) {
    {
        CutoutRun t([](RecognitionFakes&) {});
        t.f->refuseExport = true;
        // Called directly instead of through run(), because a refused folder ends the capture
        // before any selection is asked for and there is nothing to answer.
        t.f->viewModel->captureObjectCutout();
        EXPECT_FALSE(t.f->viewModel->isAreaSelectionActive());
        ASSERT_TRUE(t.f->viewModel->lastCaptureResult());
        EXPECT_EQ(t.f->viewModel->lastCaptureResult()->error()->kind(), CaptureError::Kind::saveFailed);
        // No selection may be left waiting, or the user would be asked to pick an area that could
        // not be saved.
        EXPECT_FALSE(t.fakes.pendingSelection);
    }
    {
        CutoutRun t([](RecognitionFakes&) {});
        ASSERT_TRUE(t.run(std::nullopt));
        // Cancelling is stored as an error of its own kind and logged, but it shows no toast.
        EXPECT_EQ(t.f->viewModel->lastCaptureResult()->error()->kind(), CaptureError::Kind::cancelled);
        EXPECT_TRUE(t.f->logger.contains("Object cutout capture cancelled"));
        EXPECT_TRUE(t.fakes.shown.empty());
    }
}
