/*
 * Shows an image in a frameless window that is kept on top and passes input through. Each call to
 * show stores the image, moves the window if the frame changed and schedules a repaint, which
 * stretches the image over the whole window.
 */
#include "ScrollingCapturePreviewWindow.h"

#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/WindowSystem/WindowSystem.h"

#include <QPainter>

ScrollingCapturePreviewWindow::ScrollingCapturePreviewWindow(std::function<ScreenSpace()> space)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      m_space(std::move(space)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAccessibleName(QStringLiteral("Scrolling capture preview"));
    WindowSystem::keepAboveEverything(this);
}

// Hides QWidget::show, hence the qualified call below. An unchanged frame skips the conversion to
// root coordinates and the geometry request.
void ScrollingCapturePreviewWindow::show(const QImage& image, const QRectF& frame) {
    m_image = image;
    if (frame != m_frame) {
        m_frame = frame;
        setGeometry(m_space().toRoot(frame).toRect());
    }
    update();
    if (!isVisible())
        QWidget::show();
}

void ScrollingCapturePreviewWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_image.isNull())
        p.drawImage(QRectF(rect()), m_image);
    QColor border(31, 35, 41);
    border.setAlphaF(0.12);
    p.setPen(QPen(border, 1));
    // The half-unit inset centres the one-unit pen inside the edge; on the bare rectangle half the
    // line would fall outside the window.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
