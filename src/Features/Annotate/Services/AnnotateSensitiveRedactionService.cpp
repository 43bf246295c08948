/*
 * Turns an image into rectangles to cover, and those rectangles into annotations. detectRegions
 * moves the work to a pool thread, where detectRegionsNow checks the image, runs the recogniser
 * once and passes its observations to extractRegions. That step collects what the layout of
 * several lines reveals, adds the detector's hits in each single line and merges the two. Boxes
 * arrive as fractions of the image with y up, are handled in points with y down, and leave through
 * redactionAnnotations with y up again.
 */
#include "Features/Annotate/Services/AnnotateSensitiveRedactionService.h"

#include "Services/Annotation/CanvasGeometry.h"

#include "Services/Media/OCR/OCRError.h"
#include "Shared/Localization/Texts/AnnotateUI.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

QString AnnotateSensitiveRedactionError::localizedDescription() const {
    switch (code) {
    case Code::imageUnavailable:
        return L10n::AnnotateUI::sensitiveRedactionImageUnavailable();
    case Code::textRecognitionFailed:
        return L10n::AnnotateUI::sensitiveRedactionRecognitionFailed();
    case Code::recognizer:
        return OCRError::recognizerDescription(recognizerError);
    }
    return {};
}

AnnotateSensitiveRedactionService::AnnotateSensitiveRedactionService(AnnotateSensitiveDataDetector detector,
                                                                     TextRecognizer* recognizer)
    : m_detector(detector), m_recognizer(recognizer) {}

// Built on first use with a default detector and a null recogniser, which detectRegionsNow
// replaces with the shared one.
AnnotateSensitiveRedactionService& AnnotateSensitiveRedactionService::shared() {
    static AnnotateSensitiveRedactionService service;
    return service;
}

TextRecognitionConfiguration AnnotateSensitiveRedactionService::recognitionConfiguration() {
    TextRecognitionConfiguration configuration;
    configuration.usesLanguageCorrection = true;
    configuration.automaticallyDetectsLanguage = true;
    configuration.minimumTextHeight = 0.01f;
    return configuration;
}

QFuture<AnnotateSensitiveRedactionOutcome>
AnnotateSensitiveRedactionService::detectRegions(const QImage& image) const {
    // The task works on copies, so it does not depend on this object or on the caller's image
    // variable after the call returns. The recogniser is copied as a bare pointer and has to
    // outlive the task.
    const AnnotateSensitiveRedactionService service = *this;
    return QtConcurrent::run([service, image] { return service.detectRegionsNow(image); });
}

AnnotateSensitiveRedactionOutcome
AnnotateSensitiveRedactionService::detectRegionsNow(const QImage& image) const {
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return std::unexpected(
            AnnotateSensitiveRedactionError{AnnotateSensitiveRedactionError::Code::imageUnavailable, {}});
    // Sizes are in points, the unit of the margins and thresholds below: 2000 by 1000 pixels at a
    // device pixel ratio of 2 gives 1000 by 500.
    const QSizeF logical = image.deviceIndependentSize();
    const QSizeF size = logical.width() > 0 && logical.height() > 0 ? logical : QSizeF(image.size());
    TextRecognizer& recognizer = m_recognizer ? *m_recognizer : TextRecognizer::shared();
    const auto observations = recognizer.recognize(image, recognitionConfiguration());
    if (!observations)
        return std::unexpected(AnnotateSensitiveRedactionError{
            AnnotateSensitiveRedactionError::Code::recognizer, observations.error()});
    return AnnotateSensitiveRedactionResult{extractRegions(*observations, size, m_detector)};
}

// The box has y up, so its bottom(), the larger y, becomes the top edge here. With a size of 1000
// by 500, a box at (0.1, 0.2) that is 0.5 wide and 0.1 high becomes x 100, y 350, width 500,
// height 50.
QRectF AnnotateSensitiveRedactionService::imageRect(const QRectF& box, const QSizeF& size) {
    const QRectF b = box.normalized();
    return QRectF(b.left() * size.width(), (1 - b.bottom()) * size.height(), b.width() * size.width(),
                  b.height() * size.height())
        .normalized();
}

QRectF AnnotateSensitiveRedactionService::clampedRect(const QRectF& rect, const QSizeF& size) {
    return rect.normalized().intersected(QRectF(QPointF(0, 0), size)).normalized();
}

QRectF AnnotateSensitiveRedactionService::paddedClampedRect(const QRectF& rect,
                                                            AnnotateSensitiveDataKind kind,
                                                            const QSizeF& size) {
    const double w = rect.width();
    const double h = rect.height();
    double dx = 0, dy = 0;
    // A card number gets 6% of its width and 85% of its height as margins, each held between 8 and
    // 18 points: 300 by 20 gets 18 and 17. Other kinds get 18% of the longer side, held between 4
    // and 12, on all four sides: 50 by 20 gets 9.
    if (kind == AnnotateSensitiveDataKind::creditCard) {
        dx = std::max(8.0, std::min(0.06 * w, 18.0));
        dy = std::max(8.0, std::min(0.85 * h, 18.0));
    } else {
        dx = dy = std::max(4.0, std::min(0.18 * std::max(w, h), 12.0));
    }
    return clampedRect(rect.adjusted(-dx, -dy, dx, dy), size);
}

bool AnnotateSensitiveRedactionService::matchCoversMostLine(qint64 location, qint64 length,
                                                            const QString& text) {
    // Counting at least one character keeps empty text from dividing by zero. The range is then
    // cut to the text: in a line of 20, a match of 12 reaches 0.6 and counts, while a match of 12
    // that starts at 15 keeps only 5 and does not.
    const qint64 total = std::max<qint64>(text.size(), 1);
    const qint64 start = std::clamp<qint64>(location, 0, total);
    const qint64 end = std::min(start + length, total);
    return double(std::max<qint64>(end - start, 0)) / double(total) >= 0.6;
}

QRectF AnnotateSensitiveRedactionService::redactionRect(const QRectF& matchRect, const QRectF& lineRect,
                                                        qint64 location, qint64 length, const QString& text,
                                                        AnnotateSensitiveDataKind kind, const QSizeF& size) {
    const QRectF match = clampedRect(matchRect, size);
    const QRectF line = clampedRect(lineRect, size);
    // A match that fills most of its line takes in the whole line box, so an inexact match box
    // does not leave its ends showing. A shorter match keeps its own box and the rest of the line
    // stays readable.
    const QRectF chosen =
        matchCoversMostLine(location, length, text) ? CanvasGeometry::unionOf(match, line) : match;
    return paddedClampedRect(chosen, kind, size);
}

QList<AnnotateSensitiveRedactionRegion> AnnotateSensitiveRedactionService::mergeOverlappingRegions(
    const QList<AnnotateSensitiveRedactionRegion>& regions) {
    QList<AnnotateSensitiveRedactionRegion> merged;
    for (const AnnotateSensitiveRedactionRegion& region : regions) {
        // A region joins the first entry it touches once that entry is widened by 2 points at the
        // sides and 4 above and below. Neighbours with a small gap therefore end up under one
        // cover.
        const auto absorber = std::find_if(merged.begin(), merged.end(), [&](const auto& entry) {
            return entry.bounds.adjusted(-2, -4, 2, 4).intersects(region.bounds);
        });
        if (absorber == merged.end()) {
            merged.append(region);
            continue;
        }
        // The entry grows and takes the higher confidence but keeps its own kind, so the order of
        // the input decides which kind a merged area has.
        absorber->bounds = CanvasGeometry::unionOf(absorber->bounds, region.bounds);
        absorber->confidence = std::max(absorber->confidence, region.confidence);
    }
    return merged;
}

QList<AnnotateSensitiveRedactionRegion>
AnnotateSensitiveRedactionService::extractRegions(const QList<RecognizedTextObservation>& observations,
                                                  const QSizeF& size,
                                                  const AnnotateSensitiveDataDetector& detector) {
    QList<AnnotateSensitiveOCRLine> lines;
    for (const RecognizedTextObservation& observation : observations)
        if (!observation.candidates.isEmpty())
            lines.append({observation.candidates.front().string, imageRect(observation.boundingBox, size),
                          observation.candidates.front().confidence});

    // Layout regions go in first, so a merge with a detector hit keeps the kind the layout pass
    // found.
    QList<AnnotateSensitiveRedactionRegion> regions = contextualRegions(lines, size);
    for (const RecognizedTextObservation& observation : observations) {
        if (observation.candidates.isEmpty())
            continue;
        const RecognizedTextCandidate& candidate = observation.candidates.front();
        const QRectF lineRect = imageRect(observation.boundingBox, size);
        for (const AnnotateSensitiveTextMatch& match : detector.detect(candidate.string)) {
            const bool most = matchCoversMostLine(match.location, match.length, candidate.string);
            QRectF matchRect;
            // Without a box for the matched range, the line box stands in only if the match covers
            // most of the line. Otherwise the hit is skipped, because covering the line would hide
            // mostly unrelated text.
            if (const auto box = candidate.boundingBox(match.location, match.length))
                matchRect = imageRect(*box, size);
            else if (most)
                matchRect = lineRect;
            else
                continue;
            const QRectF rect = redactionRect(matchRect, lineRect, match.location, match.length,
                                              candidate.string, match.kind, size);
            // A hit is no more certain than the reading of its text, so the lower of the two
            // confidences counts.
            if (rect.width() > 0 && rect.height() > 0)
                regions.append({match.kind, rect, std::min(match.confidence, candidate.confidence)});
        }
    }
    return mergeOverlappingRegions(regions);
}

QList<AnnotationItem> AnnotateSensitiveRedactionService::redactionAnnotations(
    const QList<AnnotateSensitiveRedactionRegion>& regions, double imageHeight,
    const AnnotationProperties& properties) {
    QList<AnnotationItem> items;
    for (const AnnotateSensitiveRedactionRegion& region : regions) {
        const QRectF r = region.bounds.normalized();
        if (r.width() < 2 || r.height() < 2)
            continue;
        // Flips y back for the document: a region with top 350 and height 50 in an image 500 high
        // starts at 500 - 400 = 100. The height must be in the same points as the regions.
        items.append({QUuid::createUuid(), AnnotationType::Blur{BlurType::solid},
                      QRectF(r.x(), imageHeight - r.bottom(), r.width(), r.height()), properties});
    }
    return items;
}
