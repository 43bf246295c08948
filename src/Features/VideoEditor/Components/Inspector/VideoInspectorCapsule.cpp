/*
 * Draws a label by hand from one Look value, which holds its colours, font, insets and optional
 * symbol. sizeHint() and paintEvent() use the same insets and symbol measures, so a change to one
 * must be made in the other or the text gets cut.
 */
#include "VideoInspectorCapsule.h"

#include "Platform/Symbols/SymbolImage.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int symbolSide = 10;
constexpr int symbolSpacing = 6;
} // namespace

VideoInspectorCapsule::VideoInspectorCapsule(Look look, QWidget* parent) : QLabel(parent) {
    setLook(std::move(look));
}

void VideoInspectorCapsule::setLook(Look look) {
    m_look = std::move(look);
    setFont(m_look.font);
    updateGeometry();
    update();
}

// With a text 40 wide, insets of 10 and a symbol, the width is 40 + 20 + 10 + 6 = 76.
QSize VideoInspectorCapsule::sizeHint() const {
    const QFontMetrics fm(m_look.font);
    int w = fm.horizontalAdvance(text()) + 2 * m_look.horizontalInset;
    if (!m_look.symbol.isEmpty())
        w += symbolSide + symbolSpacing;
    return {w, fm.height() + 2 * m_look.verticalInset};
}

void VideoInspectorCapsule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-wide border inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = m_look.radius < 0 ? r.height() / 2 : m_look.radius;
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, m_look.fill);
    if (m_look.border.alpha() > 0) {
        p.setPen(QPen(m_look.border, 1));
        p.drawPath(path);
    }
    QRectF content = QRectF(rect()).adjusted(m_look.horizontalInset, 0, -m_look.horizontalInset, 0);
    if (!m_look.symbol.isEmpty()) {
        const QImage symbol =
            SymbolImage::image(m_look.symbol, symbolSide, m_look.symbolColor, devicePixelRatioF());
        p.drawImage(QRectF(content.left(), content.center().y() - symbolSide / 2.0, symbolSide, symbolSide),
                    symbol);
        content.setLeft(content.left() + symbolSide + symbolSpacing);
    }
    p.setFont(m_look.font);
    p.setPen(m_look.text);
    // The added 1 makes up for int() cutting off the fraction, so text that just fits is not
    // elided.
    p.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(m_look.font).elidedText(text(), Qt::ElideRight, int(content.width()) + 1));
}
