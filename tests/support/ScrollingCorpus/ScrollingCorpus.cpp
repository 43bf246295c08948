/*
 * Draws a tall page from a seed, cuts viewport-sized frames out of it along a scroll path, and can
 * reassemble the rows between two offsets. makeSequence fixes the bar heights first, then the
 * offsets, because the page must be long enough for the deepest one; then it draws the page and
 * copies its rows into frames, adding effects such as a caret or grain. One random stream runs
 * through offsets, page and effects in that order, so an extra draw early on changes what follows.
 * Painters mostly work in logical units that are scaled up, while offsets and row copies are in
 * device pixels.
 */
#include "ScrollingCorpus.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace ScrollingCorpus {

namespace {

// The engine's raw outputs are fixed by the standard; its distributions are not, so none is used.
class Random {
public:
    explicit Random(std::uint32_t seed) : m_engine(seed) {}
    // Both ends are included. An empty or single-value range returns low without drawing from the
    // engine, so whether a range collapses also affects the numbers that come after it.
    int between(int low, int high) {
        return high <= low ? low : low + int(m_engine() % std::uint32_t(high - low + 1));
    }
    // The draw is 0 to 99, so 0 percent is never true and 100 percent is true each time.
    bool chance(int percent) { return between(0, 99) < percent; }

private:
    std::mt19937 m_engine;
};

// The ink list must not be empty, since drawTextLine picks an index from 0 to size - 1.
struct Palette {
    QColor background;
    std::vector<QColor> ink;
};

// A line of "words": runs of small glyph blocks of a few inks, as text looks at this scale.
void drawTextLine(QPainter& p, Random& rng, const Palette& palette, int x0, int x1, int y, int glyphHeight) {
    int x = x0;
    // The right edge is ragged: a line stops somewhere in the last third of its span. With x0 = 0
    // and x1 = 300 the end falls between 200 and 300.
    const int end = x1 - rng.between(0, (x1 - x0) / 3);
    while (x < end) {
        const int letters = rng.between(2, 9);
        const QColor ink = palette.ink[size_t(rng.between(0, int(palette.ink.size()) - 1))];
        // The end is tested before a block is drawn, not after, so the last block can run up to 5
        // pixels past it. Callers leave a margin for that where it matters.
        for (int i = 0; i < letters && x < end; ++i) {
            const int w = rng.between(2, 6);
            const int h = rng.between(glyphHeight / 2, glyphHeight);
            // Blocks of different heights share a bottom edge at y + glyphHeight, like letters on
            // a baseline.
            p.fillRect(x, y + glyphHeight - h, w, h, ink);
            x += w + 1;
        }
        x += rng.between(4, 7);
    }
}

void drawText(QPainter& p, Random& rng, const Palette& palette, int x0, int x1, int length, int lineSpacing,
              int paragraphGap, int linesPerParagraph) {
    int y = 8;
    // Only the top of a line is checked against the length, so the last line can reach below it.
    // The painter's clip and the image edge cut off the rest.
    while (y < length) {
        const int lines = rng.between(1, linesPerParagraph);
        for (int i = 0; i < lines && y < length; ++i) {
            drawTextLine(p, rng, palette, x0, x1, y, 9);
            y += lineSpacing;
        }
        y += rng.between(paragraphGap / 2, paragraphGap);
    }
}

void drawCode(QPainter& p, Random& rng, int width, int length) {
    const Palette palette{QColor(30, 30, 30),
                          {QColor(86, 156, 214), QColor(206, 145, 120), QColor(181, 206, 168),
                           QColor(220, 220, 170), QColor(212, 212, 212)}};
    const Palette gutter{palette.background, {QColor(110, 118, 129)}};
    for (int y = 6, line = 0; y < length; y += 16, ++line) {
        // About one row in eight stays empty, gutter included. The loop header still advances y,
        // so the rows after it keep the 16-unit grid.
        if (rng.chance(12))
            continue;
        drawTextLine(p, rng, gutter, 6, 30, y, 9);
        const int indent = 44 + 16 * rng.between(0, 4);
        // On a narrow page the indent, at most 108, can come near or pass the right margin. The
        // lower bound keeps the span at least 40 units wide.
        drawTextLine(p, rng, palette, indent, std::max(indent + 40, width - 20), y, 9);
    }
}

void drawTable(QPainter& p, Random& rng, int width, int length) {
    const Palette palette{Qt::white, {QColor(40, 40, 40), QColor(90, 90, 90)}};
    const int rowHeight = 24;
    const int columns = 4;
    for (int y = 0; y < length; y += rowHeight) {
        p.fillRect(0, y + rowHeight - 1, width, 1, QColor(200, 200, 205));
        for (int c = 0; c < columns; ++c) {
            // Multiplying before dividing spreads the remainder over the columns: a width of 482
            // puts the edges at 0, 120, 241, 361 and 482, which the vertical rules below hit
            // exactly.
            const int x0 = c * width / columns + 6;
            const int x1 = (c + 1) * width / columns - 6;
            // Cell text spans 30 to 100 percent of the cell, but at least 8 units, even where the
            // cell is so narrow that x1 lies left of x0.
            drawTextLine(p, rng, palette, x0, std::max(x0 + 8, x0 + (x1 - x0) * rng.between(30, 100) / 100),
                         y + 7, 9);
        }
    }
    for (int c = 1; c < columns; ++c)
        p.fillRect(c * width / columns, 0, 1, length, QColor(200, 200, 205));
}

void drawChat(QPainter& p, Random& rng, int width, int length) {
    const Palette light{QColor(235, 235, 240), {QColor(30, 30, 30)}};
    const Palette blue{QColor(0, 122, 255), {QColor(255, 255, 255)}};
    p.setRenderHint(QPainter::Antialiasing);
    for (int y = 10; y < length;) {
        const bool mine = rng.chance(50);
        const int lines = rng.between(1, 3);
        const int bubbleWidth = width * rng.between(35, 65) / 100;
        const int x0 = mine ? width - bubbleWidth - 12 : 12;
        const int h = lines * 16 + 12;
        const Palette& palette = mine ? blue : light;
        p.setPen(Qt::NoPen);
        p.setBrush(palette.background);
        p.drawRoundedRect(x0, y, bubbleWidth, h, 10, 10);
        for (int i = 0; i < lines; ++i)
            drawTextLine(p, rng, palette, x0 + 10, x0 + bubbleWidth - 10, y + 6 + 16 * i, 9);
        y += h + rng.between(6, 18);
    }
}

// Digits three cells wide and five high, a cell two pixels square: a running number as a terminal
// shows it, drawn the same wherever fonts differ.
void drawNumber(QPainter& p, int number, int x, int y, const QColor& ink) {
    static constexpr const char* kDigits[10] = {
        "111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
        "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111"};
    // Zero padding keeps numbers up to 9999 at four digits, so the rows differ only in the digit
    // cells and not in their layout.
    const QString text = QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
    for (const QChar c : text) {
        const char* cells = kDigits[c.digitValue()];
        // Cells run row by row, so index 7 is column 1 of row 2 and lands at x + 2, y + 4. The
        // advance of 8 below is the digit's 6 pixels plus a gap of 2.
        for (int i = 0; i < 15; ++i)
            if (cells[i] == '1')
                p.fillRect(x + 2 * (i % 3), y + 2 * (i / 3), 2, 2, ink);
        x += 8;
    }
}

// Rows of one text with a running number: the prefix and the rest of the row are the same blocks
// on every row; `column` adds a narrow column that differs from row to row.
void drawNumbered(QPainter& p, Random& rng, int width, int length, int pitch, bool column) {
    const Palette palette{Qt::white, {QColor(20, 20, 20), QColor(0, 90, 180)}};
    QImage prefix(40, 10, QImage::Format_RGB32);
    QImage rest(std::max(width - 120, 8), 10, QImage::Format_RGB32);
    // Both parts are drawn once and then stamped on each row, which makes the rows identical apart
    // from the number and the optional column. Drawing the text anew per row would consume random
    // numbers and make every row different.
    for (QImage* part : {&prefix, &rest}) {
        part->fill(Qt::white);
        QPainter q(part);
        drawTextLine(q, rng, palette, 0, part->width(), 0, 9);
    }
    // Only rows whose full 10-unit height fits are drawn. The pitch is in logical units and must
    // be positive, or the loop would not advance.
    for (int y = 4, row = 1; y + 10 <= length; y += pitch, ++row) {
        p.drawImage(6, y, prefix);
        drawNumber(p, row, 50, y, QColor(20, 20, 20));
        p.drawImage(90, y, rest);
        if (column) {
            const int x0 = width * 6 / 10;
            // The shared text is wiped first, so that the varying column stands on white instead
            // of mixing with the blocks below it.
            p.fillRect(x0 - 2, y - 1, 26, 12, Qt::white);
            drawTextLine(p, rng, palette, x0, x0 + 22, y, 9);
        }
    }
}

// A photograph stand-in: a smooth gradient under per-pixel grain, drawn in device pixels.
void drawNoise(QImage& image, Random& rng) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double t = double(y) / 97.0;
        for (int x = 0; x < image.width(); ++x) {
            // One grain value is added to all three channels, so the grain changes brightness
            // rather than hue. The sums stay between 50 and 210, well inside the channel range.
            const int grain = rng.between(0, 40);
            const int r = int(110 + 60 * std::sin(t + x / 53.0)) + grain;
            const int g = int(120 + 50 * std::cos(t * 0.7 + x / 71.0)) + grain;
            const int b = int(130 + 40 * std::sin(t * 1.3)) + grain;
            row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
}

// The bar has its own random stream, so its width or height does not shift the numbers used for
// the page. Width and height are device pixels and are divided by the scale for drawing.
QImage drawBar(int width, int height, int scale, const QColor& background, std::uint32_t seed) {
    QImage bar(width, height, QImage::Format_RGB32);
    bar.fill(background);
    // An image without rows is null and cannot be painted on, so it is returned as it is. The copy
    // loops over it then run zero times.
    if (height == 0)
        return bar;
    QPainter p(&bar);
    p.scale(scale, scale);
    Random rng(seed);
    const Palette palette{background, {QColor(60, 60, 70), QColor(0, 100, 200)}};
    drawTextLine(p, rng, palette, 12, width / scale / 2, (height / scale - 9) / 2, 9);
    // The separator is one logical row: with height 88 and scale 2 it is logical row 43, device
    // rows 86 and 87.
    p.fillRect(0, height / scale - 1, width / scale, 1, QColor(180, 180, 190));
    return bar;
}

// The offsets of the frames, and where the scroll input believes each one is.
std::pair<std::vector<int>, std::vector<int>> offsetsOf(const SequenceSpec& spec, int viewport, Random& rng,
                                                        int pitch) {
    std::vector<int> steps;
    std::vector<int> intended;
    // The first frame sits at the start, so there is one step fewer than frames. The two lists
    // stay the same length, since later code pairs them by index.
    for (int i = 1; i < spec.frameCount; ++i) {
        switch (spec.motion) {
        case Motion::smallSteps:
            steps.push_back(std::max(viewport / 8, 8));
            break;
        case Motion::largeSteps:
            steps.push_back(viewport * 55 / 100);
            break;
        case Motion::variableSteps:
            steps.push_back(rng.between(std::max(viewport / 12, 8), viewport * 60 / 100));
            break;
        case Motion::tooFast:
            // A 90 percent step leaves only a tenth of the viewport in common with the previous
            // frame: 40 rows out of 400.
            steps.push_back(rng.chance(50) ? viewport * 90 / 100 : viewport * 40 / 100);
            break;
        case Motion::pauses:
            steps.push_back(rng.chance(35) ? 0
                                           : rng.between(std::max(viewport / 10, 8), viewport * 40 / 100));
            break;
        case Motion::scrollUpFirst:
        case Motion::sidewaysJitter:
        case Motion::scrollUpMidway:
        case Motion::bounceAtEnd:
            steps.push_back(rng.between(std::max(viewport / 10, 8), viewport * 45 / 100));
            break;
        case Motion::smoothScroll: {
            const int nominal = rng.between(std::max(viewport / 8, 8), viewport / 2);
            intended.push_back(nominal);
            // The page covers 35 to 100 percent of what the input asked for, but at least one row.
            // A nominal 200 can land anywhere from 70 to 200.
            steps.push_back(std::max(nominal * rng.between(35, 100) / 100, 1));
            break;
        }
        }
        // Only the smooth case has pushed its own intention by now. For the other motions the
        // input is right about the step, so the real one is copied.
        if (intended.size() < steps.size())
            intended.push_back(steps.back());
    }
    if (spec.motion == Motion::scrollUpMidway)
        for (size_t i = steps.size() / 2; i < steps.size(); ++i) {
            // The way back uses half-sized steps, rounded toward zero: 61 becomes -30. With nine
            // steps the first four go down and the last five go up.
            steps[i] = -steps[i] / 2;
            intended[i] = steps[i];
        }
    if (spec.motion == Motion::bounceAtEnd && steps.size() >= 3) {
        // The last step overshoots by a few rows and the one after it springs back by as many.
        const int overshoot = std::max(viewport / 12, 6);
        // The drawn final step is replaced by the spring-back, so the last frame rests where the
        // step before would have ended without the overshoot. With a viewport of 400 that is 33
        // rows too far, then 33 back.
        steps[steps.size() - 2] += overshoot;
        intended[steps.size() - 2] = steps[steps.size() - 2];
        steps.back() = -overshoot;
        intended.back() = -overshoot;
    }
    // A terminal scrolls by whole rows.
    const auto wholeRows = [pitch](int step) {
        if (pitch <= 0 || step == 0)
            return step;
        // A nonzero step moves at least one row, so rounding cannot turn it into a pause. At a
        // pitch of 18, a step of 50 becomes 3 rows, or 54 pixels, and a step of 5 becomes 18.
        const int rows = std::max(int(std::lround(double(std::abs(step)) / pitch)), 1);
        return (step > 0 ? 1 : -1) * rows * pitch;
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        // Has to be read before rounding, which can make an eased step equal to its intention or
        // change only one of the two.
        const bool eased = steps[i] != intended[i];
        steps[i] = wholeRows(steps[i]);
        intended[i] = eased ? std::max(wholeRows(intended[i]), steps[i]) : steps[i];
    }
    std::vector<int> offsets{0};
    std::vector<int> intendedOffsets{0};
    for (size_t i = 0; i < steps.size(); ++i) {
        // Upward steps may add up to more than the page has scrolled, so the true offset stops at
        // 0. Row copies rely on it not being negative.
        offsets.push_back(std::max(offsets.back() + steps[i], 0));
        // The input's belief resets to the truth at every frame: it only misjudges the last step.
        intendedOffsets.push_back(offsets[i] + intended[i]);
    }
    // The downward path is mirrored at its deepest point: offsets 0, 100, 300 become 300, 200, 0.
    // The believed offsets are mirrored at the same point, so their distance from the true ones is
    // kept with the sign turned.
    if (spec.motion == Motion::scrollUpFirst) {
        const int top = offsets.back();
        for (int& o : offsets)
            o = top - o;
        for (int& o : intendedOffsets)
            o = top - o;
    }
    return {offsets, intendedOffsets};
}

// A still picture in content coordinates, the same in every frame once it is there.
QRgb pictureColor(int x, int contentRow) {
    // Dividing by 3 gives each 3 by 3 cell one hash, so the grain is blocky. The products wrap,
    // which is well defined for unsigned values.
    std::uint32_t h = std::uint32_t(x / 3) * 73856093u ^ std::uint32_t(contentRow / 3) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    // The top six bits give 0 to 63. The largest red is then 90 + 96 + 63 = 249, and the other
    // channels stay lower, so no clamping is needed.
    const int grain = int(h >> 26);
    return qRgb(90 + (contentRow % 97) + grain, 120 + (x % 61) + grain, 160 + grain);
}

} // namespace

// There is no default case, so compilers can warn about an enumerator without a name. A value
// outside the enum gives a null string.
QString name(PageClass page) {
    switch (page) {
    case PageClass::denseText:
        return QStringLiteral("dense-text");
    case PageClass::sparseText:
        return QStringLiteral("sparse-text");
    case PageClass::code:
        return QStringLiteral("code");
    case PageClass::table:
        return QStringLiteral("table");
    case PageClass::chat:
        return QStringLiteral("chat");
    case PageClass::noise:
        return QStringLiteral("noise");
    case PageClass::darkMode:
        return QStringLiteral("dark-mode");
    case PageClass::stickyHeaderFooter:
        return QStringLiteral("sticky-header-footer");
    case PageClass::fixedSidebar:
        return QStringLiteral("fixed-sidebar");
    case PageClass::blankEnd:
        return QStringLiteral("blank-end");
    case PageClass::scrollBarThumb:
        return QStringLiteral("scroll-bar-thumb");
    case PageClass::latePicture:
        return QStringLiteral("late-picture");
    case PageClass::blinkingCaret:
        return QStringLiteral("blinking-caret");
    case PageClass::spinner:
        return QStringLiteral("spinner");
    case PageClass::stickyLater:
        return QStringLiteral("sticky-later");
    case PageClass::numberedLines:
        return QStringLiteral("numbered-lines");
    case PageClass::numberedColumn:
        return QStringLiteral("numbered-column");
    }
    return {};
}

QString name(Motion motion) {
    switch (motion) {
    case Motion::smallSteps:
        return QStringLiteral("small-steps");
    case Motion::largeSteps:
        return QStringLiteral("large-steps");
    case Motion::variableSteps:
        return QStringLiteral("variable-steps");
    case Motion::tooFast:
        return QStringLiteral("too-fast");
    case Motion::pauses:
        return QStringLiteral("pauses");
    case Motion::scrollUpFirst:
        return QStringLiteral("scroll-up-first");
    case Motion::smoothScroll:
        return QStringLiteral("smooth-scroll");
    case Motion::sidewaysJitter:
        return QStringLiteral("sideways-jitter");
    case Motion::scrollUpMidway:
        return QStringLiteral("scroll-up-midway");
    case Motion::bounceAtEnd:
        return QStringLiteral("bounce-at-end");
    }
    return {};
}

// Kept by hand in the order of the enum; a new page class has to be added here as well to be part
// of the list.
std::vector<PageClass> allPageClasses() {
    return {PageClass::denseText,      PageClass::sparseText,
            PageClass::code,           PageClass::table,
            PageClass::chat,           PageClass::noise,
            PageClass::darkMode,       PageClass::stickyHeaderFooter,
            PageClass::fixedSidebar,   PageClass::blankEnd,
            PageClass::scrollBarThumb, PageClass::latePicture,
            PageClass::blinkingCaret,  PageClass::spinner,
            PageClass::stickyLater,    PageClass::numberedLines,
            PageClass::numberedColumn};
}

std::vector<Motion> allMotions() {
    return {Motion::smallSteps,     Motion::largeSteps,    Motion::variableSteps, Motion::tooFast,
            Motion::pauses,         Motion::scrollUpFirst, Motion::smoothScroll,  Motion::sidewaysJitter,
            Motion::scrollUpMidway, Motion::bounceAtEnd};
}

Sequence makeSequence(const SequenceSpec& spec) {
    Sequence sequence;
    sequence.spec = spec;
    // The numeric enum values go into the seed, so reordering an enum changes the pictures. The
    // factor 97 is larger than the number of motions, which keeps page and motion pairs apart for
    // one seed.
    Random rng(spec.seed * 2654435761u + std::uint32_t(spec.page) * 97u + std::uint32_t(spec.motion));
    const int s = std::max(spec.scale, 1);
    const int W = spec.width;
    const bool bars = spec.page == PageClass::stickyHeaderFooter || spec.page == PageClass::code;
    // The fraction of the frame height caps the bars so that small frames keep a viewport. At
    // scale 1 and height 400 a sticky page gets 44 above and 30 below, leaving 326; at height 120
    // it gets 20 and 15, leaving 85.
    sequence.headerHeight = bars                                     ? std::min(44 * s, spec.height / 6)
                            : spec.page == PageClass::numberedColumn ? std::min(48 * s, spec.height / 6)
                                                                     : 0;
    const bool numbered = spec.page == PageClass::numberedLines || spec.page == PageClass::numberedColumn;
    sequence.rowPitch = numbered ? numberedRowPitch(s) : 0;
    sequence.footerHeight =
        spec.page == PageClass::stickyHeaderFooter ? std::min(30 * s, spec.height / 8) : 0;
    const int viewport = spec.height - sequence.headerHeight - sequence.footerHeight;
    sequence.viewportHeight = viewport;

    auto [offsets, intendedOffsets] = offsetsOf(spec, viewport, rng, sequence.rowPitch);
    // The deepest offset need not be the last one, as with upward motions or the bounce. The page
    // reaches exactly to the bottom of the deepest frame.
    int length = *std::max_element(offsets.begin(), offsets.end()) + viewport;
    int blank = 0;
    if (spec.page == PageClass::blankEnd) {
        // The page ends in empty rows and stops there: the last frames repeat the end.
        blank = viewport * 6 / 10;
        // Ink stops half a viewport above the old page end. With a viewport of 400 and a deepest
        // offset of 1000, it ends at row 1200 and the page at 1440, so the deepest frame is half
        // empty. The lower bound keeps the ink longer than one viewport.
        const int contentEnd = std::max(length - viewport / 2, viewport + 8);
        length = contentEnd + blank;
        for (int& o : offsets)
            o = std::min(o, length - viewport);
        for (int& o : intendedOffsets)
            o = std::min(o, length - viewport);
    }
    sequence.header = drawBar(W, sequence.headerHeight, s, QColor(246, 246, 248), spec.seed + 11);
    sequence.footer = drawBar(W, sequence.footerHeight, s, QColor(238, 240, 244), spec.seed + 13);

    const Palette paper{Qt::white, {QColor(20, 20, 20), QColor(60, 60, 60), QColor(0, 90, 180)}};
    const Palette dark{QColor(28, 28, 32),
                       {QColor(230, 230, 230), QColor(170, 170, 180), QColor(120, 180, 255)}};
    QImage content(W, length, QImage::Format_RGB32);
    const int lw = W / s;
    const int ll = (length - blank) / s;
    switch (spec.page) {
    case PageClass::noise:
        // Written straight into device pixels, so the grain stays one pixel fine at any scale.
        drawNoise(content, rng);
        break;
    default: {
        content.fill(spec.page == PageClass::darkMode ? dark.background
                     : spec.page == PageClass::code   ? QColor(30, 30, 30)
                                                      : QColor(Qt::white));
        // This painter must end with its block, because a sticky-later page opens a second one on
        // the same image further down.
        QPainter p(&content);
        // Set before scaling, so the rectangle is in device pixels. It keeps a text line that
        // starts near the end from spilling into the blank rows.
        p.setClipRect(0, 0, W, length - blank);
        p.scale(s, s);
        switch (spec.page) {
        case PageClass::sparseText:
            drawText(p, rng, paper, lw / 4, lw * 3 / 4, ll, 18, 140, 3);
            break;
        case PageClass::code:
            drawCode(p, rng, lw, ll);
            break;
        case PageClass::table:
            drawTable(p, rng, lw, ll);
            break;
        case PageClass::chat:
            drawChat(p, rng, lw, ll);
            break;
        case PageClass::darkMode:
            drawText(p, rng, dark, 12, lw - 12, ll, 14, 14, 8);
            break;
        case PageClass::numberedLines:
        case PageClass::numberedColumn:
            // The pitch goes back to logical units here because the painter scales it up again: 36
            // at scale 2 is passed as 18.
            drawNumbered(p, rng, lw, ll, sequence.rowPitch / s, spec.page == PageClass::numberedColumn);
            break;
        case PageClass::fixedSidebar: {
            const int side = lw * 15 / 100;
            drawText(p, rng, paper, side + 12, lw - 12, ll, 14, 14, 8);
            // Plain down its whole length, so every row of the tall image shows it the same.
            p.fillRect(0, 0, side, ll + blank, QColor(232, 234, 240));
            p.fillRect(side - 1, 0, 1, ll + blank, QColor(190, 190, 200));
            break;
        }
        default:
            drawText(p, rng, paper, 12, lw - 12, ll, 14, 14, 8);
            break;
        }
    }
    }
    // The bar that turns sticky: drawn in the page under a banner, and over the top of every frame
    // once the page has scrolled past the banner.
    const int banner = std::min(viewport / 4, length / 4);
    if (spec.page == PageClass::stickyLater) {
        sequence.lateHeader =
            drawBar(W, std::min(36 * s, viewport / 6), s, QColor(226, 236, 250), spec.seed + 17);
        // Painted before the page is stored, so the tall image shows the bar once, at its own
        // place under the banner.
        QPainter(&content).drawImage(0, banner, sequence.lateHeader);
    }
    sequence.content = content;

    const int H = spec.height;
    const qsizetype rowBytes = qsizetype(W) * 4;
    const QRgb background = content.pixel(0, 0);
    // The picture fills content rows from this value up to twice it. A viewport of 400 on a page
    // of 1400 gives rows 200 to 399.
    const int picture = std::min(viewport / 2, length / 3);
    for (size_t index = 0; index < offsets.size(); ++index) {
        const int offset = offsets[index];
        QImage frame(W, H, QImage::Format_RGB32);
        for (int y = 0; y < sequence.headerHeight; ++y)
            std::memcpy(frame.scanLine(y), sequence.header.constScanLine(y), size_t(rowBytes));
        // The offset plus the viewport does not exceed the page length, which was derived from the
        // largest offset, so these reads stay inside the page.
        for (int y = 0; y < viewport; ++y)
            std::memcpy(frame.scanLine(sequence.headerHeight + y), content.constScanLine(offset + y),
                        size_t(rowBytes));
        for (int y = 0; y < sequence.footerHeight; ++y)
            std::memcpy(frame.scanLine(sequence.headerHeight + viewport + y),
                        sequence.footer.constScanLine(y), size_t(rowBytes));
        const int top = sequence.headerHeight;
        switch (spec.page) {
        case PageClass::scrollBarThumb: {
            const int x0 = W - 10 * s;
            const int thumb = std::max(viewport * viewport / std::max(length, 1), 12 * s);
            // Maps the scroll range onto the track's free part. With a viewport of 400, a page of
            // 1400 and offset 1000, the thumb is 114 high and starts at 286, so it touches the
            // bottom. The 64-bit product avoids overflow on long pages.
            const int y0 =
                top + int(std::int64_t(offset) * (viewport - thumb) / std::max(length - viewport, 1));
            for (int y = top; y < top + viewport; ++y) {
                auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
                for (int x = std::max(x0, 0); x < W; ++x)
                    row[x] = y >= y0 && y < y0 + thumb && x >= x0 + 2 * s && x < W - 2 * s
                                 ? qRgb(150, 150, 155)
                                 : qRgb(244, 244, 246);
            }
            break;
        }
        case PageClass::latePicture:
            // A placeholder until the fourth frame, then the picture, both fixed in the page.
            for (int y = std::max(top, top + picture - offset);
                 y < std::min(top + viewport, top + 2 * picture - offset); ++y) {
                auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
                // The frame row is turned back into a content row for the colour, so the picture
                // scrolls with the page. It exists only in the frames, not in the stored page.
                for (int x = W / 4; x < W / 2; ++x)
                    row[x] = index >= 3 ? pictureColor(x, y - top + offset) : qRgb(225, 225, 228);
            }
            break;
        case PageClass::blinkingCaret:
            if (index % 2 == 0) {
                // Tied to the page: a third down the viewport in the first frame, then moved by
                // the scrolled distance. In a viewport of 300 it starts at row 100 and stands at
                // 40 after 60 rows. The bounds below hide it once it leaves the viewport.
                const int caretRow = top + viewport / 3 + (offsets.front() - offset);
                for (int y = std::max(caretRow, top); y < std::min(caretRow + 16 * s, top + viewport); ++y)
                    for (int x = W / 3; x < W / 3 + 2 * s && x < W; ++x)
                        frame.setPixel(x, y, qRgb(10, 10, 10));
            }
            break;
        case PageClass::spinner: {
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing);
            const int r = std::min(12 * s, viewport / 6);
            const QRect box(W * 2 / 3, top + viewport / 2 - r, 2 * r, 2 * r);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(220, 220, 225));
            p.drawEllipse(box);
            p.setBrush(QColor(0, 122, 255));
            // Angles are in sixteenths of a degree: a quarter pie that advances 45 degrees per
            // frame and repeats after eight frames.
            p.drawPie(box, int(index) * 45 * 16, 90 * 16);
            break;
        }
        case PageClass::stickyLater:
            // At an offset equal to the banner the page itself already shows the bar at the top,
            // so the overlay starts one row later.
            if (offset > banner)
                for (int y = 0; y < sequence.lateHeader.height(); ++y)
                    std::memcpy(frame.scanLine(top + y), sequence.lateHeader.constScanLine(y),
                                size_t(rowBytes));
            break;
        default:
            break;
        }
        if (spec.motion == Motion::sidewaysJitter && index > 0) {
            // The content rows only: the bars stay where they are.
            const int dx = (rng.chance(50) ? 1 : -1) * rng.between(1, 3);
            for (int y = top; y < top + viewport; ++y) {
                auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
                if (dx > 0) {
                    // Source and target overlap within the row, hence memmove. For dx = -2 and a
                    // width of 480, 478 pixels move left and columns 478 and 479 are filled with
                    // the page's top-left colour.
                    std::memmove(row + dx, row, size_t(W - dx) * 4);
                    std::fill(row, row + dx, background);
                } else {
                    std::memmove(row, row - dx, size_t(W + dx) * 4);
                    std::fill(row + W + dx, row + W, background);
                }
            }
        }
        if (spec.noise) {
            // Runs last and over the whole frame, so even the static bars differ slightly between
            // frames.
            for (int y = 0; y < H; ++y) {
                auto* row = frame.scanLine(y);
                for (qsizetype i = 0; i < rowBytes; ++i) {
                    // On little-endian machines the fourth byte is the unused alpha, which has to
                    // stay at 255 in this format.
                    if ((i & 3) == 3)
                        continue;
                    const int v = int(row[i]) + rng.between(-1, 1);
                    // Clamping keeps 255 + 1 at 255 instead of wrapping to 0, which would turn
                    // white pixels into strong specks.
                    row[i] = std::uint8_t(std::clamp(v, 0, 255));
                }
            }
        }
        sequence.frames.push_back({frame, offset, intendedOffsets[index]});
    }
    return sequence;
}

int numberedRowPitch(int scale) {
    return 18 * std::max(scale, 1);
}

// True where a frame can differ from the stored page in ways groundTruth does not draw. Eased
// scrolling is not counted, since its frames still hold exact page rows.
bool Sequence::animated() const {
    switch (spec.page) {
    case PageClass::scrollBarThumb:
    case PageClass::latePicture:
    case PageClass::blinkingCaret:
    case PageClass::spinner:
        return true;
    default:
        return spec.noise || spec.motion == Motion::sidewaysJitter;
    }
}

QImage Sequence::groundTruth(int firstOffset, int lastOffset) const {
    // The offsets may come in either order, so an upward scroll works too. Both must be offsets
    // within the page, as the rows are read without a range check. Offsets 0 and 600 with a
    // viewport of 326 and bars of 44 and 30 give 44 + 926 + 30 = 1000 rows.
    const int from = std::min(firstOffset, lastOffset);
    const int to = std::max(firstOffset, lastOffset) + viewportHeight;
    const int W = content.width();
    QImage truth(W, headerHeight + (to - from) + footerHeight, QImage::Format_RGB32);
    const qsizetype rowBytes = qsizetype(W) * 4;
    int out = 0;
    for (int y = 0; y < headerHeight; ++y)
        std::memcpy(truth.scanLine(out++), header.constScanLine(y), size_t(rowBytes));
    for (int y = from; y < to; ++y)
        std::memcpy(truth.scanLine(out++), content.constScanLine(y), size_t(rowBytes));
    for (int y = 0; y < footerHeight; ++y)
        std::memcpy(truth.scanLine(out++), footer.constScanLine(y), size_t(rowBytes));
    return truth;
}

std::optional<int> Sequence::expectedStep(int from, int offset) const {
    if (!spec.expected.given)
        return std::nullopt;
    // Negative for an upward step. With a factor of 1.5, going from 100 to 160 gives 90; halves
    // round away from zero.
    return int(std::lround(double(offset - from) * spec.expected.factor));
}

std::optional<int> Sequence::expectedStep(const Frame& from, const Frame& frame) const {
    if (!spec.expected.given)
        return std::nullopt;
    // Measured from the true offset of the earlier frame to the believed one of the new frame. If
    // a scroll from 0 aimed at 200 but landed at 70, this gives 200 at factor 1, while the
    // overload above gives 70.
    return int(std::lround(double(frame.intendedOffset - from.offset) * spec.expected.factor));
}

} // namespace ScrollingCorpus
