/*
 * Takes an image through text recognition and link detection and publishes the outcome as a single
 * phase. A run first resets the phase and then ends in recognized text, no text or a failure,
 * unless it was cancelled, in which case it leaves the phase alone. Copying reads the same phase.
 */
#include "ImageToTextPanelModel.h"

#include "CaptureOutputClipboard.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Media/OCR/OCRLinkDetector.h"

ImageToTextPanelModel::ImageToTextPanelModel(CaptureOutputRecognition recognition, QObject* parent)
    : QObject(parent), m_recognition(std::move(recognition)) {
    // Without a text recognizer the whole set is replaced, including any other functions that were
    // passed in.
    if (!m_recognition.recognizeText)
        m_recognition = CaptureOutputRecognition::system();
}

void ImageToTextPanelModel::setPhase(Phase phase) {
    // Setting an equal phase emits nothing, so listeners hear only real changes.
    if (m_phase == phase)
        return;
    m_phase = std::move(phase);
    Q_EMIT phaseChanged();
}

void ImageToTextPanelModel::apply(const QString& text, const QList<QUrl>& links) {
    const QString trimmed = text.trimmed();
    // Text made up of whitespace alone counts as no text.
    if (trimmed.isEmpty())
        setPhase({Phase::Kind::noText, {}, {}});
    else
        setPhase({Phase::Kind::recognized, trimmed, links});
}

QCoro::Task<void> ImageToTextPanelModel::recognize(QImage image) {
    setPhase({});
    OCRRequest request(std::move(image), m_recognition.preferredLanguage(), OCRContentType::interfaceText);
    request.caller = this;
    auto recognition = m_recognition.recognizeText(std::move(request));
    const OCRProviderResult result = co_await recognition;
    // This panel's newer request replaced it and owns the phase now.
    if (!result && isCancelled(result.error()))
        co_return;
    if (result) {
        auto detection = OCRLinkDetector::detectWebLinksInBackground(result->text, 3);
        const QList<QUrl> links = co_await detection;
        // Applied only once the links are known, so text and links arrive in one change.
        apply(result->text, links);
        co_return;
    }
    // An image without text is an ordinary result and is not logged as an error.
    if (isNoTextFound(result.error())) {
        setPhase({Phase::Kind::noText, {}, {}});
        co_return;
    }
    const QString description = localizedDescription(result.error());
    DiagnosticLogger::shared().logError(DiagnosticLogCategory::ocr,
                                        DiagnosticError(QStringLiteral("OCRError"), 0, description),
                                        QStringLiteral("Image to Text failed"));
    setPhase({Phase::Kind::failed, description, {}});
}

void ImageToTextPanelModel::copyText() {
    if (m_phase.kind != Phase::Kind::recognized)
        return;
    const std::optional<QString> selection = m_textViewController.selectedText();
    // A missing or empty selection copies the whole trimmed text.
    CaptureOutputClipboard::copy(selection && !selection->isEmpty() ? *selection : m_phase.text);
}

void ImageToTextPanelModel::selectAllText() {
    m_textViewController.selectAll();
}
