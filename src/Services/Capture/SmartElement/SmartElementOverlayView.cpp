/*
 * Paints one display's dim layer with a hole at the highlighted element, and passes pointer moves,
 * presses and cancel keys to the delegate. The highlight is kept in global y-up points: painting
 * shifts it into the view, clips it and flips it to Qt's y-down axis, while mouse positions go the
 * opposite way. Both directions depend on windowFrame; without a frame no hole is painted.
 */
#include "SmartElementOverlayView.h"

#include "Services/Capture/SelectionCursors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

SmartElementOverlayView::SmartElementOverlayView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(SelectionCursors::applicationWindowCursor());
}

void SmartElementOverlayView::updateHighlight(std::optional<QRectF> rect) {
    m_currentHighlightRect = rect;
    update();
}

void SmartElementOverlayView::updateBounds(const QRectF& screenFrame) {
    setGeometry(QRect(0, 0, qRound(screenFrame.width()), qRound(screenFrame.height())));
    update();
}

std::optional<QRectF> SmartElementOverlayView::localHighlightRect() const {
    const std::optional<QRectF> frame = windowFrame ? windowFrame() : std::nullopt;
    if (!m_currentHighlightRect || !frame)
        return std::nullopt;
    // With y up, a QRectF's topLeft() is its lowest corner, so subtracting it makes the view's
    // bottom-left the origin. For a frame at (100, 50), a highlight (110.5, 60.2, 20, 10) becomes
    // (10.5, 10.2, 20, 10), which is then widened to (10, 10, 21, 11).
    const QRectF local =
        m_currentHighlightRect->translated(-frame->topLeft()).intersected(QRectF(0, 0, width(), height()));
    if (local.isEmpty())
        return std::nullopt;
    const double left = std::floor(local.left()), bottom = std::floor(local.top());
    return QRectF(left, bottom, std::ceil(local.right()) - left, std::ceil(local.bottom()) - bottom);
}

QPointF SmartElementOverlayView::screenPoint(QPointF qtPosition) const {
    const QPointF origin = windowFrame ? windowFrame().value_or(QRectF()).topLeft() : QPointF();
    // In a view 800 high, a press at y 100 lies 700 above the window's lower edge.
    return origin + QPointF(qtPosition.x(), height() - qtPosition.y());
}

void SmartElementOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Source mode overwrites the old pixels, alpha included; blending would let earlier frames
    // show through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRectF bounds = rect();
    const std::optional<QRectF> hole = localHighlightRect();
    QPainterPath dim;
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(bounds);
    // The window's own near-clear background shows through the hole; without a compositor the
    // display's still stands in for the live screen.
    if (backdrop)
        painter.drawImage(bounds, *backdrop);
    else
        painter.fillRect(bounds, QColor(0, 0, 0, 1));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!hole) {
        painter.fillRect(bounds, dimColor);
        return;
    }
    const QRectF flipped(hole->x(), height() - hole->y() - hole->height(), hole->width(), hole->height());
    // Under the odd-even rule the area inside both rectangles stays unfilled, which makes the
    // hole.
    dim.addRect(flipped);
    painter.fillPath(dim, dimColor);
    // Centred on the hole's edge: one point inside, one outside.
    painter.setPen(QPen(Qt::white, borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(flipped);
}

void SmartElementOverlayView::mouseMoveEvent(QMouseEvent* event) {
    if (delegate)
        delegate->smartElementOverlayViewMouseMovedAt(this, screenPoint(event->position()));
}

void SmartElementOverlayView::mousePressEvent(QMouseEvent* event) {
    if (delegate)
        delegate->smartElementOverlayViewMouseDownAt(this, screenPoint(event->position()));
}

void SmartElementOverlayView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Cancel)) {
        if (delegate)
            delegate->smartElementOverlayViewDidCancel(this);
        // A cancel key stops here even without a delegate.
        return;
    }
    QWidget::keyPressEvent(event);
}

void SmartElementOverlayView::enterEvent(QEnterEvent*) {
    setCursor(SelectionCursors::applicationWindowCursor());
}

void SmartElementOverlayView::leaveEvent(QEvent*) {
    setCursor(Qt::ArrowCursor);
}
