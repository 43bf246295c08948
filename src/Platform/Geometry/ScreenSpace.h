#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QTransform>

// Converts global geometry between the capture engine's bottom-left (y-up) space, whose origin
// is the bottom-left corner of the primary monitor, and X11/Qt root coordinates (y down, origin at
// the root window's top-left). The primary monitor need not sit at the root's origin.
class ScreenSpace {
public:
    ScreenSpace() = default;
    explicit ScreenSpace(const QRect& primaryInRoot) : m_primary(primaryInRoot) {}

    QRect primaryInRoot() const { return m_primary; }

    QPointF toRoot(const QPointF& global) const;
    QPointF fromRoot(const QPointF& root) const;
    QRectF toRoot(const QRectF& global) const;
    QRectF fromRoot(const QRectF& root) const;

    // Whether the pointer at `global` (a pointer position flipped by fromRoot) stands on a pixel of
    // `frame`. The flip of a pixel's top-left corner lies on that pixel's top edge, so a pointer on a
    // display's top row lands on the frame's maximum y: a pointer's display holds its top edge and
    // not its bottom one, and every pixel stays inside its own display.
    static bool holdsPointer(const QRectF& frame, const QPointF& global);

    // Maps y-up content of the given height onto a y-down painter: apply before drawing.
    static QTransform yUpTransform(qreal height);

private:
    qreal baseline() const { return m_primary.y() + m_primary.height(); }

    QRect m_primary;
};
