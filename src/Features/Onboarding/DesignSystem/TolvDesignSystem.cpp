/*
 * Turns a colour scheme into the onboarding colours, fonts and button looks, and draws the capsule
 * buttons and the grained surface. Apart from the fixed accents and the base fills, colours are
 * black or white at an opacity chosen by scheme. buttonLook() builds a plain value that
 * paintCapsuleButton() draws without asking for the scheme again. The grain goes from
 * noiseCellOpacities() through noiseTile() to paintSurfaceBackground(), and the first two must
 * walk the cells in the same order.
 */
#include "TolvDesignSystem.h"

#include "Services/Appearance/ThemeManager.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdint>

namespace TolvDesignSystem {

ColorScheme currentScheme() {
    const ThemeManager& theme = ThemeManager::shared();
    return theme.windowAppearance().value_or(theme.systemAppearance());
}

namespace {

QColor adaptive(ColorScheme scheme, double light, double dark) {
    QColor c = scheme == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black);
    c.setAlphaF(scheme == ColorScheme::dark ? dark : light);
    return c;
}

} // namespace

namespace Colors {
QColor primary(ColorScheme s) {
    return adaptive(s, 1.0, 1.0);
}
QColor secondary(ColorScheme s) {
    return adaptive(s, 0.7, 0.85);
}
QColor tertiary(ColorScheme s) {
    return adaptive(s, 0.5, 0.65);
}
QColor quaternary(ColorScheme s) {
    return adaptive(s, 0.35, 0.5);
}
QColor cardFill(ColorScheme s) {
    return adaptive(s, 0.04, 0.08);
}
QColor cardStroke(ColorScheme s) {
    return adaptive(s, 0.1, 0.14);
}
QColor divider(ColorScheme s) {
    return adaptive(s, 0.1, 0.12);
}
QColor buttonFill(ColorScheme s) {
    return adaptive(s, 0.1, 0.25);
}
QColor buttonStroke(ColorScheme s) {
    return adaptive(s, 0.2, 0.35);
}
QColor secondaryButtonFill(ColorScheme s) {
    return adaptive(s, 0.06, 0.12);
}
QColor secondaryButtonStroke(ColorScheme s) {
    return adaptive(s, 0.15, 0.22);
}
QColor green() {
    return QColor(52, 199, 89);
}
QColor orange() {
    return QColor(255, 149, 0);
}
} // namespace Colors

namespace Typography {
QFont systemFont(double pointSize, QFont::Weight weight) {
    // The sizes are the views' points: one logical pixel each.
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Rounded to whole pixels and held at 1 or more, because QFont refuses a pixel size of zero or
    // less: 12.5 becomes 13 and 0.3 becomes 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize))));
    f.setWeight(weight);
    return f;
}
QFont heading() {
    return systemFont(24, QFont::Bold);
}
QFont body() {
    return systemFont(13);
}
} // namespace Typography

// The values are positional, so they must follow ButtonLook's field order: font, text, fill,
// stroke, pressed opacity.
ButtonLook buttonLook(ButtonStyle style, ColorScheme scheme, bool isDisabled) {
    switch (style) {
    case ButtonStyle::primary:
        return {Typography::systemFont(14, QFont::DemiBold), Colors::primary(scheme),
                isDisabled ? Colors::secondaryButtonFill(scheme) : Colors::buttonFill(scheme),
                Colors::buttonStroke(scheme), 0.8};
    case ButtonStyle::secondary:
        return {Typography::systemFont(14, QFont::Medium), Colors::secondary(scheme),
                Colors::secondaryButtonFill(scheme), Colors::secondaryButtonStroke(scheme), 0.7};
    case ButtonStyle::success: {
        QColor fill = Colors::green();
        fill.setAlphaF(0.3);
        QColor stroke = Colors::green();
        stroke.setAlphaF(0.5);
        return {Typography::systemFont(14, QFont::DemiBold), Colors::primary(scheme), fill, stroke, 0.8};
    }
    }
    // Reached only by a value outside the enumerators; without a default case, the compiler can
    // warn when a new style is not handled.
    return {};
}

void paintCapsuleButton(QPainter& painter, const QRectF& rect, const QString& label, const ButtonLook& look,
                        bool pressed) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Set on the painter, so a press fades fill, stroke and label together.
    painter.setOpacity(pressed ? look.pressedOpacity : 1.0);
    // The half-pixel inset keeps the 1-pixel stroke inside `rect`: a height of 36 gives a capsule
    // from 0.5 to 35.5 with radius 17.5, and its stroke covers 0 to 36.
    const QRectF capsule = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = capsule.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawRoundedRect(capsule, radius, radius);
    QPen stroke(look.stroke, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    stroke.setMiterLimit(10);
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setFont(look.font);
    painter.setPen(look.text);
    painter.drawText(rect, Qt::AlignCenter, label);
    painter.restore();
}

QColor surfaceBase(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor(28, 28, 30) : QColor(242, 242, 247);
}

QColor surfaceGlow(ColorScheme scheme) {
    return adaptive(scheme, 0.02, 0.04);
}

std::vector<double> noiseCellOpacities(QSize size) {
    std::vector<double> cells;
    if (size.width() <= 0 || size.height() <= 0)
        return cells;
    // Rounds up so that a partial cell at the edge counts: a width of 10 gives (10 + 2) / 3 = 4
    // columns, at x = 0, 3, 6 and 9.
    cells.reserve(static_cast<size_t>((size.width() + 2) / 3) * static_cast<size_t>((size.height() + 2) / 3));
    std::uint64_t s = 42;
    for (int x = 0; x < size.width(); x += 3) {
        for (int y = 0; y < size.height(); y += 3) {
            std::uint64_t t = s ^ (s << 13);
            t ^= t >> 7;
            s = t ^ (t << 17);
            // Scales the low byte of `t` to 0 to 0.03, so 255 gives 0.03 and 0 gives a clear cell.
            // It reads `t`, not the new state `s`.
            cells.push_back(static_cast<double>(t & 255) / 255.0 * 0.03);
        }
    }
    return cells;
}

QImage noiseTile(QSize size) {
    if (size.isEmpty())
        return {};
    QImage tile(size, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    const std::vector<double> cells = noiseCellOpacities(size);
    // One running index replaces a row and column lookup, so these loops must keep the order and
    // step of noiseCellOpacities().
    size_t i = 0;
    for (int x = 0; x < size.width(); x += 3) {
        for (int y = 0; y < size.height(); y += 3) {
            QColor white(Qt::white);
            white.setAlphaF(cells[i++]);
            p.fillRect(QRect(x, y, 3, 3), white);
        }
    }
    return tile;
}

void paintSurfaceBackground(QPainter& painter, const QRectF& rect, ColorScheme scheme) {
    painter.save();
    painter.fillRect(rect, surfaceBase(scheme));
    QRadialGradient glow(QPointF(rect.center().x(), rect.top()), 500);
    glow.setColorAt(0, surfaceGlow(scheme));
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(rect, glow);
    // The grain of one size never changes, so it is drawn once and kept.
    static QImage tile;
    const QSize size = rect.size().toSize();
    // The static tile holds one size at a time; a call with another size replaces it.
    if (tile.size() != size)
        tile = noiseTile(size);
    // Overlay blends with the pixels already there, so the base and the glow have to be painted
    // first.
    painter.setCompositionMode(QPainter::CompositionMode_Overlay);
    painter.drawImage(rect.topLeft(), tile);
    painter.restore();
}

} // namespace TolvDesignSystem
