/*
 * Wraps a text view in a thin rounded border, and offers the same border and a matching dark
 * palette as static helpers for other controls.
 */
#include "CaptureOutputTextFrame.h"

#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QAbstractScrollArea>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

CaptureOutputTextFrame::CaptureOutputTextFrame(QWidget* textView, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), m_textView(textView), m_scheme(scheme) {
    auto* layout = new QVBoxLayout(this);
    // Children paint over their parent, so this 1 point ring has to stay free or the text view
    // would cover the border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(textView);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CaptureOutputTextFrame::paintBorder(QPainter& p, const QRectF& rect, ColorScheme scheme) {
    p.setRenderHint(QPainter::Antialiasing);
    const double r = QuorScreenshotTheme::buttonCornerRadius;
    QPainterPath path;
    // Inset by half the pen width, so the line covers 0 to 1 inside the rectangle.
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    p.setPen(QPen(QuorScreenshotTheme::divider(scheme), 1));
    // The painter comes from the caller and may carry a brush, which would fill the shape.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

QPalette CaptureOutputTextFrame::controlPalette(const QPalette& from, ColorScheme scheme) {
    if (scheme != ColorScheme::dark)
        return from;
    QPalette palette = from;
    const QColor background = QuorScreenshotTheme::panelBackground(scheme);
    const QColor text = QuorScreenshotTheme::icon(scheme);
    // 40 percent brighter than the card, to set buttons off from it.
    palette.setColor(QPalette::Button, background.lighter(140));
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Highlight, QuorScreenshotTheme::brandBlue);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

void CaptureOutputTextFrame::matchScrollBars(QAbstractScrollArea* area, ColorScheme scheme) {
    // Starts from the bar's own palette, so roles that are not overridden keep their values.
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
        bar->setPalette(controlPalette(bar->palette(), scheme));
}

void CaptureOutputTextFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBorder(p, QRectF(rect()), m_scheme);
}
