#include "CaptureOutputTextFrame.h"

#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

CaptureOutputTextFrame::CaptureOutputTextFrame(QWidget* textView, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), m_textView(textView), m_scheme(scheme) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(textView);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CaptureOutputTextFrame::paintBorder(QPainter& p, const QRectF& rect, ColorScheme scheme) {
    p.setRenderHint(QPainter::Antialiasing);
    const double r = QuorScreenshotTheme::buttonCornerRadius;
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    p.setPen(QPen(QuorScreenshotTheme::divider(scheme), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void CaptureOutputTextFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBorder(p, QRectF(rect()), m_scheme);
}
