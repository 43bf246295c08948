/*
 * Computes the links from the text on each call, caching nothing.
 */
#include "OCRResult.h"

#include "OCRLinkDetector.h"

QList<QUrl> OCRResult::detectedURLs() const {
    return OCRLinkDetector::allLinks(text);
}
