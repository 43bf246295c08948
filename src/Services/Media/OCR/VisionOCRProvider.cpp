/*
 * Awaits OCRService for the request and rewraps a failure as an OCRProviderError; a success is
 * passed on.
 */
#include "VisionOCRProvider.h"

#include "OCRService.h"

QCoro::Task<OCRProviderResult> VisionOCRProvider::recognize(OCRRequest request) {
    auto recognition = m_service.recognizeWithVision(std::move(request));
    auto result = co_await recognition;
    if (!result)
        co_return std::unexpected(OCRProviderError(result.error()));
    co_return *result;
}
