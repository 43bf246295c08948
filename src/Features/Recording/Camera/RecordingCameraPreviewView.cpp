/*
 * Draws the camera picture, its rounded black backing and its border, pulling frames instead of
 * being handed them. The sink's signal only schedules a repaint; `paintEvent` then takes the
 * newest picture through `takeFrame`, which keeps it in `m_frame`. Availability gates both steps
 * and shows or hides the label. The sink is not owned, so whoever attaches it must detach it
 * before destroying it.
 */
#include "RecordingCameraPreviewView.h"

#include "Platform/Camera/CameraSystem.h"
#include "Shared/Localization/Texts/Camera.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

RecordingCameraPreviewView::RecordingCameraPreviewView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_label = new QLabel(L10n::Camera::disconnected(), this);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont font = m_label->font();
    font.setPixelSize(13); // points are logical pixels here
    font.setWeight(QFont::Medium);
    m_label->setFont(font);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(palette);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->hide();
}

void RecordingCameraPreviewView::attach(CameraFrameSink* sink) {
    // Drops the connection to the previous sink, so that attaching again cannot leave two sinks,
    // or one sink twice, causing repaints.
    if (m_sink)
        disconnect(m_sink, nullptr, this, nullptr);
    m_sink = sink;
    if (!sink)
        return;
    // In device pixels, so that pictures stay sharp on a scaled screen; `resizeEvent` repeats it.
    sink->setTargetSize(size() * devicePixelRatioF());
    // Only this view repaints; the picture is taken when it paints, so the stream converts no more
    // frames than are shown.
    connect(sink, &CameraFrameSink::frameReady, this, [this] {
        if (m_available)
            update();
    });
}

void RecordingCameraPreviewView::takeFrame() {
    if (!m_sink)
        return;
    QImage frame = m_sink->take();
    // Without a new picture the last one stays and is painted again, and the count does not move.
    if (frame.isNull())
        return;
    m_frame = std::move(frame);
    ++m_framesShown;
}

void RecordingCameraPreviewView::setCameraAvailable(bool available) {
    if (m_available == available)
        return;
    m_available = available;
    m_label->setVisible(!available);
    update();
}

void RecordingCameraPreviewView::resizeEvent(QResizeEvent*) {
    layoutLabel();
    if (m_sink)
        m_sink->setTargetSize(size() * devicePixelRatioF());
}

void RecordingCameraPreviewView::layoutLabel() {
    // At least 12 points from the sides, centred both ways.
    m_label->setGeometry(rect().adjusted(12, 0, -12, 0));
}

void RecordingCameraPreviewView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Clears the corners by replacing pixels, then returns to blending so that the antialiased
    // edges mix properly.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    p.fillPath(shape, Qt::black);
    if (m_available)
        takeFrame();
    if (m_available && !m_frame.isNull()) {
        // Aspect fill: the picture covers the bubble, its overflow cut off by the rounded shape.
        p.save();
        p.setClipPath(shape);
        // A 640 by 480 picture in a 280 by 158 bubble scales to 280 by 210, and centring cuts 26
        // from the top and the bottom.
        const QSizeF scaled = QSizeF(m_frame.size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
        QRectF target(QPointF(), scaled);
        target.moveCenter(bounds.center());
        p.drawImage(target, m_frame);
        p.restore();
    }
    // A pen is centred on its path, so the path moves in by half the border, 1, and its radius
    // drops from 18 to 17; otherwise the outer half would be clipped.
    const double inset = borderWidth / 2;
    QPen pen(QColor(255, 255, 255, int(0.85 * 255)), borderWidth);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), cornerRadius - inset,
                      cornerRadius - inset);
}
