#include "QuickAccessTextButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
QFont titleFont() {
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}
} // namespace

QuickAccessTextButton::QuickAccessTextButton(const QString& label, QWidget* parent)
    : QAbstractButton(parent) {
    setText(label);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    resize(sizeHint());
}

QColor QuickAccessTextButton::buttonBackgroundColor() const {
    if (!isEnabled())
        return QColor::fromRgbF(0, 0, 0, 0.45f);
    return m_hovering ? QColor::fromRgbF(1, 1, 1, 0.35f) : QColor::fromRgbF(0, 0, 0, 0.6f);
}

QSize QuickAccessTextButton::sizeHint() const {
    const QFontMetrics metrics(titleFont());
    return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 12};
}

void QuickAccessTextButton::enterEvent(QEnterEvent* event) {
    m_hovering = isEnabled();
    update();
    QAbstractButton::enterEvent(event);
}

void QuickAccessTextButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void QuickAccessTextButton::changeEvent(QEvent* event) {
    // A highlight that began while enabled does not outlive the switch to disabled.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_hovering = false;
    QAbstractButton::changeEvent(event);
}

void QuickAccessTextButton::setPresentation(double opacity, double scale) {
    if (opacity == m_presentationOpacity && scale == m_presentationScale)
        return;
    m_presentationOpacity = opacity;
    m_presentationScale = scale;
    update();
}

void QuickAccessTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    p.setOpacity(m_presentationOpacity);
    p.translate(bounds.center());
    p.scale(m_presentationScale, m_presentationScale);
    p.translate(-bounds.center());
    const double radius = std::min(24.0, bounds.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(buttonBackgroundColor());
    p.drawRoundedRect(bounds, radius, radius);
    p.setFont(titleFont());
    p.setPen(QColor::fromRgbF(1, 1, 1, isEnabled() ? 1.0f : 0.75f));
    p.drawText(bounds, Qt::AlignCenter, text());
}
