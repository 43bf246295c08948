/*
 * Inspects a failure without the caller knowing which engine raised it; a RemoteOCRError counts as
 * neither missing text nor a cancellation.
 */
#include "OCRProvider.h"

QString localizedDescription(const OCRProviderError& error) {
    return std::visit([](const auto& e) { return e.localizedDescription(); }, error);
}

bool isNoTextFound(const OCRProviderError& error) {
    const auto* ocr = std::get_if<OCRError>(&error);
    return ocr && ocr->kind == OCRError::Kind::noTextFound;
}

bool isCancelled(const OCRProviderError& error) {
    const auto* ocr = std::get_if<OCRError>(&error);
    return ocr && ocr->kind == OCRError::Kind::cancelled;
}
