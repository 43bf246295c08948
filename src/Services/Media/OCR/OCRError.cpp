/*
 * Turns recognition failures into text for the user. recognizerDescription words the recognizer's
 * own error, and localizedDescription puts such a description, carried in underlyingDescription,
 * into the final message.
 */
#include "OCRError.h"

#include "Shared/Localization/ModuleFailureText.h"
#include "Shared/Localization/Texts/OCR.h"

QString OCRError::localizedDescription() const {
    switch (kind) {
    case Kind::recognitionFailed:
    case Kind::cancelled:
        return L10n::OCR::recognitionFailed(underlyingDescription);
    case Kind::imageConversionFailed:
        return L10n::OCR::imageConversionFailed();
    case Kind::noTextFound:
        return L10n::OCR::noTextFound();
    }
    return {};
}

QString OCRError::recognizerDescription(const TextRecognizerError& error) {
    using Code = TextRecognizerError::Code;
    switch (error.code) {
    case Code::engineUnavailable:
        // Asked first, because a detail that describes a missing module has its own text. Other
        // details are placed in the general message, and an empty one selects the message without
        // a detail.
        if (auto missing = ModuleFailureText::describe(error.detail))
            return *missing;
        return error.detail.isEmpty() ? L10n::OCR::recognizerEngineUnavailable()
                                      : L10n::OCR::recognizerEngineUnavailableDetail(error.detail);
    case Code::invalidImage:
        return L10n::OCR::recognizerInvalidImage();
    case Code::cancelled:
        return L10n::OCR::recognizerCancelled();
    case Code::failed:
        // The engine's own words where it gave some.
        return error.detail.isEmpty() ? L10n::OCR::recognizerFailed() : error.detail;
    }
    return {};
}
