#pragma once

#include "Services/Capture/AreaSelectionMagnifier.h"

#include <QImage>
#include <QWidget>
#include <optional>

// The pointer chrome of one panel while selecting: the crosshair at the pointer and either the
// loupe (zoomed in) or a small bubble with the pointer's position. It takes no pointer events.
// Points here are host coordinates: from the display's bottom-left corner, y up.
class InlineAreaMagnifierHostView : public QWidget {
    Q_OBJECT
public:
    explicit InlineAreaMagnifierHostView(QWidget* parent = nullptr);

    AreaSelectionMagnifier& magnifier() { return m_magnifier; }
    void setBackdrop(const QImage& image, const QRectF& displayBounds);
    void showAt(QPointF hostPoint);
    void hideMagnifier();
    std::optional<QPointF> lastPoint() const { return m_lastPoint; }
    // The bubble's text and its text rectangle in host coordinates, when it shows.
    std::optional<QString> bubbleText() const;
    std::optional<QRectF> bubbleTextRect() const { return m_bubbleRect; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AreaSelectionMagnifier m_magnifier;
    QImage m_backdrop;
    QRectF m_displayBounds;
    std::optional<QPointF> m_lastPoint;
    std::optional<QRectF> m_bubbleRect;
};
