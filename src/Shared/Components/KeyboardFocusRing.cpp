/*
 * Keeps an overlay ring around whichever control of one window has the keyboard focus. Each
 * application-wide focus change picks a new target and moves the event filters to it and its
 * parents. Their move, resize, show and hide events then lead to place(), which works out the
 * clipped geometry for paintEvent.
 */
#include "KeyboardFocusRing.h"

#include "Shared/Styles/DesignTokens.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int ringWidth = 2;
constexpr int outset = 3;

} // namespace

KeyboardFocusRing::KeyboardFocusRing(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("keyboardFocusRing"));
    // Together these let clicks reach the control beneath, leave it showing through, and keep the
    // ring from taking the focus it follows.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
}

void KeyboardFocusRing::follow(QWidget* focused) {
    watchChain(false);
    // Focus in another window, or no focus at all, leaves no target, and place() then hides the
    // ring.
    m_target = focused && focused != this && focused->window() == window() ? focused : nullptr;
    watchChain(true);
    place();
}

// Stopping must come before m_target changes hands, and empties the list; the guarded pointers
// skip widgets deleted meanwhile.
void KeyboardFocusRing::watchChain(bool watch) {
    if (!watch) {
        for (const QPointer<QWidget>& w : std::as_const(m_watched))
            if (w)
                w->removeEventFilter(this);
        m_watched.clear();
        return;
    }
    // The control moves with every parent that scrolls or lays it out.
    for (QWidget* w = m_target; w && w != window(); w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched << w;
    }
}

bool KeyboardFocusRing::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        place();
        break;
    default:
        break;
    }
    // The events are only observed, so the widgets still receive them.
    return false;
}

void KeyboardFocusRing::place() {
    if (!m_target || !m_target->isVisible() || !window()->isActiveWindow()) {
        hide();
        return;
    }
    const QRect shown = m_target->visibleRegion().boundingRect();
    if (shown.isEmpty()) {
        hide();
        return;
    }
    const QRect around = QRect(m_target->mapTo(window(), QPoint(0, 0)), m_target->size())
                             .adjusted(-outset, -outset, outset, outset);
    const QRect visible = QRect(m_target->mapTo(window(), shown.topLeft()), shown.size())
                              .adjusted(-outset, -outset, outset, outset);
    // Example: a 100 by 30 control at (10, 10) shows only from y = 23 down. The geometry becomes
    // (7, 20) with size 106 by 23, and m_ring starts at (0, -13) with size 106 by 36, so the top
    // edge is cut off.
    setGeometry(around.intersected(visible).intersected(window()->rect()));
    // The ring is drawn where the whole control would be; what does not show is cut off.
    m_ring = QRect(around.topLeft() - geometry().topLeft(), around.size());
    raise();
    show();
    update();
}

void KeyboardFocusRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen straddles its path, so an inset of half its width keeps the stroke inside m_ring.
    // With an outset of 3 and a width of 2, a gap of 1 remains around the control.
    const QRectF ring =
        QRectF(m_ring).adjusted(ringWidth / 2.0, ringWidth / 2.0, -ringWidth / 2.0, -ringWidth / 2.0);
    p.setPen(QPen(PlatformColors::accent(palette()), ringWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(ring, 6, 6);
}
