#pragma once

#include "Shared/Extensions/Binding.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

// The small 16:9 still in which the user points at the spot a manual zoom looks into: a box for
// the zoomed region and a crosshair on the centre. A press or drag writes the normalised point
// (top-left origin, each side kept within 0.05...0.95) into the binding it is given; it touches
// nothing else. The caller repaints it (`update()`) when it changes the point itself. With the
// keyboard's focus the arrow keys move the point.
class ZoomCenterPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinimum = 0.05;
    static constexpr double kMaximum = 0.95;

    ZoomCenterPicker(Binding<QPointF> center, QImage previewImage = {}, double pickerSize = 120,
                     double crosshairSize = 24, QWidget* parent = nullptr);

    void setPreviewImage(const QImage& image);
    const QImage& previewImage() const { return m_previewImage; }
    bool isDragging() const { return m_isDragging; }
    double crosshairScale() const { return m_isDragging ? 1.1 : 1.0; }
    // The point a press at `location` (widget coordinates) gives.
    QPointF centerFor(QPointF location) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // A drag begins and ends: the caller folds its writes into one undo step.
    void dragStarted();
    void dragEnded();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void moveTo(QPointF location);

    Binding<QPointF> m_center;
    QImage m_previewImage;
    double m_width, m_height, m_crosshairSize;
    bool m_isDragging = false;
};
