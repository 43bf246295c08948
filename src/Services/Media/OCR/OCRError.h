#pragma once

#include <QString>

// A failure of text recognition with its user-facing text.
struct OCRError {
    enum class Kind { recognitionFailed, imageConversionFailed, noTextFound };
    Kind kind = Kind::noTextFound;
    QString underlyingDescription; // recognitionFailed: the recognizer's own description

    static OCRError recognitionFailed(QString description) {
        return {Kind::recognitionFailed, std::move(description)};
    }
    static OCRError imageConversionFailed() { return {Kind::imageConversionFailed, {}}; }
    static OCRError noTextFound() { return {Kind::noTextFound, {}}; }

    QString localizedDescription() const;
    bool operator==(const OCRError&) const = default;
};
