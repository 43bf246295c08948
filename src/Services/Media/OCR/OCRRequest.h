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

    OCRRequest(QImage image_, std::optional<QString> preferredLanguageIdentifier_,
               OCRContentType contentType_)
        : image(std::move(image_)), preferredLanguageIdentifier(std::move(preferredLanguageIdentifier_)),
          contentType(contentType_) {}

    // The same language and content type over another image.
    OCRRequest withImage(QImage other) const {
        return OCRRequest(std::move(other), preferredLanguageIdentifier, contentType);
    }
};
