/*
 * Paints a rounded text button and derives its size from its title. The size is fixed once at
 * construction, and every paint lays the title over the colour paintedFill() returns.
 */
#include "QuickAccessTextButton.h"

#include <QPaintEvent>
#include <QPainter>

namespace {
// Shared by sizeHint() and paintEvent(), so the measured width fits the drawn title.
QFont titleFont() {
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}
} // namespace

QuickAccessTextButton::QuickAccessTextButton(const QString& label, QWidget* parent)
    : QuickAccessCardButton(150, parent) {
    // The label goes in first because sizeHint() measures text().
    setText(label);
    resize(sizeHint());
}

QColor QuickAccessTextButton::fill(bool hovering) const {
    return hovering ? QColor::fromRgbF(1, 1, 1, 0.35f) : QColor::fromRgbF(0, 0, 0, 0.6f);
}

QColor QuickAccessTextButton::disabledFill() const {
    return QColor::fromRgbF(0, 0, 0, 0.45f);
}

QSize QuickAccessTextButton::sizeHint() const {
    const QFontMetrics metrics(titleFont());
    // A title 50 wide and 15 high gives 74 by 27: 12 at each side, 6 above and below.
    return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 12};
}

void QuickAccessTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    present(p);
    const QRectF bounds = rect();
    // Height 27 gives 13.5, a half circle at each end; from 48 up the radius stays 24.
    const double radius = std::min(24.0, bounds.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(paintedFill());
    p.drawRoundedRect(bounds, radius, radius);
    p.setFont(titleFont());
    p.setPen(QColor::fromRgbF(1, 1, 1, isEnabled() ? 1.0f : 0.75f));
    p.drawText(bounds, Qt::AlignCenter, text());
}
