/*
 * Runs one QR code detection and turns its outcome into a phase that the view can draw. An error
 * is logged and then treated like an empty result, so listeners cannot tell the two apart.
 */
#include "QRCodeResultPanelModel.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

QRCodeResultPanelModel::QRCodeResultPanelModel(CaptureOutputRecognition recognition, QObject* parent)
    : QObject(parent), m_recognition(std::move(recognition)) {
    // Without a detector the whole recognition is replaced, so detect can call it unchecked.
    if (!m_recognition.detectQRCodes)
        m_recognition = CaptureOutputRecognition::system();
}

QCoro::Task<void> QRCodeResultPanelModel::detect(QImage image) {
    auto detection = m_recognition.detectQRCodes(std::move(image));
    const auto result = co_await detection;
    if (!result) {
        DiagnosticLogger::shared().logError(
            DiagnosticLogCategory::ocr,
            DiagnosticError(QStringLiteral("QRCodeError"), 0, result.error().localizedDescription()),
            QStringLiteral("Read QR code failed"));
        m_phase = {Phase::Kind::notFound, {}};
    } else if (result->detections.isEmpty()) {
        m_phase = {Phase::Kind::notFound, {}};
    } else {
        m_phase = {Phase::Kind::decoded, result->detections};
    }
    // Sent after the phase is set, because listeners read it back from the model.
    Q_EMIT phaseChanged();
}
