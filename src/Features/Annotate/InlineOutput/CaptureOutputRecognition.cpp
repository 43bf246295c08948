/*
 * Binds the recognition functions to the shared services, which are looked up only when a function
 * is called, so building the struct touches none of them.
 */
#include "CaptureOutputRecognition.h"

#include "Services/Media/OCR/OCRService.h"
#include "Services/Media/QRCodeService.h"
#include "Shared/Localization/AppLanguageManager.h"

CaptureOutputRecognition CaptureOutputRecognition::system() {
    CaptureOutputRecognition r;
    r.recognizeText = [](OCRRequest request) { return OCRService::shared().recognize(std::move(request)); };
    r.detectQRCodes = [](QImage image) { return QRCodeService::shared().detect(std::move(image)); };
    r.preferredLanguage = [] { return AppLanguageManager::shared().activeOCRLanguageIdentifier(); };
    return r;
}
