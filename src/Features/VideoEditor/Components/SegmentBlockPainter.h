#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <functional>

class QPainter;

// The drawing shared by the blocks and placeholders of the zoom and speed rows: a rounded body
// with an inner border and a soft shadow, the two edge grips, the content row's insets, and the
// dashed placeholder. Lengths in points.
namespace SegmentBlockPainter {

inline constexpr double cornerRadius = 6;

// A block `blockWidth` × 28 at `blockX`, centred in the 32-point row.
QRectF blockRect(double blockX, double blockWidth);

struct Body {
    QColor fill;
    QColor border = Qt::transparent;
    double borderWidth = 2;
    // On and off lengths in points; empty draws a solid border.
    QList<qreal> dashes;
    QColor shadow = Qt::transparent;
};
void paintBody(QPainter& painter, const QRectF& rect, const Body& body);

struct Frame {
    double blockX = 0, blockWidth = 0, handleWidth = 8;
    bool isEnabled = true, isSelected = false, isDragging = false;
};
// A whole block: the body, then `content` clipped to the content row (between the insets), then
// the grips; at half opacity for a disabled segment, scaled by 1.02 while dragged.
void paintBlock(QPainter& painter, const Frame& frame, const Body& body,
                const std::function<void(QPainter&, const QRectF& row)>& content);
// Both grips: brighter, on a white wash, when the block is selected.
void paintGrips(QPainter& painter, const QRectF& rect, double handleWidth, bool isSelected);
// Left and right inset of a block's content row.
double contentPadding(double blockWidth, double handleWidth);
// Draws a symbol of `pointSize` text with its left edge at `x`, centred on `centerY`; the width taken.
double paintSymbol(QPainter& painter, double x, double centerY, QStringView symbol, double pointSize,
                   const QColor& tint);
// Draws text with its left edge at `x` (or right edge, when `alignRight`), centred on `centerY`;
// the width taken.
double paintText(QPainter& painter, double x, double centerY, const QString& text, const QFont& font,
                 const QColor& color, bool alignRight = false);
// The dashed box of a click's span: fill at 20 %, border at 50 %, a symbol and a text centred in
// the colour at `contentOpacity`.
void paintPlaceholder(QPainter& painter, const QRectF& rect, const QColor& color, double contentOpacity,
                      QStringView symbol, const QString& text);

} // namespace SegmentBlockPainter
