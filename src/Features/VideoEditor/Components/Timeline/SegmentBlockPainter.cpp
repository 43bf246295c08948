/*
 * Paints timeline blocks, their symbols, texts and placeholders, and works out which blocks need
 * painting. paintBlock takes a ready picture from cachedLook, which on a miss draws it with
 * paintBody and paintGrips, then copies the visible strip and lets the caller add the content.
 * Occlusion collects what upper blocks cover, and BlockLayers::picture keeps whole stretches of a
 * row as images. Symbols, fonts and looks sit in one shared set of caches, and a reference to a
 * cached picture holds only until the next lookup that misses.
 */
#include "Features/VideoEditor/Components/Timeline/SegmentBlockPainter.h"

#include "Features/VideoEditor/Components/Timeline/SegmentTrackCore.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace SegmentBlockPainter {

namespace {

// A row repaints hundreds of blocks while a drag runs: symbol images, fonts, their metrics and
// the widths of the short texts are made once, and so are the looks of the blocks (below).
struct SymbolEntry {
    QString symbol;
    double side;
    QRgb tint;
    qreal dpr;
    QImage image;
};

struct FontEntry {
    QFont base;
    QFont font;
    QFontMetricsF metrics;
    QHash<QString, double> widths;
};

// Whatever changes the pixels of a look must be a field here, or blocks that differ would share a
// picture. The disabled opacity and the drag's scale are left out because paintBlock applies them
// while drawing the picture.
struct LookKey {
    double width, height, borderWidth, handleWidth, dpr;
    QRgb fill, border, shadow;
    bool isSelected;
    QList<qreal> dashes;
    bool operator==(const LookKey&) const = default;
};

// Painting happens on the main thread only.
struct Caches {
    std::vector<SymbolEntry> symbols;
    // Held by pointer so that a FontEntry keeps its address when the vector grows; only clearing
    // ends a reference from fontEntry.
    std::vector<std::unique_ptr<FontEntry>> fonts;
    std::vector<std::pair<LookKey, QImage>> looks;
};

Caches& caches() {
    static Caches c;
    return c;
}

const QImage& cachedSymbol(QStringView symbol, double side, const QColor& tint, qreal dpr) {
    auto& cache = caches().symbols;
    const QRgb rgba = tint.rgba();
    for (const SymbolEntry& e : cache)
        if (e.side == side && e.tint == rgba && e.dpr == dpr && QStringView(e.symbol) == symbol)
            return e.image;
    // Emptied before the new entry goes in, so the reference returned below is to a live one. The
    // cache thus holds at most 65 symbols.
    if (cache.size() > 64)
        cache.clear();
    cache.push_back({symbol.toString(), side, rgba, dpr, SymbolImage::image(symbol, side, tint, dpr)});
    return cache.back().image;
}

FontEntry& fontEntry(const QFont& font) {
    auto& cache = caches().fonts;
    for (auto& e : cache)
        if (e->font == font)
            return *e;
    if (cache.size() > 16)
        cache.clear();
    cache.push_back(std::make_unique<FontEntry>(FontEntry{font, font, QFontMetricsF(font), {}}));
    return *cache.back();
}

double textWidth(FontEntry& entry, const QString& text) {
    auto it = entry.widths.find(text);
    if (it == entry.widths.end()) {
        // Clearing invalidates `it`, which is why the insertion below sets it again.
        if (entry.widths.size() > 256)
            entry.widths.clear();
        it = entry.widths.insert(text, entry.metrics.horizontalAdvance(text));
    }
    return *it;
}

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A pen is centred on its path, so the path is moved in by half the width to keep the whole border
// inside `rect`. With radius 6 and width 2 it runs 1 point in, with radius 5.
void strokeInside(QPainter& p, const QRectF& rect, double radius, const QColor& color, double width,
                  const QList<qreal>& dashes) {
    if (color.alpha() == 0 || width <= 0)
        return;
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!dashes.isEmpty()) {
        // Qt counts dashes in pen widths.
        QList<qreal> pattern;
        // Dashes of 6 and 4 points with a pen of 1.5 become 4 and about 2.67.
        for (qreal d : dashes)
            pattern << d / width;
        pen.setDashPattern(pattern);
    }
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double h = width / 2;
    p.drawPath(rounded(rect.adjusted(h, h, -h, -h), std::max(0.0, radius - h)));
}

} // namespace

QRectF blockRect(double blockX, double blockWidth) {
    const double h = SegmentTrackCore::blockHeight;
    return {blockX, (SegmentTrackCore::trackHeight - h) / 2, blockWidth, h};
}

void paintBody(QPainter& p, const QRectF& rect, const Body& body) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (body.shadow.alpha() > 0) {
        // A radius-4 shadow 2 points down, as rings of falling strength.
        p.setPen(Qt::NoPen);
        const QRectF base = rect.translated(0, 2);
        // Drawn from the widest to the narrowest: opacity factors run from 0.0875 at i = 4 to 0.35
        // at i = 1, and the overlaps add up towards the block. With the shift of 2, the widest
        // ring ends 6 points below the block, just within lookMargin; a larger shadow needs a
        // larger margin.
        for (int i = 4; i >= 1; --i) {
            p.setBrush(withOpacity(body.shadow, 0.35 / i));
            p.drawRoundedRect(base.adjusted(-i, -i, i, i), cornerRadius + i, cornerRadius + i);
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(body.fill);
    p.drawRoundedRect(rect, cornerRadius, cornerRadius);
    strokeInside(p, rect, cornerRadius, body.border, body.borderWidth, body.dashes);
    p.restore();
}

namespace {

// Room around a block's picture for its shadow.
constexpr double lookMargin = 6;

// A block's body and grips as a picture: the hundreds of blocks of a row mostly share a few looks,
// and drawing a picture costs a fraction of drawing its rounded shapes.
const QImage& cachedLook(QSizeF size, const Body& body, double handleWidth, bool isSelected, qreal dpr) {
    auto& cache = caches().looks;
    const LookKey key{size.width(),     size.height(),      body.borderWidth,   handleWidth, dpr,
                      body.fill.rgba(), body.border.rgba(), body.shadow.rgba(), isSelected,  body.dashes};
    for (const auto& [k, image] : cache)
        if (k == key)
            return image;
    if (cache.size() > 128)
        cache.clear();
    const QSizeF full(size.width() + 2 * lookMargin, size.height() + 2 * lookMargin);
    // toSize rounds to the nearest pixel and can cut off a fraction, which the extra pixel makes
    // up for. A block 50.1 wide at ratio 2 needs 124.2 pixels, gets 124 from the rounding and 125
    // in the end.
    QImage image((full * dpr).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is moved into the cache; an image
        // must not be moved while it is being painted on.
        QPainter p(&image);
        const QRectF rect(QPointF(lookMargin, lookMargin), size);
        paintBody(p, rect, body);
        paintGrips(p, rect, handleWidth, isSelected);
    }
    cache.emplace_back(key, std::move(image));
    return cache.back().second;
}

} // namespace

// Ends all references into the caches, so it must not run in the middle of a paint.
void emptyCaches() {
    caches() = {};
}

qsizetype cachedImageCount() {
    const Caches& c = caches();
    return qsizetype(c.symbols.size()) + qsizetype(c.looks.size());
}

// The picture already holds the grips, so the content is drawn after them. It can't run over them,
// because its clip starts further in than the handle width.
void paintBlock(QPainter& p, const Frame& f, const Body& body,
                const std::function<void(QPainter&, const QRectF&)>& content) {
    const QRectF rect = blockRect(f.blockX, f.blockWidth);
    // Most blocks need no state of their own: saving and restoring it would cost more than the picture.
    const bool ownState = !f.isEnabled || f.isDragging || f.withContent;
    if (ownState)
        p.save();
    if (!f.isEnabled)
        p.setOpacity(0.5);
    if (f.isDragging) {
        // Moving the centre to the origin and back makes the block grow evenly: one 100 wide gains
        // 1 point at each end.
        p.translate(rect.center());
        p.scale(1.02, 1.02);
        p.translate(-rect.center());
    }
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QImage& look = cachedLook(rect.size(), body, f.handleWidth, f.isSelected, dpr);
    // Only the part that shows, with the margins at ends that show, on whole device pixels: a
    // picture at a fraction of a pixel would be resampled.
    const double origin = std::round((rect.left() - lookMargin) * dpr) / dpr;
    const double from = f.visibleLeft <= rect.left() ? origin : std::floor(f.visibleLeft * dpr) / dpr;
    const double to =
        f.visibleRight >= rect.right() ? origin + look.width() / dpr : std::ceil(f.visibleRight * dpr) / dpr;
    const double top = std::round((rect.top() - lookMargin) * dpr) / dpr;
    const QRectF target(from, top, to - from, look.height() / dpr);
    // The source counts in the picture's own pixels, the target in points.
    const QRectF source((from - origin) * dpr, 0, (to - from) * dpr, look.height());
    p.drawImage(target, look, source);
    if (f.withContent) {
        const QRectF row = contentRow(f);
        p.save();
        p.setClipRect(row, Qt::IntersectClip);
        content(p, row);
        p.restore();
    }
    if (ownState)
        p.restore();
}

void paintGrips(QPainter& p, const QRectF& rect, double handleWidth, bool isSelected) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Only the white wash reaches the corners, so the costlier rounded clip is set just for
    // selected blocks.
    if (isSelected)
        p.setClipPath(rounded(rect, cornerRadius), Qt::IntersectClip);
    for (const double x : {rect.left(), rect.right() - handleWidth}) {
        const QRectF grip(x, rect.top(), handleWidth, rect.height());
        if (isSelected)
            p.fillRect(grip, QColor(255, 255, 255, 51));
        const QRectF bar(grip.center().x() - 1.5, grip.center().y() - 7, 3, 14);
        p.setBrush(QColor(255, 255, 255, isSelected ? 204 : 102));
        p.drawRoundedRect(bar, 1, 1);
    }
    p.restore();
}

// Narrow blocks give up less room: with handles of 8, a block of 47 has insets of 10 and one of 48
// has insets of 12.
double contentPadding(double blockWidth, double handleWidth) {
    return handleWidth + (blockWidth < 48 ? 2 : 4);
}

QRectF contentRow(const Frame& f) {
    const double pad = contentPadding(f.blockWidth, f.handleWidth);
    return blockRect(f.blockX, f.blockWidth).adjusted(pad, 0, -pad, 0);
}

// Since spans that touch are merged, a covered range lies within a single span. With 10–40 and
// 60–90, the range 20–35 is covered, but 35–65 is not, as 40–60 is open.
bool Occlusion::covered(double left, double right) const {
    // The merged span that starts last at or before `left`.
    auto it = std::upper_bound(m_spans.begin(), m_spans.end(), left,
                               [](double x, const std::pair<double, double>& s) { return x < s.first; });
    if (it == m_spans.begin())
        return false;
    --it;
    return it->first <= left && right <= it->second;
}

void Occlusion::add(double left, double right) {
    // Empty and reversed ranges are dropped, such as those addBlock passes for blocks no wider
    // than 12.
    if (!(left < right))
        return;
    // Inserting in sorted place keeps the order that the binary searches rely on.
    auto it = std::lower_bound(m_spans.begin(), m_spans.end(), std::pair(left, right));
    it = m_spans.insert(it, {left, right});
    // Merge with the neighbours it touches.
    if (it != m_spans.begin() && std::prev(it)->second >= it->first) {
        --it;
        it->second = std::max(it->second, std::next(it)->second);
        m_spans.erase(std::next(it));
    }
    // On the left only one span can touch the new one, but on the right it may swallow several.
    // Adding 8–45 to 0–10, 20–30 and 40–50 first gives 0–45, then takes in the other two and ends
    // as 0–50. Erasing behind `it` leaves `it` valid.
    while (std::next(it) != m_spans.end() && std::next(it)->first <= it->second) {
        it->second = std::max(it->second, std::next(it)->second);
        m_spans.erase(std::next(it));
    }
}

void Occlusion::addBlock(const Frame& f, bool opaque) {
    if (opaque)
        add(f.blockX + cornerRadius, f.blockX + f.blockWidth - cornerRadius);
}

// Trims only the ends; a covered stretch in the middle stays in the span. A block at 0–100 under
// -5–20, 40–60 and 90–110 gives 20–90. One pass is enough because the spans are sorted and don't
// touch.
std::pair<double, double> Occlusion::visibleSpan(const Frame& f) const {
    double left = f.blockX, right = f.blockX + f.blockWidth;
    for (const auto& [a, b] : m_spans) {
        if (a <= left && left < b)
            left = b;
        if (a < right && right <= b)
            right = a;
    }
    // For a block covered entirely the two ends pass each other; this makes the span empty instead
    // of negative.
    return {left, std::max(left, right)};
}

const QImage& BlockLayers::picture(int layer, size_t signature, QSize size, const QPainter& target,
                                   const std::function<void(QPainter&)>& paint) {
    const qreal dpr = target.device() ? target.device()->devicePixelRatioF() : 1.0;
    Layer& l = m_layers[layer];
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    // `paint` runs only when size, pixel ratio or signature differs, so whatever it draws must be
    // reflected in the signature.
    if (l.image.size() == pixels && l.image.devicePixelRatio() == dpr && l.signature == signature)
        return l.image;
    l.signature = signature;
    if (l.image.size() != pixels)
        l.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    l.image.setDevicePixelRatio(dpr);
    // An image of unchanged size is reused and still holds the previous drawing.
    l.image.fill(Qt::transparent);
    QPainter p(&l.image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return l.image;
}

bool Occlusion::hides(const Frame& f) const {
    return covered(f.blockX, f.blockX + f.blockWidth);
}

// Content can be hidden while its block still shows. Under an opaque block of the same place,
// 0–100, the covered part is 6–94: the rounded ends stay visible, but the content row at 12–88
// (handles of 8) does not.
bool Occlusion::hidesContent(const Frame& f) const {
    const QRectF row = contentRow(f);
    return covered(row.left(), row.right());
}

double paintSymbol(QPainter& p, double x, double centerY, QStringView symbol, double pointSize,
                   const QColor& tint) {
    const double side = SymbolImage::sideForFontSize(pointSize);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.drawImage(QRectF(x, centerY - side / 2, side, side), cachedSymbol(symbol, side, tint, dpr));
    return side;
}

// Leaves its font and pen set on the painter; a caller that minds has to save and restore.
double paintText(QPainter& p, double x, double centerY, const QString& text, const QFont& font,
                 const QColor& color, bool alignRight) {
    FontEntry& entry = fontEntry(font);
    const double width = textWidth(entry, text);
    p.setFont(entry.font);
    p.setPen(color);
    const double left = alignRight ? x - width : x;
    // drawText wants the baseline. With ascent 10, descent 3 and centerY 16 it is 19.5, so the
    // text reaches from 9.5 to 22.5, evenly around 16.
    p.drawText(QPointF(left, centerY + (entry.metrics.ascent() - entry.metrics.descent()) / 2), text);
    return width;
}

void paintPlaceholder(QPainter& p, const QRectF& rect, const QColor& color, double contentOpacity,
                      QStringView symbol, const QString& text) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(color, 0.2));
    p.drawPath(rounded(rect, cornerRadius));
    strokeInside(p, rect, cornerRadius, withOpacity(color, 0.5), 1.5, {6, 4});
    const QColor ink = withOpacity(color, contentOpacity);
    const QFont font = Typography::systemFont(9, QFont::Medium);
    const double side = SymbolImage::sideForFontSize(10);
    // Must use the same symbol size, gap and font as the drawing below, or the row is off centre.
    // A symbol of 12 and a text of 40 make 56: around a centre of 100 the symbol starts at 72 and
    // the text runs from 88 to 128.
    const double rowWidth = side + 4 + textWidth(fontEntry(font), text);
    // A text too long for the box is cut at its edges.
    p.setClipRect(rect);
    double x = rect.center().x() - rowWidth / 2;
    x += paintSymbol(p, x, rect.center().y(), symbol, 10, ink) + 4;
    paintText(p, x, rect.center().y(), text, font, ink);
    p.restore();
}

} // namespace SegmentBlockPainter
