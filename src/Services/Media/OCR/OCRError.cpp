#include "OCRError.h"

#include "Shared/Localization/L10n.h"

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
