/*
 * Attaches an effect to a widget and follows its hover state through an event filter, calling
 * hoverChanged only when the state flips. For drawing, a subclass fetches the widget's picture
 * with sourceLayer and can pass it to drawSourceClipped.
 */
#include "Shared/Styles/WidgetStyleEffect.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

WidgetStyleEffect::WidgetStyleEffect(QWidget* target) : QGraphicsEffect(target), m_target(target) {
    target->installEventFilter(this);
    // Qt deletes an effect previously set on the widget, so pointers to the old one become invalid
    // here.
    target->setGraphicsEffect(this);
}

bool WidgetStyleEffect::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        bool hovering = m_isHovering;
        switch (event->type()) {
        case QEvent::Enter:
            hovering = true;
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            hovering = false;
            break;
        default:
            break;
        }
        if (hovering != m_isHovering) {
            m_isHovering = hovering;
            hoverChanged();
        }
    }
    // The event is only observed; the base class's result is returned so that the widget still
    // handles it.
    return QGraphicsEffect::eventFilter(watched, event);
}

WidgetStyleEffect::SourceLayer WidgetStyleEffect::sourceLayer() {
    SourceLayer layer;
    layer.pixmap = sourcePixmap(Qt::LogicalCoordinates, &layer.offset, QGraphicsEffect::NoPad);
    return layer;
}

void WidgetStyleEffect::drawSourceClipped(QPainter* painter, const SourceLayer& layer,
                                          const QPainterPath& clip) {
    if (layer.pixmap.isNull())
        return;
    // A clip path is not antialiased; masking a copy of the layer is.
    const qreal dpr = layer.pixmap.devicePixelRatio();
    QImage mask(layer.pixmap.size(), QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(dpr);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        // The clip is in widget coordinates while the mask starts at the layer's offset. With an
        // offset of (-2, -2), the widget's corner (0, 0) lands at (2, 2) in the mask.
        p.fillPath(clip.translated(-QPointF(layer.offset)), Qt::black);
    }
    QImage masked(layer.pixmap.size(), QImage::Format_ARGB32_Premultiplied);
    masked.setDevicePixelRatio(dpr);
    masked.fill(Qt::transparent);
    {
        QPainter p(&masked);
        p.drawPixmap(0, 0, layer.pixmap);
        // The whole mask is drawn, so that everything outside the clip is cleared too.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    painter->drawImage(layer.offset, masked);
}

QRectF WidgetStyleEffect::centredSquare(const QRectF& rect) {
    // A 40 x 30 rectangle at the origin gives a side of 30, placed at x 5, y 0.
    const double side = std::min(rect.width(), rect.height());
    return QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
}
