/*
 * Draws a round icon button and gives it a brief pressed look after a click. The overrides supply
 * colours for the normal, hovered, disabled and pressed states, and paintEvent() draws with
 * whatever paintedFill() returns. The pressed flag is set on release, read while painting and
 * cleared by a timer.
 */
#include "QuickAccessIconButton.h"

#include "Platform/Symbols/SymbolImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

QuickAccessIconButton::QuickAccessIconButton(const QString& icon, const QString& helpText, QWidget* parent)
    : QuickAccessCardButton(100, parent), m_icon(icon) {
    // The fixed square keeps a layout from stretching the button, so the ellipse stays a circle.
    setFixedSize(side, side);
    if (!helpText.isEmpty())
        setToolTip(helpText);
}

void QuickAccessIconButton::setIcon(const QString& icon) {
    m_icon = icon;
    update();
}

QColor QuickAccessIconButton::fill(bool hovering) const {
    return hovering ? QColor::fromRgbF(1, 1, 1, 0.35f) : QColor::fromRgbF(0, 0, 0, 0.6f);
}

QColor QuickAccessIconButton::disabledFill() const {
    return QColor::fromRgbF(0, 0, 0, 0.4f);
}

std::optional<QColor> QuickAccessIconButton::overridingFill() const {
    return m_pressed ? std::optional<QColor>(QColor::fromRgbF(1, 1, 1, 0.5f)) : std::nullopt;
}

void QuickAccessIconButton::hoverChanged(bool hovering) {
    // The cursor is set, not stacked: the hand over an enabled button, the arrow elsewhere.
    if (hovering && isEnabled())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void QuickAccessIconButton::mouseReleaseEvent(QMouseEvent* event) {
    if (isEnabled() && event->button() == Qt::LeftButton && hitButton(event->position().toPoint())) {
        m_pressed = true;
        update();
        QPointer<QuickAccessIconButton> self(this);
        // Timers are not restarted: with clicks at 0 and 60 ms the look ends at 100 ms, and the
        // second timer finds it already cleared.
        QTimer::singleShot(100, this, [self] {
            if (self) {
                self->m_pressed = false;
                self->update();
            }
        });
    }
    // Kept last: the look is already on when the base class handles the click, and nothing here
    // touches the button afterwards.
    QuickAccessCardButton::mouseReleaseEvent(event);
}

void QuickAccessIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Called before any drawing, so what it sets on the painter holds for disc and glyph alike.
    present(p, m_pressed ? 0.85 : 1.0);
    const QRectF bounds = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(paintedFill());
    p.drawEllipse(bounds);
    const double glyph = SymbolImage::sideForFontSize(10);
    const QRectF glyphRect(bounds.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph));
    SymbolImage::paint(p, glyphRect, m_icon, QColor::fromRgbF(1, 1, 1, isEnabled() ? 1.0f : 0.7f));
}
