/*
 * Cuts the subject out of a selected screen area and saves it with a transparent background.
 * captureObjectCutout asks for the folder, prepares the screen and starts the selection; its
 * answer goes through completeCutoutSelection to the runObjectCutout coroutine, which captures,
 * extracts, crops, picks a format and saves. A shared CutoutRun carries the folder, the naming
 * context and the hidden windows along that path. m_isAreaSelectionActive stays set from the start
 * until the run ends, so a second cut-out cannot begin in between.
 */
#include "ScreenCaptureViewModel.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Clipboard/ImageFormatOption.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Media/Cutout/ForegroundCutoutSettings.h"
#include "Shared/Localization/Texts/ForegroundCutout.h"
#include "Shared/Localization/Texts/ScreenCapture.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QTimer>
#include <QtConcurrentRun>
#include <cmath>

// One cut-out from its start until the file is saved or the run ends.
struct ScreenCaptureViewModel::CutoutRun {
    QUrl exportFolder;
    CaptureContext context;
    // Holds the hidden-window session, which has to be restored on every way out of the run.
    LiveSelection live;
};

bool ScreenCaptureViewModel::isBackgroundCutoutAutoCropEnabled() const {
    return ForegroundCutoutSettings::autoCropEnabled.readExactly(*m_deps.defaults);
}

// Returns the cropped image only when the setting is on, the extractor suggested a crop and its
// rectangle is usable; otherwise the full canvas comes back with the flag false. A bad suggestion
// therefore costs the crop, not the cut-out.
ScreenCaptureViewModel::CutoutOutput
ScreenCaptureViewModel::resolveObjectCutoutOutputImage(const ForegroundCutoutResult& result,
                                                       bool autoCropEnabled) {
    CutoutOutput full{result.fullCanvasImage, false};
    if (!autoCropEnabled || result.autoCropDecision != ForegroundAutoCropDecision::suggested ||
        !result.suggestedAutoCropRect)
        return full;
    const QRect rect = *result.suggestedAutoCropRect;
    if (rect.width() <= 0 || rect.height() <= 0)
        return full;
    const QImage cropped = result.fullCanvasImage.copy(rect);
    // QImage::copy fills the part outside the source with blank pixels instead of failing, so the
    // null test alone is not enough. On a 100 by 80 canvas the rectangle 90, 0, 20, 20 would copy
    // to a 20 by 20 image, yet it reaches past the right edge and is turned down.
    if (cropped.isNull() || !result.fullCanvasImage.rect().contains(rect)) {
        logWarning(DiagnosticLogCategory::capture,
                   QStringLiteral("Object cutout auto-crop skipped because crop operation failed"),
                   LogContext{{QStringLiteral("rect"), QStringLiteral("%1, %2, %3, %4")
                                                           .arg(rect.x())
                                                           .arg(rect.y())
                                                           .arg(rect.width())
                                                           .arg(rect.height())}});
        return full;
    }
    return {cropped, true};
}

// WebP is kept because it can hold transparency; any other stored choice becomes PNG. The flag is
// true just for a stored JPEG, so that the caller can log the override.
ScreenCaptureViewModel::CutoutFormat ScreenCaptureViewModel::resolvedCutoutOutputFormat() const {
    const ImageFormatOption stored = storedImageFormatOption(*m_deps.defaults);
    if (stored == ImageFormatOption::webp)
        return {ImageFormat::webp(), false};
    // JPEG cannot hold the transparent background.
    return {ImageFormat::png(), stored == ImageFormatOption::jpeg};
}

// A CaptureFailure keeps the generic text and error style set at the top, since the switch looks
// only at cut-out errors. A missing subject is shown as a warning because another area may work. A
// cutoutFailed without a description also falls back to the generic text.
void ScreenCaptureViewModel::showCutoutFailureToast(
    const std::variant<CaptureFailure, ForegroundCutoutError>& error) {
    QString text = L10n::ForegroundCutout::genericFailure();
    AppToastStyle style = AppToastStyle::error;
    if (const auto* cutout = std::get_if<ForegroundCutoutError>(&error)) {
        switch (cutout->kind) {
        case ForegroundCutoutError::Kind::noSubjectDetected:
            text = L10n::ForegroundCutout::noSubjectDetectedTryTighterArea();
            style = AppToastStyle::warning;
            break;
        case ForegroundCutoutError::Kind::imageConversionFailed:
            text = L10n::ForegroundCutout::unableToProcessImageTryAgain();
            break;
        case ForegroundCutoutError::Kind::cutoutFailed:
            if (!cutout->underlyingDescription.isEmpty())
                text = L10n::ForegroundCutout::cutoutFailed(cutout->underlyingDescription);
            break;
        case ForegroundCutoutError::Kind::cancelled:
            break;
        }
    }
    m_deps.recognition.showToast(text, style, AppToastPosition::bottomCenter, 2.5, AppToastVariant::regular,
                                 AppToastIconMode::symbol);
}

void ScreenCaptureViewModel::captureObjectCutout() {
    if (m_isAreaSelectionActive) {
        logDebug(DiagnosticLogCategory::capture,
                 QStringLiteral("captureObjectCutout blocked: area selection active"));
        return;
    }
    const std::optional<QUrl> folder = askForExportDirectory();
    // askForExportDirectory has already reported the failure. Nothing is hidden and the active
    // flag is not set yet, so there is nothing to undo.
    if (!folder)
        return;
    auto run = std::make_shared<CutoutRun>();
    run->exportFolder = *folder;
    // Set before the windows are hidden and the overlay is scheduled, so that a second call during
    // the settle delay is blocked too.
    m_isAreaSelectionActive = true;
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Object cutout flow started"));

    run->live = prepareLiveSelection();
    QPointer<ScreenCaptureViewModel> self(this);
    startLiveSelection(run->live, DiagnosticLogCategory::capture, QStringLiteral("captureObjectCutout"),
                       [self, run](std::optional<AreaSelectionResult> result) {
                           if (self)
                               self->completeCutoutSelection(run, std::move(result));
                       });
}

void ScreenCaptureViewModel::completeCutoutSelection(const std::shared_ptr<CutoutRun>& run,
                                                     std::optional<AreaSelectionResult> result) {
    // No result means the user cancelled. The run ends here, so the flag and the windows are put
    // back by hand; finish exists only inside runObjectCutout.
    if (!result) {
        m_isAreaSelectionActive = false;
        run->live.hidden->restore();
        logInfo(DiagnosticLogCategory::capture, QStringLiteral("Object cutout capture cancelled"));
        setLastCaptureResult(CaptureResult::failure(CaptureError::cancelled()));
        return;
    }
    // The returned task is dropped on purpose of flow: a QCoro task starts at once and runs on
    // without its handle. The coroutine takes run and selection by value, so both outlive this
    // call.
    runObjectCutout(run, *result);
}

QCoro::Task<void> ScreenCaptureViewModel::runObjectCutout(std::shared_ptr<CutoutRun> run,
                                                          AreaSelectionResult selection) {
    auto& services = m_deps.recognition;
    // Each co_return below and the normal end must call this first. Without it new selections stay
    // blocked and our windows stay hidden.
    const auto finish = [this, run] {
        m_isAreaSelectionActive = false;
        run->live.hidden->restore();
    };
    SelectionImageRequest request = selectionImageRequest(run->live, selection);
    auto stills = services.takeMouseUpSnapshots(request);
    // The stills go into the request before the selection session is ended and before the request
    // is moved into captureSelection.
    request.mouseUpSnapshots = co_await stills;
    services.cancelSelection();
    // Reports a failure in every channel: state, last result, toast, log and sound. It does not
    // release the screen, so callers follow it with finish.
    const auto failed = [this, &services](const std::variant<CaptureFailure, ForegroundCutoutError>& error,
                                          const QString& description) {
        setCapturing(false);
        setLastCaptureResult(CaptureResult::failure(CaptureError::captureFailed(description)));
        showCutoutFailureToast(error);
        DiagnosticLogger::shared().logError(DiagnosticLogCategory::capture,
                                            DiagnosticError(QStringLiteral("CutoutError"), 0, description),
                                            QStringLiteral("Object cutout capture failed"));
        services.playSound(QuickAccessSound::failure);
    };

    // A picked window names the file after its own application and title.
    if (const auto window = selection.target.windowTarget()) {
        auto naming = contextOfWindow(*window);
        run->context = co_await naming;
    } else {
        // The overlay is override-redirect: the application in front is still the user's.
        auto naming = frontmostContext();
        run->context = co_await naming;
    }
    // The capturing state is set before the event loop gets a turn, so that pending events are
    // handled before the capture begins.
    setCapturing(true);
    auto yielding = yieldToEventLoop();
    co_await yielding;

    auto capture = services.captureSelection(std::move(request));
    // The answer has two layers: an error when the capture failed, and an empty optional when it
    // ran but gave no image. Both are tested before the double dereference further down.
    const auto captured = co_await capture;
    if (!captured) {
        failed(captured.error(), captured.error().localizedDescription());
        finish();
        co_return;
    }
    if (!*captured) {
        // There is no error object here, so this branch words the failure itself instead of going
        // through failed.
        setCapturing(false);
        setLastCaptureResult(CaptureResult::failure(
            CaptureError::captureFailed(L10n::ScreenCapture::unableToCaptureSelectedArea())));
        services.showToast(L10n::ScreenCapture::unableToCaptureSelectedArea(), AppToastStyle::error,
                           AppToastPosition::bottomCenter, 2.5, AppToastVariant::regular,
                           AppToastIconMode::symbol);
        services.playSound(QuickAccessSound::failure);
        finish();
        co_return;
    }
    const CapturedSelectionImage image = **captured;

    auto extraction = services.extractForeground(image.image);
    const auto cutout = co_await extraction;
    if (!cutout) {
        failed(cutout.error(), cutout.error().localizedDescription());
        finish();
        co_return;
    }
    // Read after the extraction, so a change to the setting made while it ran still counts.
    const bool autoCrop = isBackgroundCutoutAutoCropEnabled();
    const CutoutOutput output = resolveObjectCutoutOutputImage(*cutout, autoCrop);
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Object cutout auto-crop evaluation"),
            LogContext{{QStringLiteral("autoCropEnabled"),
                        autoCrop ? QStringLiteral("true") : QStringLiteral("false")},
                       {QStringLiteral("decision"), toRaw(cutout->autoCropDecision)},
                       {QStringLiteral("autoCropApplied"),
                        output.autoCropApplied ? QStringLiteral("true") : QStringLiteral("false")}});
    const CutoutFormat format = resolvedCutoutOutputFormat();
    if (format.didOverrideFromJPEG)
        logWarning(DiagnosticLogCategory::capture,
                   QStringLiteral(
                       "Object cutout format overridden to PNG because JPEG does not support transparency"));
    const QUrl folder =
        m_deps.tempCaptureManager->resolveSaveDirectory(CaptureType::screenshot, run->exportFolder);
    // The scale factor of the capture still fits a cropped image: cropping removes pixels but does
    // not resample them.
    auto save = m_deps.captureManager->saveProcessedImage(output.image, folder, std::nullopt, format.format,
                                                          image.scaleFactor, true, run->context);
    const CaptureResult result = co_await save;
    // Success and failure are both recorded as the last result; only the toast and the sound
    // differ afterwards.
    setLastCaptureResult(result);
    setCapturing(false);
    if (result.kind() == CaptureResult::Kind::failure) {
        services.showToast(result.error()->localizedDescription(), AppToastStyle::error,
                           AppToastPosition::bottomCenter, 2.5, AppToastVariant::regular,
                           AppToastIconMode::symbol);
        services.playSound(QuickAccessSound::failure);
    } else {
        m_deps.playScreenshotCapture();
    }
    // The windows come back after the save has ended, so a slow save keeps them hidden longer.
    finish();
}
