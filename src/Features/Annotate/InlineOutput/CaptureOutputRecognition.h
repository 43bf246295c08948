#pragma once

#include "Platform/Barcode/BarcodeReader.h"
#include "Services/Media/OCR/OCRProvider.h"
#include "Services/Media/QR/QRCodeDetection.h"

#include <QCoroTask>
#include <QImage>
#include <QString>
#include <expected>
#include <functional>

// The recognition services the result panels call, as functions so tests can give their own.
struct CaptureOutputRecognition {
    std::function<QCoro::Task<OCRProviderResult>(OCRRequest)> recognizeText;
    std::function<QCoro::Task<std::expected<QRCodeDetectionResult, BarcodeReaderError>>(QImage)>
        detectQRCodes;
    std::function<QString()> preferredLanguage;

    // The shared recognition, QR and language services.
    static CaptureOutputRecognition system();
};
