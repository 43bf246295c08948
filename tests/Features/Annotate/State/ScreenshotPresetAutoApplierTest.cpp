/*
 * Checks that a stored default canvas preset is applied to a freshly saved screenshot file, and
 * that the file stays as it was when there is nothing to apply. The fixture writes small images
 * into a temporary folder, stores one preset, and hands the file's URL to the applier. An applied
 * preset rewrites the file and returns a session holding the original bytes, while a skipped one
 * returns an empty session. The last test runs the same applier inside the capture pipeline and
 * reads the session back from disk.
 */
#include "AnnotateStateFixture.h"

#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"
#include "Features/Annotate/Services/AnnotationSessionPipelineStore.h"
#include "Features/Annotate/State/ScreenshotPresetAutoApplier.h"
#include "Services/Capture/PostCaptureActionHandler.h"
#include "support/FakePostCaptureCollaborators.h"

#include <QCoroTask>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

namespace {

class PresetAutoApplyTest : public AnnotateStateTest {
protected:
    QTemporaryDir dir;
    // Members initialise in declaration order, so the preset store and the folder must stand above
    // the applier that is built from them.
    AnnotateCanvasPresetStore presets{defaults};
    FakeExportFolder folder;
    ScreenshotPresetAutoApplier applier{presets, folder};

    // Writes a red 40 × 30 image whose encoding follows the suffix of the name. Calling it again
    // with the same name overwrites the file, which gives a later case an unframed capture again.
    QUrl capture(const QString& name) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return QUrl::fromLocalFile(path);
    }
    // Reads the file as stored, so comparisons cover the encoded bytes and not just the decoded
    // pixels. A file that cannot be opened reads as an empty array.
    static QByteArray bytes(const QUrl& url) {
        QFile f(url.toLocalFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the stored presets with a single new one. With asDefault false the default id is a
    // fresh UUID that matches no preset, which is how a stale default is made.
    QUuid storeDefault(const AnnotateCanvasPresetPayload& payload, bool asDefault = true) {
        const auto now = QDateTime::currentDateTimeUtc();
        const AnnotateCanvasPreset preset{QUuid::createUuid(), QStringLiteral("Framed"), payload, now, now};
        EXPECT_TRUE(presets.savePresets({preset}));
        EXPECT_TRUE(presets.saveDefaultPresetId(asDefault ? preset.id : QUuid::createUuid()));
        return preset.id;
    }
    static AnnotateCanvasPresetPayload padded(double padding) {
        // Starting from the empty payload leaves the padding as the one possible reason for the
        // image to change.
        auto p = ScreenshotPresetAutoApplier::emptyCanvasPresetPayload();
        p.padding = padding;
        return p;
    }
};

TEST_F(PresetAutoApplyTest, FilesStayUntouchedWithoutADefaultThatChangesTheImage) {
    struct Case {
        const char* what;
        std::optional<double> padding; // none: no preset stored at all
        bool isDefault;
        bool expectsUnchangedLine;
    };
    // The cases share one preset store, so the case without any preset has to run first. The later
    // ones overwrite what the case before them stored.
    const Case cases[] = {
        {"no preset", std::nullopt, false, false},
        {"stale default", 20, false, false},
        {"empty payload", 0, true, true},
        {"within the tolerance", 0.00005, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The logger outlives a single case, so a line logged by the previous one would otherwise
        // satisfy the check below.
        logger.clear();
        if (c.padding)
            storeDefault(padded(*c.padding), c.isDefault);
        const QUrl url = capture(QStringLiteral("shot.png"));
        const QByteArray before = bytes(url);
        EXPECT_FALSE(applier.applyDefaultPresetIfNeeded(url));
        EXPECT_EQ(bytes(url), before);
        EXPECT_EQ(logger.contains("Rovozizoro preset auto-apply skipped; preset leaves image unchanged"),
                  c.expectsUnchangedLine);
        // A default id that matches no preset is dropped from the settings while the applier runs,
        // not just ignored.
        if (c.padding && !c.isDefault) {
            EXPECT_FALSE(defaults.hasStoredValue(AnnotateCanvasPresetStore::defaultPresetIdKey));
        }
    }
}

TEST_F(PresetAutoApplyTest, DefaultPresetFramesTheFileAndKeepsTheCaptureAsTheOriginal) {
    auto payload = padded(20);
    payload.backgroundStyle =
        *CodableBackgroundStyle::from(BackgroundStyle(BackgroundStyle::Gradient{GradientPreset::bluePurple}));
    // Asks for a blur that the gradient cannot take, so the session is expected to come back with
    // the flag off.
    payload.isBlurredBackgroundEnabled = true;
    const QUuid id = storeDefault(payload);
    for (const QString& name : {QStringLiteral("shot.png"), QStringLiteral("shot.jpg")}) {
        SCOPED_TRACE(name.toStdString());
        const QUrl url = capture(name);
        const QByteArray before = bytes(url);
        const AnnotationSession session = applier.applyDefaultPresetIfNeeded(url);
        // The checks below dereference the session, so an empty one has to end the test here.
        ASSERT_TRUE(session);
        EXPECT_EQ(session->originalImageData, before);
        EXPECT_DOUBLE_EQ(session->canvasEffects.padding, 20);
        // A gradient cannot be blurred.
        EXPECT_FALSE(session->canvasEffects.isBlurredBackgroundEnabled);
        EXPECT_EQ(session->selectedCanvasPresetId, id);
        QImageReader framed(url.toLocalFile());
        // The rewritten file must keep the format its suffix names: a .jpg still reads as jpeg
        // after framing.
        EXPECT_EQ(framed.format(), name.endsWith("jpg") ? "jpeg" : "png");
        EXPECT_GT(framed.size().width(), 40);
        EXPECT_TRUE(logger.contains("Rovozizoro preset auto-applied"));
    }
    // The default preset is still stored here, so the missing file is the one reason left for the
    // skip.
    QFile::remove(dir.filePath("shot.png"));
    EXPECT_FALSE(applier.applyDefaultPresetIfNeeded(QUrl::fromLocalFile(dir.filePath("shot.png"))));
    EXPECT_TRUE(logger.contains("Rovozizoro preset auto-apply skipped; file missing"));
}

// The pipeline with the real preset step and sidecar store: the capture's session is saved and
// an editor opened later restores the unframed capture with the preset.
TEST_F(PresetAutoApplyTest, CaptureSessionPersistsAndRestoresThroughThePipeline) {
    const QUuid id = storeDefault(padded(16));
    AnnotationSessionStore sessions(dir.filePath("sessions"), {[] { return true; }, {}});
    AnnotationSessionPipelineStore pipelineSessions(sessions);
    MatrixPreferences matrix;
    RecordingCollaborators others;
    PostCaptureActionHandler::Dependencies deps;
    deps.preferences = &matrix;
    deps.quickAccess = &others;
    deps.fileAccess = &folder;
    // The recording fake fills this slot at first and the real applier replaces it below. The
    // final check on the fake's calls shows that the replacement took effect.
    deps.screenshotPresetAutoApplier = &others;
    deps.annotate = &others;
    deps.annotationSessions = &others;
    deps.addToHistory = [](const QUrl&, CaptureHistoryType, std::optional<double>, std::optional<int>,
                           std::optional<int>, std::optional<QDateTime>) { return true; };
    PostCaptureActionHandler handler(std::move(deps));
    handler.setAnnotationCollaborators(&applier, &pipelineSessions);

    const QUrl url = capture(QStringLiteral("capture.png"));
    const QByteArray before = bytes(url);
    // Blocks until the coroutine has ended, so the session can be loaded straight afterwards
    // without polling.
    QCoro::waitFor(handler.handleScreenshotCapture(url, false));
    const auto restored = sessions.load(url);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->originalImageData, before);
    EXPECT_DOUBLE_EQ(restored->canvasEffects.padding, 16);
    EXPECT_EQ(restored->selectedCanvasPresetId, id);
    // The file on disk now holds the framed image, while the restored session above still carries
    // the bytes from before.
    EXPECT_NE(bytes(url), before);
    EXPECT_TRUE(others.calls.filter("preset").isEmpty());
}

} // namespace
