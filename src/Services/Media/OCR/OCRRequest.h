#pragma once

#include "OCRContentType.h"

#include <QImage>
#include <optional>

// What a caller wants read: the bitmap at its own pixel size, an optional preferred language
// ("vi", "zh-Hans"; empty or absent means none) and the kind of content.
struct OCRRequest {
    QImage image;
    std::optional<QString> preferredLanguageIdentifier;
    OCRContentType contentType = OCRContentType::interfaceText;
    // Who asked, when a newer request of the same caller replaces its older one: the older one still
    // running is cancelled. Requests of no caller never cancel another and are never cancelled.
    const void* caller = nullptr;

    OCRRequest(QImage image_, std::optional<QString> preferredLanguageIdentifier_,
               OCRContentType contentType_)
        : image(std::move(image_)), preferredLanguageIdentifier(std::move(preferredLanguageIdentifier_)),
          contentType(contentType_) {}

    // The same language and content type over another image.
    OCRRequest withImage(QImage other) const {
        OCRRequest request(std::move(other), preferredLanguageIdentifier, contentType);
        request.caller = caller;
        return request;
    }
};
