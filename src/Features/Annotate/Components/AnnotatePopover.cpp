/*
 * Shows a small bordered popup window beside an anchor widget and reports once when it goes away.
 * present() sizes, places and then shows it; a press outside its rectangle closes it. Closing
 * hides the widget, which fires onHidden, and the widget then deletes itself, so a caller must not
 * keep a plain pointer past that call.
 */
#include "AnnotatePopover.h"

#include "Shared/Styles/DesignTokens.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

AnnotatePopover::AnnotatePopover(QWidget& anchor, Edge edge, QWidget* parent)
    : QWidget(parent ? parent : &anchor, Qt::Popup), m_anchor(&anchor), m_edge(edge) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(false);
}

void AnnotatePopover::present() {
    adjustSize();
    reposition();
    show();
    raise();
    activateWindow();
}

void AnnotatePopover::reposition() {
    if (!m_anchor)
        return;
    adjustSize();
    // QRect::bottom() and right() name the last pixel inside, hence the + 1 before the gap of 4.
    // An anchor with top 100 and height 20 has bottom() 119, so the popup starts at y 124.
    const QRect a(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    QPoint origin = m_edge == Edge::bottom ? QPoint(a.center().x() - width() / 2, a.bottom() + 1 + 4)
                                           : QPoint(a.right() + 1 + 4, a.center().y() - height() / 2);
    if (QScreen* screen = m_anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner std::max keeps the upper bound from dropping below the lower one, which
        // std::clamp requires; a popup wider than the screen then starts at the left edge.
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    }
    move(origin);
}

void AnnotatePopover::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (m_hiddenReported)
        return;
    // Set before the callback runs, so a second hide event, even one caused by onHidden itself,
    // reports nothing.
    m_hiddenReported = true;
    if (onHidden)
        onHidden();
}

void AnnotatePopover::mousePressEvent(QMouseEvent* e) {
    if (!rect().contains(e->position().toPoint())) {
        // A press on the anchor only closes; the anchor must not open the popover again.
        if (m_anchor && QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size())
                            .contains(e->globalPosition().toPoint()))
            setAttribute(Qt::WA_NoMouseReplay);
        close();
        return;
    }
    QWidget::mousePressEvent(e);
}

void AnnotatePopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(QPen(PlatformColors::separator(palette()), 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
