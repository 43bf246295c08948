#pragma once

#include "OCRProvider.h"

class OCRService;

// The provider of the on-device engine: hands the request unchanged to OCRService.
class VisionOCRProvider final : public OCRProvider {
public:
    explicit VisionOCRProvider(OCRService& service) : m_service(service) {}
    OCREngine engine() const override { return OCREngine::vision; }
    QCoro::Task<OCRProviderResult> recognize(OCRRequest request) override;

private:
    OCRService& m_service;
};
