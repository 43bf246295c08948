#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>
#include <functional>

class ScreenSpace;

// The growing stitched image beside the selection, scaled (stretched) into its frame. Never takes
// the focus and lets every click through. Geometry in global y-up points.
class ScrollingCapturePreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit ScrollingCapturePreviewWindow(std::function<ScreenSpace()> space);

    void show(const QImage& image, const QRectF& frame);
    QRectF frame() const { return m_frame; }
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<ScreenSpace()> m_space;
    QImage m_image;
    QRectF m_frame;
};
