#pragma once

#include <QGraphicsEffect>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

class QWidget;

// Base of the looks that wrap a widget's own drawing (tiles, swatches, panels): a graphics effect
// set on the widget, which also tracks whether the pointer is over that widget. The hover flag
// belongs to the widget the look is applied to and starts false.
class WidgetStyleEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    bool isHovering() const { return m_isHovering; }
    QWidget* target() const { return m_target; }

protected:
    // Sets itself as `target`'s graphics effect (the widget owns it) and watches its events.
    explicit WidgetStyleEffect(QWidget* target);

    virtual void hoverChanged() { update(); }

    // The widget's own drawing, as drawn by the source, in widget coordinates.
    struct SourceLayer {
        QPixmap pixmap;
        QPoint offset;
    };
    SourceLayer sourceLayer();

    // Draws the widget's own drawing clipped to `clip` with smooth edges.
    void drawSourceClipped(QPainter* painter, const SourceLayer& layer, const QPainterPath& clip);

    // The largest square centred in `rect`.
    static QRectF centredSquare(const QRectF& rect);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_target;
    bool m_isHovering = false;
};
