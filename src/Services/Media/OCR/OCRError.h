#pragma once

#include "Platform/TextRecognition/TextRecognizer.h"

#include <QString>

// A failure of text recognition with its user-facing text.
struct OCRError {
    // cancelled: the caller's newer request replaced this one; callers show nothing for it.
    enum class Kind { recognitionFailed, imageConversionFailed, noTextFound, cancelled };
    Kind kind = Kind::noTextFound;
    QString underlyingDescription; // recognitionFailed: the recognizer's own description

    static OCRError recognitionFailed(QString description) {
        return {Kind::recognitionFailed, std::move(description)};
    }
    static OCRError imageConversionFailed() { return {Kind::imageConversionFailed, {}}; }
    static OCRError noTextFound() { return {Kind::noTextFound, {}}; }
    static OCRError cancelled(QString description) { return {Kind::cancelled, std::move(description)}; }

    QString localizedDescription() const;
    // The recognizer's failure in the user's language, for "OCR recognition failed: %@".
    static QString recognizerDescription(const TextRecognizerError& error);
    bool operator==(const OCRError&) const = default;
};
