#pragma once

#include <QString>

// A failed cut-out with its user-facing text.
struct ForegroundCutoutError {
    enum class Kind { cutoutFailed, noSubjectDetected, imageConversionFailed, cancelled };
    Kind kind = Kind::cutoutFailed;
    QString underlyingDescription; // cutoutFailed: the segmenter's own description

    static ForegroundCutoutError cutoutFailed(QString description) {
        return {Kind::cutoutFailed, std::move(description)};
    }
    static ForegroundCutoutError noSubjectDetected() { return {Kind::noSubjectDetected, {}}; }
    static ForegroundCutoutError imageConversionFailed() { return {Kind::imageConversionFailed, {}}; }
    // The caller gave up on the result; callers tell it apart and show nothing.
    static ForegroundCutoutError cancelled() { return {Kind::cancelled, {}}; }

    QString localizedDescription() const;
    bool operator==(const ForegroundCutoutError&) const = default;
};
