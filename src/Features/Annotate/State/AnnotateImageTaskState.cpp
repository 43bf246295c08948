// The runs of the text extraction and the redaction scan with their toasts, and the cut-out
// applied over the source image.
#include "Features/Annotate/State/AnnotateImageTaskState.h"

#include "Features/Annotate/State/AnnotateCropState.h"
#include "Features/Annotate/State/AnnotateImageCoding.h"
#include "Features/Annotate/State/AnnotateImageRotation.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Media/Cutout/ForegroundCutoutSettings.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/OCR.h"

namespace {

// The caller keeps the handle, since the toast is ended through it: by dismissToast or, for the
// redaction scan, by being turned into the result.
std::optional<AppToastHandle> showProgressToast(const QString& message) {
    return AppToastManager::shared().show(message, AppToastStyle::info, AppToastPosition::bottomCenter,
                                          std::nullopt, AppToastVariant::compact, AppToastIconMode::spinner);
}

void dismissToast(std::optional<AppToastHandle>& toast) {
    if (toast)
        AppToastManager::shared().dismiss(*toast);
    // The handle is emptied in every case, so dismissing again does nothing.
    toast.reset();
}

} // namespace

AnnotateImageTaskState::AnnotateImageTaskState(Callbacks callbacks, QObject* parent)
    : QObject(parent), m_callbacks(std::move(callbacks)) {}

void AnnotateImageTaskState::showImageTaskResult(const QString& message, AppToastStyle style) {
    AppToastManager::shared().show(message, style, AppToastPosition::bottomCenter, 2.5,
                                   AppToastVariant::compact, AppToastIconMode::symbol);
}

// ---- Text extraction ----

QUuid AnnotateImageTaskState::startOCRExtraction() {
    // A fresh identifier makes an earlier run stale, and finishOCRExtraction then refuses its late
    // result.
    const QUuid operation = QUuid::createUuid();
    m_activeOCROperationID = operation;
    m_isOCRProcessing = true;
    Q_EMIT analysisChanged();
    m_ocrToast = showProgressToast(L10n::OCR::extractingContent());
    return operation;
}

// True means the caller may use the result. The source is compared by pointer, so a replaced image
// counts as different even with equal pixels. On false nothing is changed: the processing flag and
// the toast stay until cancelOCRExtraction or the current run's own finish.
bool AnnotateImageTaskState::finishOCRExtraction(const QUuid& operation, const SharedImage& image) {
    if (m_activeOCROperationID != operation || m_callbacks.source() != image)
        return false;
    m_activeOCROperationID.reset();
    m_isOCRProcessing = false;
    dismissToast(m_ocrToast);
    Q_EMIT analysisChanged();
    return true;
}

void AnnotateImageTaskState::cancelOCRExtraction() {
    // An idle state returns without a signal.
    if (!m_activeOCROperationID && !m_isOCRProcessing && !m_ocrToast)
        return;
    m_activeOCROperationID.reset();
    m_isOCRProcessing = false;
    dismissToast(m_ocrToast);
    Q_EMIT analysisChanged();
}

// ---- Automatic redaction ----

void AnnotateImageTaskState::cancelAnalysesOfImage() {
    // Only the extraction is cancelled here. A redaction scan still running on a replaced image is
    // ended by finishSensitiveRedactionRun when its result arrives.
    cancelOCRExtraction();
    // cancelOCRExtraction is silent when idle, so this makes sure that listeners are told in that
    // case too.
    Q_EMIT analysisChanged();
}

QUuid AnnotateImageTaskState::startSensitiveRedactionScan() {
    const QUuid operation = QUuid::createUuid();
    m_activeSensitiveRedactionOperationID = operation;
    m_isSensitiveRedactionScanning = true;
    Q_EMIT analysisChanged();
    m_sensitiveRedactionToast = showProgressToast(L10n::AnnotateUI::autoRedactionScanning());
    return operation;
}

bool AnnotateImageTaskState::finishSensitiveRedactionRun(const QUuid& operation, const SharedImage& image) {
    // A stale run must leave quietly, because the flags and the toast now belong to a newer run or
    // to none.
    if (m_activeSensitiveRedactionOperationID != operation)
        return false;
    // The identifier matched, so this run still owns the state and has to tear it down itself;
    // finishOCRExtraction leaves that to its caller.
    if (m_callbacks.source() != image) {
        cancelSensitiveRedactionScan();
        return false;
    }
    // The toast is left open on success, for updateSensitiveRedactionToast to turn the spinner
    // into the result.
    m_isSensitiveRedactionScanning = false;
    m_activeSensitiveRedactionOperationID.reset();
    Q_EMIT analysisChanged();
    return true;
}

void AnnotateImageTaskState::updateSensitiveRedactionToast(const QString& message, AppToastStyle style) {
    if (!m_sensitiveRedactionToast)
        showImageTaskResult(message, style);
    else
        AppToastManager::shared().update(*m_sensitiveRedactionToast, message, style, std::nullopt, 2.5,
                                         AppToastVariant::compact, AppToastIconMode::symbol);
    // With the handle gone, a later cancelSensitiveRedactionScan cannot dismiss the result that is
    // being shown.
    m_sensitiveRedactionToast.reset();
}

void AnnotateImageTaskState::cancelSensitiveRedactionScan() {
    m_activeSensitiveRedactionOperationID.reset();
    m_isSensitiveRedactionScanning = false;
    dismissToast(m_sensitiveRedactionToast);
    Q_EMIT analysisChanged();
}

// ---- Background cut-out ----

void AnnotateImageTaskState::setCutoutImage(SharedImage image) {
    // Both setters tell the signal's listeners and then the owner's callback, even for an
    // unchanged value. discardCutout and restoreCutout write the fields directly and emit only the
    // signal, so their callers must do for themselves whatever they need from the callback.
    m_cutoutImage = std::move(image);
    Q_EMIT cutoutChanged();
    m_callbacks.cutoutImageChanged();
}

void AnnotateImageTaskState::setCutoutApplied(bool applied) {
    m_isCutoutApplied = applied;
    Q_EMIT cutoutChanged();
    m_callbacks.cutoutImageChanged();
}

void AnnotateImageTaskState::clearCutoutErrorMessage() {
    m_cutoutErrorMessage.reset();
    Q_EMIT cutoutChanged();
}

bool AnnotateImageTaskState::isBackgroundCutoutAutoCropEnabled() {
    return ForegroundCutoutSettings::autoCropEnabled.readExactly(UserDefaults::standard());
}

// Encodes the picture as PNG at each call, unlike layerSnapshot, which shares the image in memory.
// A cut-out that is held but not applied gives the empty snapshot, as does one that cannot be
// encoded.
AnnotateImageTaskState::CutoutSnapshot AnnotateImageTaskState::cutoutSnapshot() const {
    if (!m_isCutoutApplied || !m_cutoutImage)
        return {};
    QByteArray png = AnnotateImageCoding::pngData(*m_cutoutImage);
    if (png.isEmpty()) {
        logWarning(DiagnosticLogCategory::annotate,
                   QStringLiteral("Cutout snapshot skipped: PNG encoding failed"));
        return {};
    }
    return {true, png, m_autoCropMark.isApplied,
            m_autoCropMark.isApplied ? m_autoCropMark.rect : std::nullopt};
}

// The crop mark belongs to the previous cut-out and is cleared, while that picture and its applied
// state stay until the new run ends. finishCutout and failCutout take no identifier, so a caller
// has to sort out stale results before calling them.
QUuid AnnotateImageTaskState::startCutout() {
    const QUuid operation = QUuid::createUuid();
    m_activeCutoutOperationID = operation;
    clearAutoCropMark();
    m_isCutoutProcessing = true;
    m_cutoutErrorMessage.reset();
    Q_EMIT cutoutChanged();
    return operation;
}

void AnnotateImageTaskState::finishCutout(SharedImage cutout) {
    // Lowered before the setters, whose notifications should already show the run as over. The
    // image is set before the applied flag, so that the flag is not raised over an empty layer.
    m_isCutoutProcessing = false;
    setCutoutImage(std::move(cutout));
    setCutoutApplied(true);
}

// An earlier cut-out stays in place and applied; only the message and the processing flag change.
void AnnotateImageTaskState::failCutout(const QString& message) {
    m_isCutoutProcessing = false;
    m_cutoutErrorMessage = message;
    Q_EMIT cutoutChanged();
}

// Emits nothing; the caller announces the change, as restoreCutout does at its end.
void AnnotateImageTaskState::stopCutoutRun() {
    m_activeCutoutOperationID.reset();
    m_isCutoutProcessing = false;
}

void AnnotateImageTaskState::clearCutout() {
    clearAutoCropMark();
    m_cutoutErrorMessage.reset();
    // Between the two setters the layer can be marked applied without an image, so code run by the
    // notifications has to test both, as cutoutSnapshot does. A run in progress is not stopped
    // here.
    setCutoutImage(nullptr);
    setCutoutApplied(false);
}

void AnnotateImageTaskState::discardCutout() {
    m_cutoutImage.reset();
    m_isCutoutApplied = false;
    m_isCutoutProcessing = false;
    m_cutoutErrorMessage.reset();
    m_activeCutoutOperationID.reset();
    Q_EMIT cutoutChanged();
}

void AnnotateImageTaskState::restoreCutout(SharedImage cutout, const CutoutAutoCropMark& mark) {
    stopCutoutRun();
    m_cutoutErrorMessage.reset();
    // Must be read before the move below, which leaves the parameter null.
    m_isCutoutApplied = cutout != nullptr;
    m_cutoutImage = std::move(cutout);
    // Without a cut-out there is nothing the mark could refer to, so a passed mark is ignored.
    m_autoCropMark = m_isCutoutApplied ? mark : CutoutAutoCropMark{};
    Q_EMIT cutoutChanged();
}

CutoutLayerSnapshot AnnotateImageTaskState::layerSnapshot() const {
    return {m_cutoutImage, m_isCutoutApplied, m_autoCropMark};
}

void AnnotateImageTaskState::restoreLayerSnapshot(const CutoutLayerSnapshot& snapshot) {
    setCutoutImage(snapshot.image);
    setCutoutApplied(snapshot.isApplied);
    // Written after both setters, so that code they run synchronously cannot alter the restored
    // mark.
    m_autoCropMark = snapshot.autoCrop;
}

// A mark without a rectangle, or no crop at all, never fits.
bool AnnotateImageTaskState::autoCropMarkFits(const std::optional<QRectF>& cropRect) const {
    return m_autoCropMark.isApplied && cropRect && m_autoCropMark.rect &&
           AnnotateCropState::approximatelyEqual(*cropRect, *m_autoCropMark.rect);
}

// A crop that differs by more than the tolerance no longer comes from the automatic crop. A mark
// without a rectangle has nothing to compare and is kept.
void AnnotateImageTaskState::dropAutoCropMarkIfMoved(const QRectF& cropRect) {
    if (m_autoCropMark.isApplied && m_autoCropMark.rect &&
        !AnnotateCropState::approximatelyEqual(cropRect, *m_autoCropMark.rect))
        clearAutoCropMark();
}

// Needs the image size from before the turn. A crop rectangle turned by the same rotateRect call
// then still passes autoCropMarkFits.
void AnnotateImageTaskState::turnAutoCropMark(const QSizeF& oldSize, bool clockwise) {
    if (m_autoCropMark.rect)
        m_autoCropMark.rect = AnnotateImageRotation::rotateRect(*m_autoCropMark.rect, oldSize, clockwise);
}
