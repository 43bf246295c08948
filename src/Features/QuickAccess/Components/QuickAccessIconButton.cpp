#include "QuickAccessIconButton.h"

#include "Platform/Symbols/SymbolImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

QuickAccessIconButton::QuickAccessIconButton(const QString& icon, const QString& helpText, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side, side);
    if (!helpText.isEmpty())
        setToolTip(helpText);
}

void QuickAccessIconButton::setIcon(const QString& icon) {
    m_icon = icon;
    update();
}

QColor QuickAccessIconButton::buttonBackgroundColor() const {
    if (!isEnabled())
        return QColor::fromRgbF(0, 0, 0, 0.4f);
    if (m_pressed)
        return QColor::fromRgbF(1, 1, 1, 0.5f);
    return m_hovering ? QColor::fromRgbF(1, 1, 1, 0.35f) : QColor::fromRgbF(0, 0, 0, 0.6f);
}

void QuickAccessIconButton::enterEvent(QEnterEvent* event) {
    m_hovering = isEnabled();
    if (isEnabled())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    update();
    QAbstractButton::enterEvent(event);
}

void QuickAccessIconButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    unsetCursor();
    update();
    QAbstractButton::leaveEvent(event);
}

void QuickAccessIconButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_hovering = false;
        unsetCursor();
    }
    QAbstractButton::changeEvent(event);
}

void QuickAccessIconButton::mouseReleaseEvent(QMouseEvent* event) {
    if (isEnabled() && event->button() == Qt::LeftButton && hitButton(event->position().toPoint())) {
        m_pressed = true;
        update();
        QPointer<QuickAccessIconButton> self(this);
        QTimer::singleShot(100, this, [self] {
            if (self) {
                self->m_pressed = false;
                self->update();
            }
        });
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void QuickAccessIconButton::setPresentation(double opacity, double scale) {
    if (opacity == m_presentationOpacity && scale == m_presentationScale)
        return;
    m_presentationOpacity = opacity;
    m_presentationScale = scale;
    update();
}

void QuickAccessIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    p.translate(bounds.center());
    p.setOpacity(m_presentationOpacity);
    const double scale = (m_pressed ? 0.85 : 1.0) * m_presentationScale;
    p.scale(scale, scale);
    p.translate(-bounds.center());
    p.setPen(Qt::NoPen);
    p.setBrush(buttonBackgroundColor());
    p.drawEllipse(bounds);
    const double glyph = SymbolImage::sideForFontSize(10);
    const QRectF glyphRect(bounds.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph));
    SymbolImage::paint(p, glyphRect, m_icon, QColor::fromRgbF(1, 1, 1, isEnabled() ? 1.0f : 0.7f));
}
