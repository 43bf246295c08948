#include "EditorPopover.h"

#include "Shared/Styles/DesignTokens.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

EditorPopover::EditorPopover(QWidget& anchor, Edge edge, QWidget* parent)
    : QWidget(parent ? parent : &anchor, Qt::Popup), m_anchor(&anchor), m_edge(edge) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(false);
}

void EditorPopover::present() {
    adjustSize();
    reposition();
    show();
    raise();
    activateWindow();
}

void EditorPopover::reposition() {
    if (!m_anchor)
        return;
    adjustSize();
    const QRect a(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    QPoint origin = m_edge == Edge::bottom
                        ? QPoint(a.center().x() - width() / 2, a.bottom() + 1 + 4)
                        : QPoint(std::max(a.right(), m_anchor->window()->geometry().right()) + 1 + 4,
                                 a.center().y() - height() / 2);
    if (QScreen* screen = m_anchor->screen()) {
        const QRect area = screen->availableGeometry();
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    }
    move(origin);
}

void EditorPopover::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (m_hiddenReported)
        return;
    m_hiddenReported = true;
    if (onHidden)
        onHidden();
}

void EditorPopover::mousePressEvent(QMouseEvent* e) {
    if (rect().contains(e->position().toPoint())) {
        QWidget::mousePressEvent(e);
        return;
    }
    const QPoint at = e->globalPosition().toPoint();
    // A press on the anchor only closes; the anchor must not open the popover again.
    if (m_anchor && QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size()).contains(at))
        setAttribute(Qt::WA_NoMouseReplay);
    // The popovers this one was opened from close with it unless the press landed on one of them.
    QList<QPointer<EditorPopover>> chain;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* popover = qobject_cast<EditorPopover*>(w->window());
        if (!popover || chain.contains(popover))
            continue;
        if (popover->isVisible() && popover->frameGeometry().contains(at))
            break;
        chain << popover;
    }
    close();
    for (const auto& popover : chain)
        if (popover)
            popover->close();
}

void EditorPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(QPen(PlatformColors::separator(palette()), 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
