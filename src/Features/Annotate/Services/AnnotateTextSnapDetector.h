#pragma once

#include "Features/Annotate/Services/AnnotateTextLineProfile.h"
#include "Platform/TextRecognition/TextRecognizer.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Finds the text lines of an image and where their words begin and end, for the highlighter's
// snapping. Image points with the origin at the bottom left (y up). Synchronous and stateless:
// the editor runs it on a background thread. Every failure gives the empty profile.
namespace AnnotateTextSnapDetector {

inline constexpr double minimumLineWidth = 6;
inline constexpr double minimumLineHeight = 4;

// `recognizer` null: the system's.
AnnotateTextLineProfile detectLines(const QImage& image, const QSizeF& imagePointSize,
                                    TextRecognizer* recognizer = nullptr);

TextRecognitionConfiguration recognitionConfiguration();
QRectF imagePointRect(const QRectF& visionBoundingBox, const QSizeF& imageSize);
std::optional<AnnotateTextLine> textLine(const RecognizedTextObservation& observation,
                                         const QSizeF& imagePointSize);
QList<double> wordEdges(const RecognizedTextCandidate& candidate, const QRectF& lineBounds,
                        const QSizeF& imagePointSize);

} // namespace AnnotateTextSnapDetector
