/*
 * Fills a rounded rectangle with either one opaque colour or a stack of translucent layers. The
 * setters store a value and schedule a repaint; paintEvent then hands the stored values to the
 * static paint, which reads no widget state and so gives the same result on any painter. The
 * layers build up from the back: base, diagonal sheen, a light and a dark glow, then the surface
 * gradient.
 */
#include "HistoryBackdropView.h"

#include "HistoryPalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

using HistoryPalette::black;
using HistoryPalette::white;

// A soft ellipse: the blurred glow approximated by a radial fade.
void glow(QPainter& p, const QRectF& rect, const QColor& color, double width, double height, double dx,
          double dy) {
    const QPointF centre = rect.center() + QPointF(dx, dy);
    // The radius is half the longer side plus 90 for the soft edge, so 220 by 220 fades out at
    // 200.
    QRadialGradient g(centre, std::max(width, height) * 0.5 + 90);
    g.setColorAt(0, color);
    QColor clear = color;
    clear.setAlphaF(0);
    // Past its last stop a gradient continues in that stop's colour, so a fully clear end leaves
    // the rest of the rectangle untouched.
    g.setColorAt(1, clear);
    p.fillRect(rect, g);
}

} // namespace

HistoryBackdropView::HistoryBackdropView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HistoryBackdropView::setStyle(HistoryBackgroundStyle style) {
    m_style = style;
    update();
}

void HistoryBackdropView::setDark(bool dark) {
    m_dark = dark;
    update();
}

void HistoryBackdropView::setCornerRadius(double radius) {
    m_cornerRadius = radius;
    update();
}

void HistoryBackdropView::setTranslucent(bool translucent) {
    m_translucent = translucent;
    update();
}

QColor HistoryBackdropView::solidColor(bool dark) {
    return dark ? QColor::fromRgbF(0.12f, 0.12f, 0.12f) : QColor::fromRgbF(0.95f, 0.95f, 0.95f);
}

void HistoryBackdropView::paint(QPainter& p, const QRectF& rect, HistoryBackgroundStyle style, bool dark,
                                double cornerRadius, bool translucent) {
    // The clip path below replaces any clip the caller had set; the restore at the end brings that
    // back along with the render hints.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect, cornerRadius, cornerRadius);
    p.setClipPath(clip);
    if (style == HistoryBackgroundStyle::solid || !translucent) {
        p.fillRect(rect, solidColor(dark));
    } else {
        // The material: the HUD colour over a frosted base.
        p.fillRect(rect, dark ? QColor::fromRgbF(0.11f, 0.12f, 0.15f, 0.88f)
                              : QColor::fromRgbF(0.97f, 0.97f, 0.98f, 0.86f));
        QLinearGradient hud(rect.topLeft(), rect.bottomRight());
        hud.setColorAt(0, white(dark ? 0.05 : 0.18));
        hud.setColorAt(0.5, black(dark ? 0.12 : 0.05));
        hud.setColorAt(1, white(dark ? 0.03 : 0.12));
        p.fillRect(rect, hud);
        // The glow offsets are fixed distances from the centre and do not grow with the rectangle.
        // In one 300 wide, a shift of 170 to the left already puts the centre outside.
        glow(p, rect, white(dark ? 0.06 : 0.38), 220, 220, -170, -120);
        glow(p, rect, black(dark ? 0.08 : 0.03), 240, 240, 180, 130);
        QLinearGradient surface(rect.topLeft(), rect.bottomRight());
        surface.setColorAt(0, white(dark ? 0.05 : 0.24));
        surface.setColorAt(0.5, Qt::transparent);
        surface.setColorAt(1, black(dark ? 0.10 : 0.03));
        p.fillRect(rect, surface);
    }
    p.restore();
}

void HistoryBackdropView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), m_style, m_dark, m_cornerRadius, m_translucent);
}
