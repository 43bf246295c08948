#pragma once

#include <QUrl>
#include <QWidget>

class QMovie;

// The GIF layout's preview: the animation played through QMovie (frames decoded as they are
// shown, never the whole file into memory), scaled to fit keeping its aspect ratio and allowed to
// shrink below the GIF's own size. A file that does not load leaves the view empty.
class AnimatedGIFView : public QWidget {
    Q_OBJECT
public:
    explicit AnimatedGIFView(const QUrl& url, QWidget* parent = nullptr);

    bool isAnimating() const;
    // The picture shown now (null before the first frame or for a file that does not load).
    QImage currentImage() const;
    // Where the frame is drawn, in widget pixels.
    QRectF imageRect() const;

    QSize sizeHint() const override { return {320, 200}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QMovie* m_movie = nullptr;
};
