#pragma once

#include "Features/Annotate/Services/CropHandle.h"

#include <QPointer>
#include <QWidget>

class AnnotateCropState;

// The picture of the pending crop rectangle over the displayed canvas: the surround dimmed, the
// border, the optional thirds grid, corner and edge handles, and the size in document points
// below it. It only draws; the canvas beneath takes every pointer event.
class AnnotateCropOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit AnnotateCropOverlayView(AnnotateCropState& crop, QWidget* parent = nullptr);

    // Display points per document point, and the canvas rectangle in document points (y up).
    void setGeometryInputs(double scale, const QRectF& canvasBounds);
    // Where the display space's top-left corner lies in the widget and the zoom applied to it.
    // Handles keep their size: only positions follow the zoom.
    void setPlacement(QPointF origin, double zoom);
    void setCornerHandleLength(double length) { m_cornerHandleLength = length; }

    // Document rectangle to display rectangle (y down from the canvas's top edge).
    QRectF scaledCropRect(const QRectF& rect) const;
    static QPointF handlePosition(CropHandle handle, const QRectF& displayRect);
    // The four pieces of the dimmed surround, none negative.
    static QList<QRectF> dimmingPieces(const QRectF& cropRect, QSizeF container);
    // "1234" "×" "567": the size truncated toward zero.
    static QString dimensionText(const QRectF& documentRect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<AnnotateCropState> m_crop;
    double m_scale = 1;
    QRectF m_canvasBounds;
    QPointF m_origin{0, 0};
    double m_zoom = 1;
    double m_cornerHandleLength = 20;
};
