#include "SidebarPillButton.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

SidebarPillButton::SidebarPillButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SidebarPillButton::setLook(Look look) {
    m_look = std::move(look);
    updateGeometry();
    update();
}

QSize SidebarPillButton::sizeHint() const {
    const QFontMetrics fm(m_look.font);
    int w = 2 * m_look.horizontalPadding + fm.horizontalAdvance(text());
    if (!m_look.leadingSymbol.isEmpty())
        w += m_look.symbolSide + m_look.symbolSpacing;
    if (m_look.trailingChevron)
        w += 10 + 4;
    const int h = std::max(m_look.minimumHeight, fm.height() + 2 * m_look.verticalPadding);
    return {std::max(w, m_look.minimumWidth), h};
}

QSize SidebarPillButton::minimumSizeHint() const {
    return {std::max(m_look.minimumWidth, 2 * m_look.horizontalPadding), sizeHint().height()};
}

void SidebarPillButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = m_look.borderWidth / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(r, m_look.cornerRadius, m_look.cornerRadius);
    p.fillPath(path, m_look.fill);
    if (m_look.border.alpha() > 0) {
        p.setPen(QPen(m_look.border, m_look.borderWidth));
        p.drawPath(path);
    }
    QRectF content = QRectF(rect()).adjusted(m_look.horizontalPadding, 0, -m_look.horizontalPadding, 0);
    const double dpr = devicePixelRatioF();
    if (!m_look.leadingSymbol.isEmpty()) {
        const double side = m_look.symbolSide;
        const QImage symbol = SymbolImage::image(m_look.leadingSymbol, side, m_look.text, dpr);
        p.drawImage(QRectF(content.left(), content.center().y() - side / 2.0, side, side), symbol);
        content.setLeft(content.left() + side + m_look.symbolSpacing);
    }
    if (m_look.trailingChevron) {
        const double side = 10;
        QImage chevron = SymbolImage::image(u"chevron.down", side, SidebarColors::labelSecondary(), dpr);
        if (m_look.chevronTurned)
            chevron = chevron.mirrored(false, true);
        p.drawImage(QRectF(content.right() - side, content.center().y() - side / 2, side, side), chevron);
        content.setRight(content.right() - side - 4);
    }
    p.setFont(m_look.font);
    p.setPen(m_look.text);
    // Qt elides a text given exactly its advance: a pixel of slack keeps a text that fits whole.
    const QString shown =
        QFontMetrics(m_look.font).elidedText(text(), Qt::ElideRight, int(std::ceil(content.width())) + 1);
    p.drawText(content,
               (m_look.centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine,
               shown);
}
