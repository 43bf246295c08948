#pragma once

#include "Services/Annotation/AnnotationProperties.h"
#include "Services/Annotation/AnnotationType.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QUuid>

#include <optional>

// One annotation of a document: identity, kind with geometry, box and style. Canvas space.
struct AnnotationItem {
    QUuid id;
    AnnotationType type;
    QRectF bounds;
    AnnotationProperties properties;

    // Identity only: an item and its edited copy compare equal. Compare the parts to notice an edit.
    bool operator==(const AnnotationItem& other) const { return id == other.id; }

    // A moved copy with the same id; the callout tail target moves along.
    AnnotationItem translatedBy(double dx, double dy) const;
    // A moved copy under a fresh id.
    AnnotationItem duplicatedBy(double dx, double dy) const;

    bool supportsResize() const;
    // The rectangle the resize handles act on.
    QRectF resizeBounds() const;
    // A copy fitted to the rectangle (standardized first).
    AnnotationItem applyingResizeBounds(const QRectF& r) const;

    // The rectangle the selection chrome surrounds, and the tighter one used for decoration.
    QRectF selectionBounds() const;
    QRectF selectionDecorationBounds() const;

    bool containsPoint(const QPointF& p, double baseTolerance) const;
    bool tagDotContains(const QPointF& p, double tolerance) const;
    // A tag text's anchor (its callout tail target); nothing for every other item.
    std::optional<QPointF> tagAnchor() const;
};

// The items in drawing order: embedded images, then blurs and blur strokes, then the rest; each
// group in list order.
QList<AnnotationItem> renderOrdered(const QList<AnnotationItem>& items);
