#pragma once

#include "Features/Annotate/Models/AnnotateRenderSnapshot.h"
#include "Services/Annotation/AnnotationItem.h"
#include "Shared/Models/BackgroundStyle.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class AnnotateState;

// A cheap summary of everything that changes the exported image, so a rendered copy of the
// document can be reused while it still matches. Images enter by identity and size, never by
// their pixels. Besides the document, canvas effects and mockup values it covers the line style,
// spotlight opacity, arrow type and heads, the ratio orientation and the combine layout: each of
// them changes the render.
struct DragFallbackSignature {
    QString sourceIdentity;
    QString editorMode;
    std::optional<QString> cropRect;
    QString backgroundStyle;
    bool isBlurredBackgroundEnabled = false;
    QString blurredBackgroundEffect;
    qint64 padding = 0;
    qint64 inset = 0;
    bool autoBalance = false;
    qint64 shadowIntensity = 0;
    qint64 cornerRadius = 0;
    QString imageAlignment;
    QString aspectRatio;
    QString aspectRatioOrientation;
    bool isCombineMode = false;
    QString contentBounds;
    qint64 mockupRotationX = 0;
    qint64 mockupRotationY = 0;
    qint64 mockupRotationZ = 0;
    qint64 mockupPerspective = 0;
    qint64 mockupShadowIntensity = 0;
    qint64 mockupCornerRadius = 0;
    qint64 mockupPadding = 0;
    QList<QString> annotations;
    QList<QString> embeddedAssets;

    bool operator==(const DragFallbackSignature&) const = default;

    // Nothing without a source image.
    static std::optional<DragFallbackSignature> of(const AnnotateState& state);

    // v × 10000 rounded half away from zero.
    static qint64 quantize(double value);
    static QString pointSignature(QPointF p);
    // Standardized first.
    static QString rectSignature(const QRectF& r);
    // The image's cache key (never reused for other pixels) and its size in points.
    static std::optional<QString> imageIdentity(const SharedImage& image);
    static QString sourceIdentityOf(const AnnotateState& state);
    static QString colorSignature(const QColor& color);
    static QString backgroundStyleSignature(const BackgroundStyle& style);
    static QString annotationTypeSignature(const AnnotationType& type);
    static QString annotationSignature(const AnnotationItem& item);
};
