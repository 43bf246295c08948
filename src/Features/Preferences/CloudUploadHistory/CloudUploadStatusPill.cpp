/*
 * Draws a checkable filter button whose colours follow one animated amount. select() sets the
 * checked state and gives the amount a new target; each change of the amount asks for a repaint,
 * and paintEvent blends the two halves of the look by its value.
 */
#include "CloudUploadStatusPill.h"

#include "Features/History/HistoryPalette.h"
#include "Shared/Models/AnimatedAmount.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

CloudUploadStatusPill::CloudUploadStatusPill(const QString& title, int minimumWidth, QWidget* parent)
    : QPushButton(title, parent),
      m_selection(new AnimatedAmount(AnimatedAmount::spring(springResponse, springDamping), 0, this)),
      m_minimumWidth(minimumWidth) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(HistoryPalette::font(11, QFont::DemiBold));
    connect(m_selection, &AnimatedAmount::changed, this, qOverload<>(&QWidget::update));
}

void CloudUploadStatusPill::setLook(const Look& look) {
    m_look = look;
    update();
}

void CloudUploadStatusPill::select(bool selected, bool animated) {
    setChecked(selected);
    m_selection->setTarget(selected ? 1 : 0, animated);
}

QSize CloudUploadStatusPill::sizeHint() const {
    const int title = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
    // 12 of room on both sides of the title, but never under the minimum: a title 41 wide asks for
    // 65.
    return QSize(std::max(m_minimumWidth, title + 2 * 12), 30);
}

void CloudUploadStatusPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The spring may pass 1 a little; the colours stop there.
    const double t = std::clamp(m_selection->value(), 0.0, 1.0);
    // Half a pixel inwards, so that the border line, 1 wide, lies wholly inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    const auto faded = [](QColor c, double amount) {
        // Scales the colour's own alpha instead of replacing it, so a translucent look stays
        // translucent.
        c.setAlphaF(c.alphaF() * float(amount));
        return c;
    };
    // The plain fill goes out as the gradient comes in: at t = 0.25 they are drawn at 75% and 25%
    // of their own alpha.
    p.fillPath(capsule, faded(m_look.fill, 1 - t));
    if (t > 0) {
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, faded(m_look.accentTop, t));
        gradient.setColorAt(1, faded(m_look.accentBottom, t));
        p.fillPath(capsule, gradient);
    }
    p.setPen(QPen(HistoryPalette::mix(m_look.border, m_look.selectedBorder, t), 1));
    p.drawPath(capsule);
    p.setPen(HistoryPalette::mix(m_look.text, m_look.selectedText, t));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}
