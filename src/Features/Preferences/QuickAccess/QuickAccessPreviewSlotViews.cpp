/*
 * Paints the parts of the card preview (icon slots, text pills, swipe targets, arrows and
 * popovers) and words their tooltips, all from the arguments, without stored state. An empty
 * action draws a dashed outline with a plus in slots and swipe targets. Pill text passes through
 * textSlotTitle both when its width is measured and when it is painted, which keeps the two in
 * step. The painting functions wrap their changes in save and restore, so pen, brush, font and
 * opacity do not leak to the caller. Opacity is multiplied into the painter's own, so a fade set
 * by the caller still applies.
 */
#include "QuickAccessPreviewSlotViews.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesQuickAccess.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace QuickAccessPreviewSlotViews {

namespace {

constexpr double pillFontSize = 12;
constexpr double pillPadding = 12;
constexpr double captionSize = 10;
constexpr double caption2Size = 9;

QColor white(double opacity) {
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

QColor black(double opacity) {
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}

// `on` and `off` are lengths in the painter's units, and `width` must not be zero. With width 2, 5
// on and 4 off become 2.5 and 2. Flat caps keep those lengths; other caps would lengthen each dash
// and eat into the gap.
QPen dashed(const QColor& colour, double width, double on, double off) {
    QPen pen(colour, width);
    // Qt counts dashes in line widths.
    pen.setDashPattern({on / width, off / width});
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void paintSymbol(QPainter& p, const QPointF& centre, QStringView symbol, double fontSize,
                 const QColor& tint) {
    const double side = SymbolImage::sideForFontSize(fontSize);
    SymbolImage::paint(p, QRectF(centre - QPointF(side / 2, side / 2), QSizeF(side, side)), symbol, tint);
}

// A filled triangle pointing left or right, centred on `centre`.
void paintArrowHead(QPainter& p, const QPointF& centre, QuickAccessSwipeDirection direction, double size,
                    const QColor& colour) {
    const double g = direction == QuickAccessSwipeDirection::left ? -1 : 1;
    // At size 8 the triangle is 8 high and 7.2 long, with its tip 3.6 ahead of `centre` and its
    // base 3.6 behind.
    const double h = size / 2, w = size * 0.45;
    QPainterPath head;
    head.moveTo(centre + QPointF(g * w, 0));
    head.lineTo(centre + QPointF(-g * w, -h));
    head.lineTo(centre + QPointF(-g * w, h));
    head.closeSubpath();
    p.fillPath(head, colour);
}

// The title broken into two lines at the space nearest its middle where both lines fit `width`,
// or nothing when no space does.
std::optional<QString> twoLines(const QString& title, const QFontMetricsF& metrics, double width) {
    // The position of the best space so far, -1 while none fits. In "Сохранить / открыть" (19
    // characters, middle 9) the spaces are at 9 and 11, so the first wins if both lines fit. At
    // equal distance the earlier space stays, because the comparison is strict. The chosen space
    // is replaced by the line break.
    qsizetype best = -1;
    for (qsizetype at = title.indexOf(u' '); at >= 0; at = title.indexOf(u' ', at + 1))
        if (metrics.horizontalAdvance(title.left(at)) <= width &&
            metrics.horizontalAdvance(title.mid(at + 1)) <= width &&
            (best < 0 || std::abs(at - title.size() / 2) < std::abs(best - title.size() / 2)))
            best = at;
    if (best < 0)
        return std::nullopt;
    return title.left(best) + u'\n' + title.mid(best + 1);
}

// Tries 12, 11.5 and so on down to 9 and stops at the first size that fits. If none does, the font
// comes back at 9 and the title is still too wide, so the caller must measure it again.
QFont pillFont(const QString& title, double room) {
    QFont font = Typography::systemFont(pillFontSize, QFont::Medium);
    // Shrinks to three quarters, then truncates.
    for (double size = pillFontSize; size >= pillFontSize * 0.75 - 0.01; size -= 0.5) {
        font.setPointSizeF(size);
        if (QFontMetricsF(font).horizontalAdvance(title) <= room)
            break;
    }
    return font;
}

// The box is sized from its content and centred on `centre`: symbol, gap of 8 and the wider of the
// two lines, with 10 to spare at each side and 7 above and below. Nothing here keeps it within a
// boundary, so the caller's choice of centre decides whether it fits.
void paintPopover(QPainter& p, const QPointF& centre, QStringView symbol, const QString& title,
                  const QString& subtitle, const QColor& edge, double opacity, const QPalette& palette) {
    const QFont titleFont = Typography::systemFont(captionSize, QFont::DemiBold);
    const QFont subtitleFont = Typography::systemFont(caption2Size);
    const QFontMetricsF tm(titleFont), sm(subtitleFont);
    const double symbolSide = SymbolImage::sideForFontSize(12);
    const double textWidth = std::max(tm.horizontalAdvance(title), sm.horizontalAdvance(subtitle));
    const double textHeight = tm.height() + 1 + sm.height();
    const QSizeF content(symbolSide + 8 + textWidth, std::max(symbolSide, textHeight));
    const QSizeF size(content.width() + 20, content.height() + 14);
    const QRectF box(centre - QPointF(size.width() / 2, size.height() / 2), size);
    p.save();
    // Fades shadow, plate, symbol and text alike: 0.72 under a painter already at 0.5 gives 0.36.
    p.setOpacity(p.opacity() * opacity);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    // Shadow: black at 14 %, 3 down, softened by a few offset passes.
    for (int i = 1; i <= 4; ++i) {
        QPainterPath s;
        // The top grows by one less than the other sides. In the widest pass it moves 3 down and 3
        // up, ending level with the box, so no shadow shows above it, while the bottom reaches 7
        // below.
        s.addRoundedRect(box.translated(0, 3).adjusted(-i, -i + 1, i, i), 8 + i, 8 + i);
        // The passes overlap, with opacities falling from 0.035 to under 0.009, so the shadow is
        // darkest next to the box and thins outwards.
        p.fillPath(s, black(0.14 / 4 / i));
    }
    QColor material = palette.color(QPalette::Window);
    material.setAlphaF(0.94f);
    p.fillPath(shape, material);
    p.setPen(QPen(edge, 1));
    p.drawPath(shape);
    const QColor text = PlatformColors::primary(palette);
    const double left = box.left() + 10;
    paintSymbol(p, QPointF(left + symbolSide / 2, box.center().y()), symbol, 12, text);
    const double textLeft = left + symbolSide + 8;
    const double top = box.center().y() - textHeight / 2;
    p.setFont(titleFont);
    p.setPen(text);
    // The extra 1 of width leaves slack for rounding, since the rectangle is otherwise exactly as
    // wide as the measured text.
    p.drawText(QRectF(textLeft, top, textWidth + 1, tm.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setFont(subtitleFont);
    p.setPen(PlatformColors::secondary(palette));
    p.drawText(QRectF(textLeft, top + tm.height() + 1, textWidth + 1, sm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    p.restore();
}

} // namespace

// `frame` is expected to be the 24 square of a corner slot: the disc takes the middle 20 whatever
// the frame's size, while the target ring follows the frame.
void paintIconSlot(QPainter& p, const QRectF& frame, Action action, bool enabled, bool targeted,
                   const QPalette& palette) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = frame.center();
    const QRectF inner(c - QPointF(10, 10), QSizeF(20, 20));
    if (!action) {
        p.setPen(dashed(white(0.5), 1, 3, 3));
        p.setBrush(Qt::NoBrush);
        // Pulled in by half the pen's width, as a stroke is centred on its path; the outline then
        // stays within the 20 circle.
        p.drawEllipse(inner.adjusted(0.5, 0.5, -0.5, -0.5));
        paintSymbol(p, c, u"plus", 9, white(0.8));
    } else {
        // The inner save limits the fade to disc and symbol, so the target ring drawn afterwards
        // keeps its full strength on a disabled action.
        p.save();
        p.setOpacity(p.opacity() * (enabled ? 1.0 : disabledOpacity));
        p.setPen(Qt::NoPen);
        p.setBrush(black(0.62));
        p.drawEllipse(inner);
        paintSymbol(p, c, QuickAccessActionKinds::systemImage(*action), 10, Qt::white);
        p.restore();
    }
    if (targeted) {
        p.setPen(QPen(PlatformColors::accent(palette), 2));
        p.setBrush(Qt::NoBrush);
        // On a 24 frame the ring covers radius 10 to 12, so it surrounds the disc of radius 10
        // without covering it.
        p.drawEllipse(frame.adjusted(1, 1, -1, -1));
    }
    p.restore();
}

// An empty slot gets the fixed 44, even if `maxWidth` is smaller. Otherwise the title is laid out
// at the greatest width and the pill shrinks to its widest line: with `maxWidth` 120 and a line of
// 70.3 the result is 71 + 24 = 95.
double textSlotWidth(Action action, double maxWidth) {
    if (!action)
        return QuickAccessPreviewGeometry::emptyPillWidth;
    const auto [shown, font] = textSlotTitle(*action, maxWidth);
    double widest = 0;
    for (const QString& line : shown.split(u'\n'))
        widest = std::max(widest, QFontMetricsF(font).horizontalAdvance(line));
    // Rounding up matters: painting lays the title out again in this width less the padding.
    // Rounded down, 70.3 would have to fit in 70, and the text would shrink or break although it
    // was measured as fitting.
    return std::min(maxWidth, std::ceil(widest) + 2 * pillPadding);
}

// Tries three forms in turn: one line at 12 down to 9, two lines at 10 down to 8, then one line at
// 9 cut off at its end. The font returned belongs to the text returned, and a line break in the
// text marks the second form, so callers must measure line by line.
std::pair<QString, QFont> textSlotTitle(QuickAccessActionKind action, double pillWidth) {
    const double room = pillWidth - 2 * pillPadding;
    const QString title = QuickAccessActionKinds::settingsTitle(action);
    QFont font = pillFont(title, room);
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(title) <= room)
        return {title, font};
    // A longer translation ("Сохранить / открыть") takes two lines of a smaller size that the
    // pill's height holds.
    QFont small = font;
    for (double size = caption2Size + 1; size >= caption2Size - 1; size -= 0.5) {
        small.setPointSizeF(size);
        const QFontMetricsF smallMetrics(small);
        // Two lines must fit in 28 - 2 = 26, so a line may be at most 13 high. A size that is too
        // tall is skipped before its width is tried, and the next smaller one gets its turn.
        if (2 * smallMetrics.height() > QuickAccessPreviewGeometry::pillHeight - 2)
            continue;
        if (auto lines = twoLines(title, smallMetrics, room))
            return {*lines, small};
    }
    return {metrics.elidedText(title, Qt::ElideRight, room), font};
}

void paintTextSlot(QPainter& p, const QRectF& rect, Action action, bool enabled, bool targeted,
                   const QPalette& palette) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A pill 28 high gets 14, half its height, and so has fully round ends; the limit of 24 takes
    // effect from a height of 48.
    const double radius = std::min(24.0, rect.height() / 2);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    if (!action) {
        p.setPen(dashed(white(0.5), 1, 4, 4));
        p.setBrush(Qt::NoBrush);
        QPainterPath outline;
        outline.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        p.drawPath(outline);
        paintSymbol(p, rect.center(), u"plus", 11, white(0.8));
    } else {
        p.save();
        p.setOpacity(p.opacity() * (enabled ? 1.0 : disabledOpacity));
        p.fillPath(shape, black(0.62));
        const auto [shown, font] = textSlotTitle(*action, rect.width());
        p.setFont(font);
        p.setPen(Qt::white);
        // The side padding is the one textSlotTitle subtracted, so the text gets the room it was
        // fitted to. drawText without a single-line flag honours the line break in a title of two
        // lines.
        p.drawText(rect.adjusted(pillPadding, 0, -pillPadding, 0), Qt::AlignCenter, shown);
        p.restore();
    }
    if (targeted) {
        // Drawn after the inner restore, so a disabled action's fade does not weaken it. The path
        // is pulled in by 1, half the pen, to stay within the pill.
        p.setPen(dashed(PlatformColors::accent(palette), 2, 5, 4));
        p.setBrush(Qt::NoBrush);
        QPainterPath outline;
        outline.addRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
        p.drawPath(outline);
    }
    p.restore();
}

QString slotTooltip(QuickAccessActionSlot slot, Action action) {
    const QString slotTitle = QuickAccessActionSlots::settingsTitle(slot);
    return action ? QuickAccessActionKinds::settingsTitle(*action) + QStringLiteral(" - ") + slotTitle
                  : slotTitle;
}

// On a swipe, dismissing has its own wording instead of the settings title, and no action reads as
// the common "none" text. The tooltip, the accessible name and the popover all take their wording
// from here.
QString swipeActionTitle(Action action) {
    if (!action)
        return L10n::Common::none();
    if (*action == QuickAccessActionKind::dismiss)
        return L10n::PreferencesQuickAccess::swipeActionDismiss();
    return QuickAccessActionKinds::settingsTitle(*action);
}

QString swipeTooltip(QuickAccessSwipeDirection direction, Action action) {
    return QuickAccessSwipe::displayName(direction) + QStringLiteral(": ") + swipeActionTitle(action);
}

QString swipeAccessibleName(QuickAccessSwipeDirection direction, Action action) {
    return QuickAccessSwipe::displayName(direction) + QStringLiteral(", ") + swipeActionTitle(action);
}

// Being a drop target and being highlighted look the same: the orb grows by a tenth and gains an
// accent ring, and the title goes from 0.3 to full strength. There is no disabled look, as the
// function is not told of one.
void paintSwipeZone(QPainter& p, double scale, QuickAccessSwipeDirection direction, Action action,
                    bool targeted, bool highlighted, const QPalette& palette) {
    using namespace QuickAccessPreviewGeometry;
    const bool active = targeted || highlighted;
    const QRectF orb = swipeOrbRect(scale, direction);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    const QPointF c = orb.center();
    if (active) {
        // Moves the origin to the orb's centre, scales and moves back, so the centre stays put and
        // a disc of radius 10 grows to 11. Scaling without the two moves would also shift the orb
        // away from its place.
        p.translate(c);
        p.scale(1.1, 1.1);
        p.translate(-c);
    }
    const QRectF inner(c - QPointF(10, 10), QSizeF(20, 20));
    if (!action) {
        p.setPen(Qt::NoPen);
        p.setBrush(black(0.25));
        p.drawEllipse(inner);
        p.setPen(dashed(white(0.5), 1.5, 4, 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(inner.adjusted(0.75, 0.75, -0.75, -0.75));
        paintSymbol(p, c, u"plus", 9, white(0.8));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(black(0.62));
        p.drawEllipse(inner);
        paintSymbol(p, c, QuickAccessActionKinds::systemImage(*action), 10, Qt::white);
    }
    if (active) {
        p.setPen(QPen(PlatformColors::accent(palette), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(orb.adjusted(1, 1, -1, -1));
    }
    // Ends the enlargement before the title is drawn, so the label keeps its size and place while
    // the orb grows.
    p.restore();
    const QRectF label = swipeLabelTextRect(scale, direction);
    const auto [shown, font] = swipeZoneTitle(QuickAccessSwipe::displayName(direction), label.width());
    p.setFont(font);
    p.setPen(active ? PlatformColors::primary(palette) : withOpacity(PlatformColors::primary(palette), 0.3));
    // A title of two lines grows below its one-line place.
    const QRectF lines =
        shown.contains(u'\n') ? label.adjusted(0, 0, 0, QFontMetricsF(font).lineSpacing()) : label;
    // Aligned to the top, so the first line stays where a single line would be and the second goes
    // into the added height.
    p.drawText(lines, Qt::AlignHCenter | Qt::AlignTop, shown);
    p.restore();
}

// Tries one line at 9, one line at 7.2, two lines at 7.2, and last a shortened line at 7.2. "Nach
// links wischen" has its middle at 9 and spaces at 4 and 10, so if both halves fit it breaks after
// "links".
std::pair<QString, QFont> swipeZoneTitle(const QString& title, double width) {
    QFont font = Typography::systemFont(caption2Size, QFont::DemiBold);
    if (QFontMetricsF(font).horizontalAdvance(title) <= width)
        return {title, font};
    font.setPointSizeF(caption2Size * 0.8);
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(title) <= width)
        return {title, font};
    // A longer translation ("Nach links wischen") takes two lines.
    if (auto lines = twoLines(title, metrics, width))
        return {*lines, font};
    // Shortened in the middle: the two directions' titles differ at their ends ("Swipe Left").
    return {metrics.elidedText(title, Qt::ElideMiddle, width), font};
}

void paintSwipeArrow(QPainter& p, const QuickAccessPreviewGeometry::Arrow& arrow,
                     QuickAccessSwipeDirection direction, bool highlighted, const QPalette& palette) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = withOpacity(PlatformColors::secondary(palette), highlighted ? 0.6 : 0.3);
    QPainterPath path(arrow.start);
    path.cubicTo(arrow.control1, arrow.control2, arrow.end);
    p.setPen(QPen(colour, highlighted ? 2 : 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A brush left on the painter would fill the area between the curve and the straight line
    // joining its ends.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // The head is centred on the curve's end, so its tip goes past that point by 3.6, or by 4.5
    // when highlighted.
    paintArrowHead(p, arrow.end, direction, highlighted ? 10 : 8, colour);
    p.restore();
}

// A disabled action is faded as a whole to 0.72 and gets an edge of the secondary colour. Both
// action and slot are required, so an empty slot has no popover of this kind.
void paintActionPopover(QPainter& p, const QPointF& centre, QuickAccessActionKind action,
                        QuickAccessActionSlot slot, bool enabled, const QPalette& palette) {
    const QColor edge = enabled ? withOpacity(PlatformColors::primary(palette), 0.12)
                                : withOpacity(PlatformColors::secondary(palette), 0.18);
    paintPopover(p, centre, QuickAccessActionKinds::systemImage(action),
                 QuickAccessActionKinds::settingsTitle(action), QuickAccessActionSlots::settingsTitle(slot),
                 edge, enabled ? 1.0 : 0.72, palette);
}

// The direction is the heading and its action the line below, so a direction without an action
// still gets a popover, with the "none" text as its second line.
void paintSwipeZonePopover(QPainter& p, const QPointF& centre, QuickAccessSwipeDirection direction,
                           Action action, const QPalette& palette) {
    paintPopover(p, centre, QuickAccessSwipe::systemImage(direction),
                 QuickAccessSwipe::displayName(direction), swipeActionTitle(action),
                 withOpacity(PlatformColors::primary(palette), 0.12), 1.0, palette);
}

} // namespace QuickAccessPreviewSlotViews
