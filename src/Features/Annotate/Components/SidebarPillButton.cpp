/*
 * Draws a rounded button whose colours, font, border, symbol and chevron all come from one look
 * value. Setting the look asks for a new layout and a repaint, after which the size hint measures
 * the text and the paint handler draws the parts from the outside in. Both use the same paddings,
 * symbol side and gaps, so these must change together or the text is cut short.
 */
#include "SidebarPillButton.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 7;
constexpr int symbolSide = 11;
} // namespace

SidebarPillButton::SidebarPillButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SidebarPillButton::setLook(Look look) {
    m_look = std::move(look);
    updateGeometry();
    update();
}

// A symbol adds 11 + 4 and a chevron 10 + 4 to the padding of 16, so with both the width is 45
// plus the text's advance, unless the look's minimum is larger.
QSize SidebarPillButton::sizeHint() const {
    const QFontMetrics fm(m_look.font);
    int w = 2 * horizontalPadding + fm.horizontalAdvance(text());
    if (!m_look.leadingSymbol.isEmpty())
        w += symbolSide + 4;
    if (m_look.trailingChevron)
        w += 10 + 4;
    const int h = std::max(m_look.minimumHeight, fm.height() + 2 * verticalPadding);
    return {std::max(w, m_look.minimumWidth), h};
}

// Leaves the text out of the width, so a layout may squeeze the button; the paint handler then
// elides the text.
QSize SidebarPillButton::minimumSizeHint() const {
    return {std::max(m_look.minimumWidth, 2 * horizontalPadding), sizeHint().height()};
}

void SidebarPillButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so moving the path in by half the border keeps the whole
    // stroke inside the widget.
    const double inset = m_look.borderWidth / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(r, Size::radiusSm, Size::radiusSm);
    p.fillPath(path, m_look.fill);
    if (m_look.border.alpha() > 0) {
        p.setPen(QPen(m_look.border, m_look.borderWidth));
        p.drawPath(path);
    }
    QRectF content = QRectF(rect()).adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    const double dpr = devicePixelRatioF();
    if (!m_look.leadingSymbol.isEmpty()) {
        const QImage symbol = SymbolImage::image(m_look.leadingSymbol, symbolSide, m_look.text, dpr);
        p.drawImage(QRectF(content.left(), content.center().y() - symbolSide / 2.0, symbolSide, symbolSide),
                    symbol);
        // Each part drawn takes its space from content, and the text gets what remains.
        content.setLeft(content.left() + symbolSide + 4);
    }
    if (m_look.trailingChevron) {
        const double side = 10;
        QImage chevron = SymbolImage::image(u"chevron.down", side, SidebarColors::labelSecondary(), dpr);
        // Flipped top to bottom, so the chevron points up.
        if (m_look.chevronTurned)
            chevron = chevron.mirrored(false, true);
        p.drawImage(QRectF(content.right() - side, content.center().y() - side / 2, side, side), chevron);
        content.setRight(content.right() - side - 4);
    }
    p.setFont(m_look.font);
    p.setPen(m_look.text);
    const QString shown = QFontMetrics(m_look.font).elidedText(text(), Qt::ElideRight, int(content.width()));
    p.drawText(content,
               (m_look.centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine,
               shown);
}
