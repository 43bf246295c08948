/*
 * Paints the magnifier, a crosshair and, when there is no zoom, a bubble with the pointer's
 * position. setBackdrop supplies the image and bounds that showAt works with, so it has to come
 * first; showAt stores the point and bubble place, and paintEvent draws from them. The stored
 * point also serves as the visibility flag: without it nothing is painted. Points are kept y up
 * and flipped only while painting.
 */
#include "InlineAreaMagnifierHostView.h"

#include "Services/Capture/CoordinateBubbleStyle.h"
#include "Services/Capture/SelectionCursors.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

namespace {

// Width is that of the widest line. Height uses a digit's box per line plus 2 points, which suits
// the digits shown here rather than text in general.
QSizeF multiLineTextSize(const QString& text, const QFont& font) {
    const QFontMetricsF fm(font);
    const QStringList lines = text.split(QLatin1Char('\n'));
    double w = 0;
    for (const auto& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    return {w, fm.boundingRect(QStringLiteral("0")).height() * lines.size() + 2};
}

// The pointer in whole points from the display's top-left corner.
QString positionText(QPointF p, double displayHeight) {
    // The cast drops fractions: on a display 1080 high, (100.7, 980.2) becomes 100 and 99.
    return QStringLiteral("%1\n%2").arg(qint64(p.x())).arg(qint64(displayHeight - p.y()));
}

} // namespace

InlineAreaMagnifierHostView::InlineAreaMagnifierHostView(QWidget* parent) : QWidget(parent) {
    // The view lies over the capture, so the pointer's events have to reach the widgets beneath
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("InlineAreaMagnifierHostView"));
    m_magnifier.onNeedsDisplay = [this] { QWidget::update(); };
}

// Does not repaint; the magnifier receives a new image at the next showAt.
void InlineAreaMagnifierHostView::setBackdrop(const QImage& image, const QRectF& displayBounds) {
    m_backdrop = image;
    m_displayBounds = displayBounds;
}

// Empty while hidden and also while zoomed in, as showAt then leaves no bubble rectangle.
std::optional<QString> InlineAreaMagnifierHostView::bubbleText() const {
    if (!m_lastPoint || !m_bubbleRect)
        return std::nullopt;
    return positionText(*m_lastPoint, m_displayBounds.height());
}

void InlineAreaMagnifierHostView::showAt(QPointF p) {
    m_lastPoint = p;
    m_magnifier.update(p, m_displayBounds, m_backdrop.isNull() ? nullptr : &m_backdrop, devicePixelRatioF());
    // Cleared first, so a bubble from an earlier call does not stay once the zoom exceeds 1.
    m_bubbleRect.reset();
    if (m_magnifier.zoom <= 1) {
        const QString text = positionText(p, m_displayBounds.height());
        const QSizeF size = multiLineTextSize(text, CoordinateBubbleStyle::font());
        // Prefers 16 points right of the pointer and flips to the left at the edge. With the edge
        // at 1920, a 40-wide text at pointer x 1870 would need 1930, so it goes to 1814.
        double x = p.x() + 12 + 4;
        if (m_displayBounds.right() < x + size.width() + 4)
            x = p.x() - size.width() - 4 - 12;
        // With y up, subtracting puts the text under the pointer, and top() is the display's lower
        // edge. Too close to that edge, the text moves 14 points above the pointer.
        double y = p.y() - size.height() - 2 - 6;
        if (m_displayBounds.top() > y - 2)
            y = p.y() + 12 + 2;
        m_bubbleRect = QRectF(QPointF(x, y), size);
    }
    QWidget::update();
}

void InlineAreaMagnifierHostView::hideMagnifier() {
    // Repeated calls while hidden cost no repaint.
    if (!m_lastPoint)
        return;
    m_lastPoint.reset();
    m_bubbleRect.reset();
    m_magnifier.removeLayers();
    QWidget::update();
}

void InlineAreaMagnifierHostView::paintEvent(QPaintEvent*) {
    if (!m_lastPoint)
        return;
    QPainter p(this);
    const double h = height();
    m_magnifier.paint(p, h);
    // Host points are y up; the painter is y down.
    const QPointF pointer(m_lastPoint->x(), h - m_lastPoint->y());
    // Built on the first visible paint and then shared by later ones.
    static const QImage crosshair = SelectionCursors::crosshairImage(false);
    p.drawImage(QRectF(pointer - QPointF(16, 16), QSizeF(32, 32)), crosshair);
    if (const auto text = bubbleText()) {
        // Safe to dereference, because bubbleText returns a value only when the rectangle is set.
        const QRectF r = *m_bubbleRect;
        // In y-up terms bottom() is the upper edge. With h 1080, a text at y 900 and 30 high has
        // bottom 930, so it is painted from 150 down.
        const QRectF textRect(r.left(), h - r.bottom(), r.width(), r.height());
        const QRectF background =
            textRect.adjusted(-CoordinateBubbleStyle::horizontalInset, -CoordinateBubbleStyle::verticalInset,
                              CoordinateBubbleStyle::horizontalInset, CoordinateBubbleStyle::verticalInset);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(CoordinateBubbleStyle::backgroundColor());
        p.drawRoundedRect(background, CoordinateBubbleStyle::cornerRadius,
                          CoordinateBubbleStyle::cornerRadius);
        p.setFont(CoordinateBubbleStyle::font());
        p.setPen(CoordinateBubbleStyle::shadowColor());
        // The shadow is drawn half a point off and before the text, so the text covers it.
        p.drawText(textRect.translated(0.5, 0.5), Qt::AlignLeft | Qt::AlignTop, *text);
        p.setPen(CoordinateBubbleStyle::textColor());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, *text);
    }
}
