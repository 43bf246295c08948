#pragma once

#include "Services/Annotation/AnnotationItem.h"
#include "Services/Annotation/BlurredBackgroundEffect.h"
#include "Shared/Models/AspectRatioOption.h"
#include "Shared/Models/AspectRatioOrientation.h"
#include "Shared/Models/BackgroundStyle.h"
#include "Shared/Models/ImageAlignment.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QUuid>

#include <memory>
#include <optional>

// An image the document shares and never changes. Results computed from an image are accepted
// only for the same object, so identity is the pointer, never the pixels.
using SharedImage = std::shared_ptr<const QImage>;

// The editor page a snapshot was taken on.
enum class AnnotateEditorMode { annotate, mockup, preview };

// The immutable input of every rendering of a document: resolved values only, passed by value
// into output tasks. Its images are shared, so the snapshot may outlive edits to the document.
struct AnnotateRenderSnapshot {
    // The cut-out when one is applied, else the base image; never null.
    SharedImage sourceImage;
    AnnotateEditorMode editorMode = AnnotateEditorMode::annotate;
    bool isCombineMode = false;
    QRectF effectiveContentBounds;
    std::optional<QRectF> cropRect;
    QList<AnnotationItem> annotations;
    QHash<QUuid, SharedImage> embeddedImages;
    // Prepared bitmaps of those images (premultiplied ARGB32), where they could be made.
    QHash<QUuid, SharedImage> embeddedCGImages;
    BackgroundStyle backgroundStyle;
    bool isBlurredBackgroundEffectActive = false;
    BlurredBackgroundEffect blurredBackgroundEffect = BlurredBackgroundEffect::soft;
    SharedImage resolvedBackgroundImage;
    double padding = 0;
    double cornerRadius = 0;
    double shadowIntensity = 0;
    ImageAlignment imageAlignment = ImageAlignment::center;
    AspectRatioOption aspectRatio = AspectRatioOption::automatic;
    AspectRatioOrientation aspectRatioOrientation = AspectRatioOrientation::horizontal;
    double mockupRotationX = 0;
    double mockupRotationY = 0;
    double mockupRotationZ = 0;
    double mockupPerspective = 0;
    double mockupShadowRadius = 0;
    double mockupShadowOffsetX = 0;
    double mockupShadowOffsetY = 0;

    // The derived mockup shadow of the editor's mockup values.
    static double mockupShadowRadiusFor(double perspective, double shadowIntensity) {
        return (1.1 - perspective) * 20 * shadowIntensity * 2;
    }
    static double mockupShadowOffsetXFor(double rotationY) { return rotationY * 0.8; }
    static double mockupShadowOffsetYFor(double rotationX) { return rotationX * 0.5 + 8; }
};
