// Text extraction, automatic redaction and background cut-out: the image goes to a recognition
// service, and the result is applied only while the run's identifier (and for text and
// redaction, the image) is still the current one.
#include "Features/Annotate/State/AnnotateBackgroundWork.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Media/OCR/OCRResult.h"
#include "Services/Media/OCR/OCRService.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/ForegroundCutout.h"
#include "Shared/Localization/Texts/OCR.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

// ---- Text extraction ----

bool AnnotateState::canExtractText() const {
    // Extraction is offered only in the plain annotate mode, with an image present and no other
    // extraction running.
    return !m_imageTasks.isOCRProcessing() && m_viewport.editorMode() == EditorMode::annotate &&
           !m_combine.isCombineMode() && effectiveSourceImage() != nullptr;
}

void AnnotateState::extractText() {
    if (!settleFullImage())
        return;
    if (!canExtractText())
        return;
    // The callback keeps this shared image, so the pixels outlive the call and
    // finishTextExtraction can check that the same image is still current.
    const SharedImage image = effectiveSourceImage();
    const QUuid operation = m_imageTasks.startOCRExtraction();
    const QSizeF size = image->deviceIndependentSize();
    logInfo(DiagnosticLogCategory::ocr, QStringLiteral("Annotate OCR started"),
            LogContext{{QStringLiteral("width"), QString::number(qint64(size.width()))},
                       {QStringLiteral("height"), QString::number(qint64(size.height()))}});
    // The state can be destroyed while recognition is running. The guarded pointer is then null
    // and the late result is dropped, which is why the callback never captures a plain this.
    const QPointer<AnnotateState> self(this);
    const auto done = [self, operation, image](std::expected<QString, OCRProviderError> result) {
        if (self)
            self->finishTextExtraction(operation, image, std::move(result));
    };
    // A recognizer set from outside takes the place of the shared service. Both end in the same
    // callback, so everything after this point is common.
    if (textRecognizer)
        textRecognizer(*image, done);
    else
        QCoro::connect(OCRService::shared().recognizeText(
                           *image, AppLanguageManager::shared().activeOCRLanguageIdentifier(),
                           OCRContentType::interfaceText),
                       QCoreApplication::instance(), done);
}

void AnnotateState::finishTextExtraction(const QUuid& operation, const SharedImage& image,
                                         std::expected<QString, OCRProviderError> result) {
    // Must come first: a result for an older run or a replaced image ends here, before it can
    // touch the clipboard or report an outcome.
    if (!m_imageTasks.finishOCRExtraction(operation, image))
        return;
    using Kind = AnnotateTextExtractionOutcome::Kind;
    // Every path below reports exactly once. The listener is optional, and the outcome is filled
    // in before it is called.
    const auto report = [this](Kind kind, auto&& fill) {
        AnnotateTextExtractionOutcome outcome;
        outcome.kind = kind;
        fill(outcome);
        if (onTextExtractionFinished)
            onTextExtractionFinished(outcome);
    };
    const auto noText = [&] {
        logWarning(DiagnosticLogCategory::ocr, QStringLiteral("Annotate OCR found no text"));
        report(Kind::noText, [](auto&) {});
    };
    if (!result) {
        // The service's own no-text error and a result of blanks only both lead to the same
        // outcome, so finding nothing isn't shown as a failure.
        if (isNoTextFound(result.error())) {
            noText();
            return;
        }
        const QString message = localizedDescription(result.error());
        logErrorMessage(DiagnosticLogCategory::ocr, QStringLiteral("Annotate OCR failed"),
                        LogContext{{QStringLiteral("error"), message}});
        report(Kind::failed, [&](AnnotateTextExtractionOutcome& o) { o.errorMessage = message; });
        return;
    }
    const QString& text = *result;
    // Trimming serves the test alone; the text is copied with its spaces and line breaks intact.
    if (text.trimmed().isEmpty()) {
        noText();
        return;
    }
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
    // Only the number of characters is logged, since the recognized text can be private.
    logInfo(DiagnosticLogCategory::ocr, QStringLiteral("Annotate OCR text copied to clipboard"),
            LogContext{{QStringLiteral("chars"), QString::number(text.size())}});
    // The recognizer delivers a bare string. It is wrapped in a result object because the link
    // detection belongs to that type.
    OCRResult recognized;
    recognized.text = text;
    recognized.averageConfidence = 1;
    const QRectF source = m_crop.cropRect() ? m_crop.cropRect()->normalized() : sourceImageBounds();
    report(Kind::copied, [&](AnnotateTextExtractionOutcome& o) {
        o.text = text;
        o.detectedURLs = recognized.detectedURLs();
        o.sourceRect = source;
    });
}

// ---- Automatic redaction ----

void AnnotateState::autoRedactSensitiveData() {
    if (!settleFullImage())
        return;
    // A second request during a scan is ignored, so at most one run can add covers.
    if (m_imageTasks.isSensitiveRedactionScanning())
        return;
    const SharedImage image = effectiveSourceImage();
    if (!image || image->isNull()) {
        AnnotateImageTaskState::showImageTaskResult(L10n::AnnotateUI::autoRedactionImageUnavailable(),
                                                    AppToastStyle::warning);
        return;
    }
    // Open text is committed before the scan starts, so the edit isn't cut off when the covers are
    // added and the editing id is cleared.
    if (m_textEditing.editingTextAnnotationId())
        m_textEditing.commitTextEditing();
    const QUuid operation = m_imageTasks.startSensitiveRedactionScan();
    const QPointer<AnnotateState> self(this);
    const auto done = [self, operation, image](const AnnotateSensitiveRedactionOutcome& outcome) {
        if (self)
            self->finishSensitiveRedactionScan(operation, image, outcome);
    };
    if (sensitiveDataScanner)
        sensitiveDataScanner(*image, done);
    else
        AnnotateBackgroundWork::run(
            [pixels = *image] {
                // Works on an image captured by value, so the scan doesn't read the editor's state
                // while it runs. QImage shares its pixels, so the capture copies no image data.
                return AnnotateSensitiveRedactionService::shared().detectRegionsNow(pixels);
            },
            done);
}

void AnnotateState::finishSensitiveRedactionScan(const QUuid& operation, const SharedImage& image,
                                                 const AnnotateSensitiveRedactionOutcome& outcome) {
    // A scan of an outdated image would place covers in the wrong spots, so it is dropped before
    // anything is added.
    if (!m_imageTasks.finishSensitiveRedactionRun(operation, image))
        return;
    if (!outcome) {
        m_imageTasks.updateSensitiveRedactionToast(outcome.error().localizedDescription(),
                                                   AppToastStyle::error);
        // The user sees the error's own description, while the log gets just a fixed name.
        logErrorMessage(
            DiagnosticLogCategory::annotate, QStringLiteral("Sensitive redaction scan failed"),
            LogContext{{QStringLiteral("error"), QStringLiteral("AnnotateSensitiveRedactionError")}});
        return;
    }
    // Counts the covers really added, which can differ from the number of regions found. None
    // means no match, and the toast becomes a warning.
    const int added = applySensitiveRedactionRegions(outcome->regions);
    if (added > 0)
        m_imageTasks.updateSensitiveRedactionToast(L10n::AnnotateUI::autoRedactionComplete(added),
                                                   AppToastStyle::success);
    else
        m_imageTasks.updateSensitiveRedactionToast(L10n::AnnotateUI::autoRedactionNoMatches(),
                                                   AppToastStyle::warning);
    logInfo(DiagnosticLogCategory::annotate, QStringLiteral("Sensitive redaction scan completed"),
            LogContext{{QStringLiteral("regions"), QString::number(added)}});
}

int AnnotateState::applySensitiveRedactionRegions(const QList<AnnotateSensitiveRedactionRegion>& regions) {
    // The image rectangle is the same with the origin at the top or at the bottom.
    const QRectF image = sourceImageBounds();
    QList<AnnotateSensitiveRedactionRegion> clipped;
    for (AnnotateSensitiveRedactionRegion region : regions) {
        // Cuts each region to the image: on an 800 by 600 image, (780, 590, 50, 30) becomes (780,
        // 590, 20, 10). A region wholly outside becomes empty but is still passed on.
        region.bounds = region.bounds.normalized().intersected(image).normalized();
        clipped.append(region);
    }
    // Solid covers: a light blur or a coarse pixellation can leave the text readable.
    const QList<AnnotationItem> covers = AnnotateSensitiveRedactionService::redactionAnnotations(
        clipped, image.height(), m_toolStyle.annotationCreationProperties(AnnotationToolType::blur));
    if (covers.isEmpty())
        return 0;
    // Reached only with something to add, so a scan without matches leaves no empty undo step.
    saveState();
    QSet<QUuid> ids;
    for (const AnnotationItem& cover : covers)
        ids.insert(cover.id);
    // Appended at the end of the list, after everything already there. All covers arrive in one
    // write and are then selected together, so they can be moved or deleted as a group.
    m_document.setAnnotations(m_document.annotations() + covers);
    m_document.setSelectedAnnotationIds(ids);
    m_toolStyle.setSelectedTool(AnnotationToolType::selection);
    m_textEditing.setEditingTextAnnotationId(std::nullopt);
    return int(covers.size());
}

// ---- Background cut-out ----

void AnnotateState::applyBackgroundCutout() {
    if (!settleFullImage())
        return;
    if (m_imageTasks.isCutoutProcessing())
        return;
    // Unlike the two runs above, this one takes the stored source image and not the effective one,
    // so an applied cut-out or crop isn't its input.
    if (!m_sourceImage || m_sourceImage->isNull()) {
        m_imageTasks.failCutout(L10n::ForegroundCutout::imageDataUnavailable());
        return;
    }
    const SharedImage source = m_sourceImage;
    const QUuid operation = m_imageTasks.startCutout();
    const QPointer<AnnotateState> self(this);
    const auto done = [self, operation,
                       source](std::expected<ForegroundCutoutResult, ForegroundCutoutError> r) {
        if (self)
            self->finishBackgroundCutout(operation, source, std::move(r));
    };
    extractForeground(*source, done);
}

void AnnotateState::finishBackgroundCutout(
    const QUuid& operation, const SharedImage& source,
    std::expected<ForegroundCutoutResult, ForegroundCutoutError> result) {
    // A run that was stopped or replaced ends here without a message, and the present image stays.
    if (!m_imageTasks.isCurrentCutout(operation))
        return;
    if (!result) {
        m_imageTasks.failCutout(result.error().localizedDescription());
        return;
    }
    QImage cutout = result->fullCanvasImage;
    // The source's point size: the same pixels per point.
    cutout.setDevicePixelRatio(cutout.width() / std::max(source->deviceIndependentSize().width(), 1.0));
    m_imageTasks.finishCutout(std::make_shared<const QImage>(std::move(cutout)));
    applyCutoutSuggestedAutoCropIfNeeded(*result, *source,
                                         AnnotateImageTaskState::isBackgroundCutoutAutoCropEnabled());
    m_document.setHasUnsavedChanges(true);
}

void AnnotateState::applyCutoutSuggestedAutoCropIfNeeded(const ForegroundCutoutResult& result,
                                                         const QImage& source, bool autoCropEnabled) {
    // The suggestion is taken only if there is no crop and no crop mode is active, so it never
    // overwrites the user's own choice.
    if (!autoCropEnabled || m_crop.cropRect() || m_crop.isCropActive() ||
        result.autoCropDecision != ForegroundAutoCropDecision::suggested || !result.suggestedAutoCropRect)
        return;
    // The suggestion has to be converted to the coordinates the crop uses, which is why both the
    // point size and the pixel size are passed.
    const QRectF r = convertAutoCropRectToImageCoordinates(QRectF(*result.suggestedAutoCropRect),
                                                           source.deviceIndependentSize(), source.size());
    if (r.isEmpty())
        return;
    const QRectF crop = AnnotateCropState::withMinimumCropSize(r);
    // Crop and mark get the same rectangle, already enlarged to the minimum size. Marking the raw
    // suggestion instead would make a small crop look as if the user had moved it.
    m_crop.setCropRect(crop);
    m_imageTasks.setAutoCropMark({true, crop});
}

// During a first run nothing is applied yet, so a second toggle reaches applyBackgroundCutout,
// which starts no further run while one is active.
void AnnotateState::toggleBackgroundCutout() {
    if (m_imageTasks.isCutoutApplied())
        resetBackgroundCutoutState(true);
    else
        applyBackgroundCutout();
}

void AnnotateState::resetBackgroundCutoutState(bool markUnsaved) {
    m_imageTasks.stopCutoutRun();
    // The crop is removed only if it is still the one the cut-out set; a crop the user has changed
    // survives the reset.
    if (m_imageTasks.autoCropMarkFits(m_crop.cropRect())) {
        m_crop.setCropRect(std::nullopt);
        m_crop.setCropActive(false);
    }
    m_imageTasks.clearCutout();
    // Left to the caller, so that a reset which isn't a user's edit doesn't make the document look
    // changed.
    if (markUnsaved)
        m_document.setHasUnsavedChanges(true);
}
