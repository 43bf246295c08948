#pragma once

#include "OCRError.h"
#include "OCRRequest.h"
#include "OCRResult.h"
#include "RemoteOCRError.h"

#include <QCoroTask>
#include <expected>
#include <variant>

// A failure of whichever engine served a recognition.
using OCRProviderError = std::variant<OCRError, RemoteOCRError>;
QString localizedDescription(const OCRProviderError& error);
bool isNoTextFound(const OCRProviderError& error);
// The caller's own newer request replaced this one.
bool isCancelled(const OCRProviderError& error);

using OCRProviderResult = std::expected<OCRResult, OCRProviderError>;

// The one interface through which a recognition request reaches an engine.
class OCRProvider {
public:
    virtual ~OCRProvider() = default;
    virtual OCREngine engine() const = 0;
    virtual QCoro::Task<OCRProviderResult> recognize(OCRRequest request) = 0;
};
