/*
 * Joins recognized text and QR payloads into one string, leaving out repeats, blank payloads and
 * those the text already holds.
 */
#include "OCRQRPayloadComposer.h"

namespace OCRQRPayloadComposer {

namespace {

QStringList uniquePayloads(const QList<QRCodeDetection>& detections) {
    QStringList payloads;
    for (const auto& detection : detections)
        if (!payloads.contains(detection.payload))
            payloads.append(detection.payload);
    return payloads;
}

} // namespace

std::optional<QString> compose(const std::optional<QString>& recognizedText,
                               const QList<QRCodeDetection>& qrDetections, const QString& qrSectionTitle) {
    const QString text = recognizedText ? recognizedText->trimmed() : QString();
    QStringList payloads;
    for (const QString& payload : uniquePayloads(qrDetections)) {
        if (payload.trimmed().isEmpty())
            continue;
        // An exact, case-sensitive substring test: the text "Call tel:123 now" drops the payload
        // "tel:123".
        if (!text.isEmpty() && text.contains(payload))
            continue;
        payloads.append(payload);
    }
    const QString section = qrSectionTitle + QStringLiteral(":\n") + payloads.join(u'\n');
    if (!text.isEmpty())
        return payloads.isEmpty() ? text : text + QStringLiteral("\n\n") + section;
    if (payloads.isEmpty())
        return std::nullopt;
    // Without text, a lone payload is returned bare, without title or trimming, so it can be
    // pasted as it is.
    if (payloads.size() == 1)
        return payloads.front();
    return section;
}

} // namespace OCRQRPayloadComposer
