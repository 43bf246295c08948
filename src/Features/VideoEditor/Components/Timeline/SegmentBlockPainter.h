#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPalette>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <functional>
#include <utility>
#include <vector>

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
    // Off when later blocks cover the content row.
    bool withContent = true;
    // The part of the row where the block shows (its whole width unless blocks above cover some).
    double visibleLeft = -1e300, visibleRight = 1e300;
};
// The content row between the insets.
QRectF contentRow(const Frame& frame);

// What the blocks drawn later (on top) cover of the row, asked from the topmost block down, so
// that a row of hundreds of overlapping blocks draws only what shows. A block covers the part
// between its rounded ends, and only when nothing shows through it.
class Occlusion {
public:
    bool hides(const Frame& frame) const;
    bool hidesContent(const Frame& frame) const;
    // From the first to the last point of the block that nothing above covers.
    std::pair<double, double> visibleSpan(const Frame& frame) const;
    void addBlock(const Frame& frame, bool opaque);

private:
    bool covered(double left, double right) const;
    void add(double left, double right);
    // Merged, in order.
    std::vector<std::pair<double, double>> m_spans;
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

// The pictures, fonts and widths kept for the next repaint go (no editor is open to repaint);
// they are made again on the next paint.
void emptyCaches();
// How many symbol and block pictures are kept.
qsizetype cachedImageCount();

// Paints visuals[from, to) back to front into `painter`, leaving out those (and the content rows)
// that blocks above in the range hide. A visual has `frame()`, `isOpaque(palette)`,
// `signature()` and `paint(painter, palette, withContent, visibleSpan)`.
template <typename Visual>
void paintRange(QPainter& painter, const QPalette& palette, const std::vector<Visual>& visuals, size_t from,
                size_t to) {
    std::vector<signed char> shown(to - from), content(to - from);
    std::vector<std::pair<double, double>> spans(to - from);
    Occlusion above;
    for (size_t i = to; i-- > from;) {
        const Frame f = visuals[i].frame();
        // A shadow or the drag's scale reaches past the block: such a block is drawn whole.
        const bool whole = f.isSelected || f.isDragging;
        shown[i - from] = whole || !above.hides(f);
        content[i - from] = whole || !above.hidesContent(f);
        spans[i - from] = whole ? std::pair(-1e300, 1e300) : above.visibleSpan(f);
        above.addBlock(f, visuals[i].isOpaque(palette));
    }
    for (size_t i = from; i < to; ++i)
        if (shown[i - from])
            visuals[i].paint(painter, palette, content[i - from], spans[i - from]);
}

// The blocks under and over the dragged one as two pictures of the row, made again only when what
// they show changes: a drag (or the pointer passing over the row) then repaints three pictures
// and one block, however many blocks the row holds.
class BlockLayers {
public:
    template <typename Visual>
    void paint(QPainter& painter, const QPalette& palette, QSize rowSize,
               const std::vector<Visual>& visuals) {
        size_t dragged = visuals.size();
        for (size_t i = 0; i < visuals.size(); ++i)
            if (visuals[i].isDragging)
                dragged = i;
        const auto range = [&](int layer, size_t from, size_t to) {
            size_t signature = qHash(palette.cacheKey());
            for (size_t i = from; i < to; ++i)
                signature = signature * 1000003u ^ visuals[i].signature();
            painter.drawImage(QPointF(0, 0), picture(layer, signature, rowSize, painter, [&](QPainter& p) {
                                  paintRange(p, palette, visuals, from, to);
                              }));
        };
        range(0, 0, dragged);
        if (dragged < visuals.size()) {
            visuals[dragged].paint(painter, palette);
            range(1, dragged + 1, visuals.size());
        }
    }

private:
    const QImage& picture(int layer, size_t signature, QSize size, const QPainter& target,
                          const std::function<void(QPainter&)>& paint);
    struct Layer {
        size_t signature = 0;
        QImage image;
    };
    Layer m_layers[2];
};

} // namespace SegmentBlockPainter
