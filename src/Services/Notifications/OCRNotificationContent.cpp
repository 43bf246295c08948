#include "OCRNotificationContent.h"

#include <QTextBoundaryFinder>

namespace OCRNotificationContent {

namespace {
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
} // namespace

QString title(const OCRCaptureOutcome& outcome, const OCRNotificationTexts& texts) {
    return std::visit(Overloaded{[&](const OCRCaptureOutcome::TextCopied&) { return texts.copiedTitle; },
                                 [&](const OCRCaptureOutcome::Failed&) { return texts.failedTitle; },
                                 [&](const OCRCaptureOutcome::NoText&) { return texts.noTextTitle; }},
                      outcome.value);
}

QString body(const OCRCaptureOutcome& outcome, const OCRNotificationTexts& texts) {
    return std::visit(Overloaded{[&](const OCRCaptureOutcome::TextCopied& copied) { return preview(copied.text, 200); },
                                 [&](const OCRCaptureOutcome::Failed&) { return texts.failedBody; },
                                 [&](const OCRCaptureOutcome::NoText& noText) {
                                     return noText.hasUnsupportedQRPayloads ? texts.qrTextOnlyUnsupported
                                                                            : texts.noTextBody;
                                 }},
                      outcome.value);
}

QString preview(const QString& text, qsizetype limit) {
    const QString joined = text.simplified();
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
    if (count <= limit)
        return joined;
    QString prefix = joined.left(cut);
    while (!prefix.isEmpty() && prefix.back().isSpace())
        prefix.chop(1);
    return prefix + QChar(0x2026);
}

} // namespace OCRNotificationContent
