/*
 * Shows a delayed help bubble beside a host widget. hoverChanged() starts or cancels a one-shot
 * timer; when it fires, reveal() builds a bubble as a child of the host's window and places it
 * above or below the host. The bubble paints from its own copies of text and edge, so the
 * tooltip's setters affect only the next reveal. A QPointer tracks the bubble, because the window
 * may delete it first.
 */
#include "InlineAreaTooltip.h"

#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double triangleWidth = 10, triangleHeight = 5, padX = 8, padY = 5, radius = 6;

QFont bubbleFont() {
    return Typography::systemFont(12);
}
} // namespace

InlineAreaTooltip::InlineAreaTooltip(QWidget* host, QString text, InlineAreaEdge edge)
    : QObject(host), m_host(host), m_text(std::move(text)), m_edge(edge) {
    m_reveal.setSingleShot(true);
    m_reveal.setInterval(revealDelayMs);
    connect(&m_reveal, &QTimer::timeout, this, &InlineAreaTooltip::reveal);
}

InlineAreaTooltip::~InlineAreaTooltip() {
    // The window owns the bubble, so without this call it could outlive the tooltip.
    hide();
}

void InlineAreaTooltip::hoverChanged(bool hovering) {
    // Leaving within the delay cancels the reveal, so a quick pass over the button shows nothing.
    m_reveal.stop();
    if (hovering)
        m_reveal.start();
    else
        hide();
}

void InlineAreaTooltip::reveal() {
    hide();
    QWidget* top = m_host->window();
    auto* bubble = new InlineAreaTooltipBubble(m_text, m_edge, top);
    const QSize size = bubble->sizeHint();
    const QRect button(m_host->mapTo(top, QPoint(0, 0)), m_host->size());
    // QRect's right and bottom lie one short of the true edge, hence the + 1 here and in the y
    // below. A button at x 100 and 32 wide has its center at 115; adding 1 gives 116, the true
    // middle.
    const int x = button.center().x() + 1 - size.width() / 2;
    const int y = m_edge == InlineAreaEdge::top ? int(button.top() - gap - size.height())
                                                : int(button.bottom() + 1 + gap);
    bubble->setGeometry(x, y, size.width(), size.height());
    bubble->show();
    bubble->raise();
    m_bubble = bubble;
}

void InlineAreaTooltip::hide() {
    if (m_bubble)
        delete m_bubble.data();
}

InlineAreaTooltipBubble::InlineAreaTooltipBubble(QString text, InlineAreaEdge edge, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_edge(edge) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("InlineAreaTooltipBubble"));
}

QSize InlineAreaTooltipBubble::sizeHint() const {
    const QFontMetricsF fm(bubbleFont());
    // toSize() rounds to the nearest integer, so a width of 56.4 would become 56 and squeeze the
    // text; the extra point on the right makes it 57.
    return QSizeF(fm.horizontalAdvance(m_text) + 2 * padX, fm.height() + 2 * padY + triangleHeight)
        .toSize()
        .grownBy({0, 0, 1, 0});
}

void InlineAreaTooltipBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const bool below = m_edge == InlineAreaEdge::bottom; // the arrow sits on top, pointing up
    const QRectF body = below ? r.adjusted(0, triangleHeight, 0, 0) : r.adjusted(0, 0, 0, -triangleHeight);
    QPainterPath path;
    path.addRoundedRect(body, radius, radius);
    const double mid = r.center().x();
    QPolygonF triangle;
    if (below)
        triangle << QPointF(mid - triangleWidth / 2, triangleHeight) << QPointF(mid, 0)
                 << QPointF(mid + triangleWidth / 2, triangleHeight);
    else
        triangle << QPointF(mid - triangleWidth / 2, body.bottom()) << QPointF(mid, r.bottom())
                 << QPointF(mid + triangleWidth / 2, body.bottom());
    path.addPolygon(triangle);
    // Winding fill keeps any overlap of body and triangle solid, where the default odd-even rule
    // would leave a hole.
    path.setFillRule(Qt::WindingFill);
    p.fillPath(path, QuorScreenshotTheme::tooltipBackground);
    p.setPen(Qt::white);
    p.setFont(bubbleFont());
    p.drawText(body, Qt::AlignCenter, m_text);
}
