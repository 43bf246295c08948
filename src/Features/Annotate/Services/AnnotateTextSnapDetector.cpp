/*
 * Runs text recognition over an image and turns each usable observation into a line rectangle with
 * sorted word edges, scaled from fractions of the image to image points. detectLines drives the
 * rest: it turns away empty input, recognizes, converts and filters through textLine, then sorts
 * the lines from top to bottom. The snapping code depends on that order, because it takes
 * neighbouring indices for neighbouring lines.
 */
#include "Features/Annotate/Services/AnnotateTextSnapDetector.h"

#include <algorithm>

namespace AnnotateTextSnapDetector {

TextRecognitionConfiguration recognitionConfiguration() {
    TextRecognitionConfiguration configuration;
    configuration.usesLanguageCorrection = false;
    configuration.minimumTextHeight = 0.008f;
    return configuration;
}

// Scales without flipping y, so the box must already be measured from the bottom left. On an image
// 800 wide, left 0.1 and width 0.5 become x 80 to 480.
QRectF imagePointRect(const QRectF& box, const QSizeF& size) {
    const QRectF b = box.normalized();
    return QRectF(b.left() * size.width(), b.top() * size.height(), b.width() * size.width(),
                  b.height() * size.height())
        .normalized();
}

QList<double> wordEdges(const RecognizedTextCandidate& candidate, const QRectF& lineBounds,
                        const QSizeF& imagePointSize) {
    // The line's own ends go in first, so a line whose words give no boxes still has two edges to
    // snap to.
    QList<double> edges{lineBounds.left(), lineBounds.right()};
    const QString& text = candidate.string;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !text[i].isSpace())
            ++i;
        if (i == start)
            continue;
        const auto box = candidate.boundingBox(start, i - start);
        if (!box)
            continue;
        const QRectF word = imagePointRect(*box, imagePointSize);
        if (word.width() <= 0)
            continue;
        // A word box may stick out of its line's box. Clamping keeps each edge inside the line,
        // which snappedX counts on.
        edges.append(std::clamp(word.left(), lineBounds.left(), lineBounds.right()));
        edges.append(std::clamp(word.right(), lineBounds.left(), lineBounds.right()));
    }
    std::sort(edges.begin(), edges.end());
    return edges;
}

std::optional<AnnotateTextLine> textLine(const RecognizedTextObservation& observation,
                                         const QSizeF& imagePointSize) {
    if (observation.candidates.isEmpty())
        return std::nullopt;
    const RecognizedTextCandidate& best = observation.candidates.front();
    if (best.confidence < 0.3f)
        return std::nullopt;
    const QRectF bounds = imagePointRect(observation.boundingBox, imagePointSize);
    // Besides specks, this drops very tall finds: on an image 400 points high, anything over 100.
    if (bounds.width() < minimumLineWidth || bounds.height() < minimumLineHeight ||
        bounds.height() > 0.25 * imagePointSize.height())
        return std::nullopt;
    return AnnotateTextLine{bounds, wordEdges(best, bounds, imagePointSize)};
}

AnnotateTextLineProfile detectLines(const QImage& image, const QSizeF& imagePointSize,
                                    TextRecognizer* recognizer) {
    if (imagePointSize.width() <= 0 || imagePointSize.height() <= 0 || image.isNull())
        return {};
    TextRecognizer& engine = recognizer ? *recognizer : TextRecognizer::shared();
    const auto observations = engine.recognize(image, recognitionConfiguration());
    if (!observations)
        return {};
    AnnotateTextLineProfile profile;
    for (const RecognizedTextObservation& observation : *observations)
        if (auto line = textLine(observation, imagePointSize))
            profile.lines.append(std::move(*line));
    // With y up, the larger centre is the higher line, hence the descending order. Lines with
    // equal centres keep the recognizer's order.
    std::stable_sort(profile.lines.begin(), profile.lines.end(),
                     [](const AnnotateTextLine& a, const AnnotateTextLine& b) {
                         return a.bounds.center().y() > b.bounds.center().y();
                     });
    return profile;
}

} // namespace AnnotateTextSnapDetector
