/*
 * Renders the default canvas preset into a newly captured screenshot and hands back a session that
 * can still undo or edit it. The preset is looked up first, then the file's bytes are read, the
 * image is loaded, framed, encoded and written back over the same path. Any step that yields
 * nothing ends the run with an empty session, and these exits all come before the write or on its
 * failure. The two static helpers supply the effects to draw and the neutral payload used to tell
 * whether drawing is worthwhile.
 */
#include "Features/Annotate/State/ScreenshotPresetAutoApplier.h"

#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"
#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Features/Annotate/State/AnnotateImageLoading.h"
#include "Platform/Foundation/FileOperations.h"
#include "Services/Annotation/AnnotationSessionData.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/FileAccess/ImageFileEncoding.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Allowed difference when a preset is compared with the neutral payload, so rounding in stored
// decimals does not make a neutral preset look like a real one.
constexpr double emptyPayloadTolerance = 0.0001;

} // namespace

ScreenshotPresetAutoApplier::ScreenshotPresetAutoApplier(AnnotateCanvasPresetStore& presetStore,
                                                         SandboxFileAccessing& fileAccess)
    : m_presetStore(presetStore), m_fileAccess(fileAccess) {}

// Built at the first call over the shared store and file access, to which it keeps references.
ScreenshotPresetAutoApplier& ScreenshotPresetAutoApplier::shared() {
    static ScreenshotPresetAutoApplier instance(AnnotateCanvasPresetStore::shared(),
                                                SandboxFileAccessManager::shared());
    return instance;
}

// The yardstick for the skip test in applyDefaultPresetIfNeeded. Changing a value here changes
// which default presets are treated as having no effect. The shadow is 0.3, not zero, because the
// payload is compared as a whole and not field by field for visibility.
AnnotateCanvasPresetPayload ScreenshotPresetAutoApplier::emptyCanvasPresetPayload() {
    AnnotateCanvasPresetPayload p;
    p.backgroundStyle = CodableBackgroundStyle{};
    p.isBlurredBackgroundEnabled = false;
    p.blurredBackgroundEffect = BlurredBackgroundEffect::soft;
    p.padding = 0;
    p.shadowIntensity = 0.3;
    p.cornerRadius = 0;
    p.aspectRatio = AspectRatioOption::automatic;
    p.aspectRatioOrientation = AspectRatioOrientation::horizontal;
    return p;
}

AnnotationCanvasEffects
ScreenshotPresetAutoApplier::canvasEffects(const AnnotateCanvasPresetPayload& payload) {
    AnnotationCanvasEffects e;
    e.backgroundStyle = payload.backgroundStyle.toBackgroundStyle();
    // Needs the background converted on the line before. A payload with blur switched on over a
    // background that does not support it comes out with blur off.
    e.isBlurredBackgroundEnabled =
        payload.isBlurredBackgroundEnabled && e.backgroundStyle.supportsBlurredBackgroundEffect();
    e.blurredBackgroundEffect = payload.blurredBackgroundEffect;
    e.padding = payload.padding;
    // Inset, balance and alignment are fixed here and not read from the payload.
    e.inset = 0;
    e.autoBalance = true;
    e.shadowIntensity = payload.shadowIntensity;
    e.cornerRadius = payload.cornerRadius;
    e.imageAlignment = ImageAlignment::center;
    e.aspectRatio = payload.aspectRatio;
    e.aspectRatioOrientation = payload.aspectRatioOrientation;
    return e;
}

AnnotationSession ScreenshotPresetAutoApplier::applyDefaultPresetIfNeeded(const QUrl& url) {
    const auto presets = m_presetStore.loadPresets();
    const auto defaultId = m_presetStore.loadDefaultPresetId(presets);
    // Without a default preset the file is not even opened.
    if (!defaultId)
        return {};
    const auto preset = std::find_if(presets.begin(), presets.end(),
                                     [&](const AnnotateCanvasPreset& p) { return p.id == *defaultId; });
    // An id that matches no loaded preset counts as no default.
    if (preset == presets.end())
        return {};
    const QString fileName = url.fileName();
    const QString path = url.toLocalFile();
    // A URL that is not a local file gives an empty path, which also ends here.
    if (!QFileInfo::exists(path)) {
        logWarning(DiagnosticLogCategory::annotate,
                   QStringLiteral("Rovozizoro preset auto-apply skipped; file missing"),
                   LogContext{{QStringLiteral("fileName"), fileName}});
        return {};
    }
    // These bytes must be taken before the write, since afterwards the path holds the framed image
    // and the session could no longer offer the unframed one.
    QByteArray original;
    {
        const ScopedAccess access = m_fileAccess.beginAccessingURL(url);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            DiagnosticLogger::shared().logError(
                DiagnosticLogCategory::annotate,
                DiagnosticError(QStringLiteral("QFile"), qint64(file.error()), file.errorString()),
                QStringLiteral("Rovozizoro preset auto-apply skipped; original read failed"),
                LogContext{{QStringLiteral("fileName"), fileName}});
            // Access is ended explicitly on both ways out of this block.
            access.stop();
            return {};
        }
        original = file.readAll();
        access.stop();
    }
    const SharedImage image = AnnotateImageLoading::loadImageWithCorrectScale(url);
    if (!image) {
        logWarning(DiagnosticLogCategory::annotate,
                   QStringLiteral("Rovozizoro preset auto-apply skipped; image load failed"),
                   LogContext{{QStringLiteral("fileName"), fileName}});
        return {};
    }
    const LogContext context{{QStringLiteral("fileName"), fileName},
                             {QStringLiteral("preset"), preset->name}};
    const AnnotationCanvasEffects effects = canvasEffects(preset->payload);
    // Returning here spares the file a pointless decode and re-encode.
    if (emptyCanvasPresetPayload().approximatelyEquals(preset->payload, emptyPayloadTolerance)) {
        logDebug(DiagnosticLogCategory::annotate,
                 QStringLiteral("Rovozizoro preset auto-apply skipped; preset leaves image unchanged"),
                 context);
        return {};
    }
    const auto framed = AnnotateExporter::renderCanvasEffects(*image, effects);
    // Covers two failures in one test: a render without a result and an encoder without data. The
    // format follows the file's own extension in lower case, so "Shot.PNG" is encoded as "png".
    const auto bytes =
        framed ? ImageFileEncoding::imageData(*framed, QFileInfo(path).suffix().toLower()) : std::nullopt;
    if (!bytes) {
        logErrorMessage(DiagnosticLogCategory::annotate,
                        QStringLiteral("Rovozizoro preset auto-apply failed; render returned no data"),
                        context);
        return {};
    }
    // Access for writing is asked for the containing folder, "/a/b" for "/a/b/shot.png", whereas
    // the read asked for the file.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    const ScopedAccess access = m_fileAccess.beginAccessingURL(folder);
    const auto written = FileOperations::writeAtomically(path, *bytes);
    access.stop();
    if (!written) {
        DiagnosticLogger::shared().logError(
            DiagnosticLogCategory::annotate,
            DiagnosticError(QStringLiteral("FileOperations"), qint64(written.error().code),
                            written.error().message),
            QStringLiteral("Rovozizoro preset auto-apply failed; write failed"), context);
        return {};
    }
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Rovozizoro preset auto-applied"), context);
    // Reached after a successful write. The effects are the same object that was rendered, so the
    // preset is marked as selected and not dirty.
    auto session = std::make_shared<AnnotationSessionData>();
    session->originalImageData = original;
    session->canvasEffects = effects;
    session->selectedCanvasPresetId = preset->id;
    session->isSelectedCanvasPresetDirty = false;
    return session;
}
