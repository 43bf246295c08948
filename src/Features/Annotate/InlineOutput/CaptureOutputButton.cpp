/*
 * Draws a text button in two looks: a primary one with a brand-coloured fill, and a secondary one
 * with an outline and a fill only while hovered. The enter and leave handlers record the hover
 * state and request a repaint, and paintEvent() then takes its colours from fillColor() and
 * textColor().
 */
#include "CaptureOutputButton.h"

#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
constexpr double kHeight = 28;
constexpr double kHorizontalPadding = 12;

QFont buttonFont() {
    return Typography::systemFont(13, QFont::Medium);
}
} // namespace

CaptureOutputButton::CaptureOutputButton(const QString& title, bool isPrimary, ColorScheme scheme,
                                         QWidget* parent)
    : QAbstractButton(parent), m_primary(isPrimary), m_scheme(scheme) {
    setText(title);
    // sizeHint() and paintEvent() both read font(), so the title is measured and drawn with the
    // same one.
    setFont(buttonFont());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CaptureOutputButton::sizeHint() const {
    const double textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    // Rounds up so the title keeps its full padding: 40.2 of text gives 64.2, hence 65.
    return QSize(int(std::ceil(textWidth + 2 * kHorizontalPadding)), int(kHeight));
}

QColor CaptureOutputButton::fillColor() const {
    if (m_primary) {
        // This is a copy, so lowering its alpha leaves the shared theme colour alone.
        QColor c = QuorScreenshotTheme::brandBlue;
        c.setAlphaF(m_hovered ? 0.88f : 1.0f);
        return c;
    }
    return m_hovered ? QuorScreenshotTheme::hoverBackground(m_scheme) : QColor(Qt::transparent);
}

QColor CaptureOutputButton::textColor() const {
    return m_primary ? QColor(Qt::white) : QuorScreenshotTheme::icon(m_scheme);
}

void CaptureOutputButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    // The outline is 1 wide and centred on the path, so the half-point inset keeps it inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, QuorScreenshotTheme::buttonCornerRadius, QuorScreenshotTheme::buttonCornerRadius);
    p.fillPath(path, fillColor());
    if (!m_primary) {
        p.setPen(QPen(QuorScreenshotTheme::divider(m_scheme), 1));
        p.drawPath(path);
    }
    // Replaces the outline pen, which would otherwise colour the title of a secondary button.
    p.setPen(textColor());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void CaptureOutputButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CaptureOutputButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
