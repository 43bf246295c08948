#pragma once

#include "Features/Annotate/Services/AnnotateSensitiveDataDetector.h"
#include "Platform/TextRecognition/TextRecognizer.h"
#include "Services/Annotation/AnnotationItem.h"
#include "Services/Annotation/AnnotationProperties.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <expected>
#include <optional>

// One recognised line in image space (points, origin top-left, y down).
struct AnnotateSensitiveOCRLine {
    QString text;
    QRectF bounds;
    float confidence = 0;
};

// One area to cover, already widened and clipped to the image (points, origin top-left, y down).
struct AnnotateSensitiveRedactionRegion {
    AnnotateSensitiveDataKind kind;
    QRectF bounds;
    float confidence = 0;
    bool operator==(const AnnotateSensitiveRedactionRegion&) const = default;
};

struct AnnotateSensitiveRedactionResult {
    QList<AnnotateSensitiveRedactionRegion> regions;
    qsizetype count() const { return regions.size(); }
};

struct AnnotateSensitiveRedactionError {
    enum class Code { imageUnavailable, textRecognitionFailed, recognizer };
    Code code = Code::textRecognitionFailed;
    // The recognition engine's own error, for `recognizer`.
    TextRecognizerError recognizerError;
    QString localizedDescription() const;
};

using AnnotateSensitiveRedactionOutcome =
    std::expected<AnnotateSensitiveRedactionResult, AnnotateSensitiveRedactionError>;

// Finds the areas of an image that show sensitive data: one text recognition over the whole
// image, the line detectors over every line, the payment-card layout pass over all lines, margins,
// clipping and merging. It never logs or keeps the text it reads.
class AnnotateSensitiveRedactionService {
public:
    explicit AnnotateSensitiveRedactionService(AnnotateSensitiveDataDetector detector = {},
                                               TextRecognizer* recognizer = nullptr);
    static AnnotateSensitiveRedactionService& shared();

    // Runs on the thread pool; the caller awaits the future.
    QFuture<AnnotateSensitiveRedactionOutcome> detectRegions(const QImage& image) const;
    // The same scan on the calling thread.
    AnnotateSensitiveRedactionOutcome detectRegionsNow(const QImage& image) const;

    // The covers the editor adds for the regions: solid blur annotations in document coordinates
    // (y up) of an image `imageHeight` points high. A solid cover cannot be undone from the
    // exported pixels, whatever blur the user has chosen for the blur tool.
    static QList<AnnotationItem> redactionAnnotations(const QList<AnnotateSensitiveRedactionRegion>& regions,
                                                      double imageHeight,
                                                      const AnnotationProperties& properties);

    static TextRecognitionConfiguration recognitionConfiguration();
    static QList<AnnotateSensitiveRedactionRegion>
    extractRegions(const QList<RecognizedTextObservation>& observations, const QSizeF& imageSize,
                   const AnnotateSensitiveDataDetector& detector);
    static QRectF imageRect(const QRectF& visionBoundingBox, const QSizeF& imageSize);
    static QRectF redactionRect(const QRectF& matchRect, const QRectF& lineRect, qint64 matchLocation,
                                qint64 matchLength, const QString& text, AnnotateSensitiveDataKind kind,
                                const QSizeF& imageSize);
    static bool matchCoversMostLine(qint64 matchLocation, qint64 matchLength, const QString& text);
    static QRectF paddedClampedRect(const QRectF& rect, AnnotateSensitiveDataKind kind,
                                    const QSizeF& imageSize);
    static QRectF clampedRect(const QRectF& rect, const QSizeF& imageSize);
    static QList<AnnotateSensitiveRedactionRegion>
    mergeOverlappingRegions(const QList<AnnotateSensitiveRedactionRegion>& regions);

    // The payment-card layout pass: card numbers split over several boxes, then, only when a card
    // number was found, expiry dates beside their labels and cardholder names below the number.
    static QList<AnnotateSensitiveRedactionRegion>
    contextualRegions(const QList<AnnotateSensitiveOCRLine>& lines, const QSizeF& imageSize);
    static QList<QList<AnnotateSensitiveOCRLine>> groupedRows(const QList<AnnotateSensitiveOCRLine>& lines);
    static QRectF rowBounds(const QList<AnnotateSensitiveOCRLine>& row);
    static QList<AnnotateSensitiveRedactionRegion>
    paymentCardNumberRegions(const QList<QList<AnnotateSensitiveOCRLine>>& rows, const QSizeF& imageSize);
    static bool isPaymentCardNumberFragment(const QString& text);
    static QList<AnnotateSensitiveRedactionRegion>
    paymentCardExpirationRegions(const QList<AnnotateSensitiveOCRLine>& lines, const QSizeF& imageSize);
    static bool isExpirationLabel(const QString& text);
    static bool isPaymentCardExpirationValue(const QString& text);
    static bool isNearbyExpirationLabel(const AnnotateSensitiveOCRLine& label,
                                        const AnnotateSensitiveOCRLine& value);
    static QString normalizedWords(const QString& text);
    static QList<AnnotateSensitiveRedactionRegion>
    paymentCardholderRegions(const QList<AnnotateSensitiveOCRLine>& lines,
                             const QList<AnnotateSensitiveRedactionRegion>& cardRegions,
                             const QSizeF& imageSize);
    static bool containsCardholderKeyword(const QString& text);
    static bool looksLikeCardholderName(const QString& text);

private:
    AnnotateSensitiveDataDetector m_detector;
    TextRecognizer* m_recognizer;
};
