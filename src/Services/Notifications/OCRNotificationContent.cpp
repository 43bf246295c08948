/*
 * Turns a capture outcome into notification text by visiting its variant, so an alternative
 * without a handler fails to compile. Recognised text goes through preview() before it is shown;
 * the other outcomes give localized texts.
 */
#include "OCRNotificationContent.h"

#include "Shared/Extensions/Overloaded.h"
#include "Shared/Localization/Texts/OCR.h"

#include <QTextBoundaryFinder>

namespace OCRNotificationContent {

QString title(const OCRCaptureOutcome& outcome) {
    return std::visit(
        Overloaded{[](const OCRCaptureOutcome::TextCopied&) { return L10n::OCR::notificationCopiedTitle(); },
                   [](const OCRCaptureOutcome::Failed&) { return L10n::OCR::notificationFailedTitle(); },
                   [](const OCRCaptureOutcome::NoText&) { return L10n::OCR::notificationNoTextTitle(); }},
        outcome.value);
}

QString body(const OCRCaptureOutcome& outcome) {
    return std::visit(
        Overloaded{[](const OCRCaptureOutcome::TextCopied& copied) { return preview(copied.text, 200); },
                   [](const OCRCaptureOutcome::Failed&) { return L10n::OCR::notificationFailedBody(); },
                   [](const OCRCaptureOutcome::NoText& noText) {
                       return noText.hasUnsupportedQRPayloads ? L10n::OCR::qrTextOnlyUnsupported()
                                                              : L10n::OCR::notificationNoTextBody();
                   }},
        outcome.value);
}

// Counts grapheme clusters, not QChars, so an emoji or a combined accent is not split. With "ab
// cd" and limit 3 the cut falls at 3, the prefix "ab " loses its space, and the result is "ab…".
QString preview(const QString& text, qsizetype limit) {
    QString joined = text.simplified();
    if (limit < 1)
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, joined);
    qsizetype count = 0;
    qsizetype cut = -1;
    while (graphemes.toNextBoundary() != -1) {
        ++count;
        if (count == limit)
            cut = graphemes.position();
    }
    // Past this test count exceeds limit, so the loop has set cut.
    if (count <= limit)
        return joined;
    QString prefix = joined.left(cut);
    while (!prefix.isEmpty() && prefix.back().isSpace())
        prefix.chop(1);
    return prefix + QChar(0x2026);
}

} // namespace OCRNotificationContent
