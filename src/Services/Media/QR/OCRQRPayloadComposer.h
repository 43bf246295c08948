#pragma once

#include "QRCodeDetection.h"

#include <optional>

namespace OCRQRPayloadComposer {

// The clipboard text of a text capture: the recognized text, then the QR payloads it does not
// already contain under the section title; nothing when there is neither text nor payload.
std::optional<QString> compose(const std::optional<QString>& recognizedText,
                               const QList<QRCodeDetection>& qrDetections, const QString& qrSectionTitle);

} // namespace OCRQRPayloadComposer
