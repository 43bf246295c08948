#pragma once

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
    bool operator==(const OCRError&) const = default;
};
