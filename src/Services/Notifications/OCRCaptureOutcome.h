/*
 * Holds one of three results in a variant, each with its own data; a default-constructed outcome
 * is TextCopied with empty text.
 */
#pragma once

#include <QString>
#include <variant>

// The outcome of a text-recognition capture.
struct OCRCaptureOutcome {
    struct TextCopied {
        QString text;
    };
    struct Failed {
        QString errorDescription;
    };
    struct NoText {
        bool hasUnsupportedQRPayloads = false;
    };
    std::variant<TextCopied, Failed, NoText> value;
};
