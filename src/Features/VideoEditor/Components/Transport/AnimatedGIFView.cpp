/*
 * Plays a GIF through a QMovie that the view owns: each frame change schedules a repaint, and
 * paintEvent draws the current frame into imageRect.
 */
#include "AnimatedGIFView.h"

#include <QMovie>
#include <QPainter>

AnimatedGIFView::AnimatedGIFView(const QUrl& url, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_movie = new QMovie(url.toLocalFile(), QByteArray(), this);
    m_movie->setCacheMode(QMovie::CacheNone);
    // An invalid movie stays allocated, so the accessors need no null check; it is just never
    // connected or started.
    if (!m_movie->isValid())
        return;
    connect(m_movie, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
    m_movie->start();
}

bool AnimatedGIFView::isAnimating() const {
    return m_movie->state() == QMovie::Running;
}

QImage AnimatedGIFView::currentImage() const {
    return m_movie->currentImage();
}

QRectF AnimatedGIFView::imageRect() const {
    const QImage frame = m_movie->currentImage();
    if (frame.isNull() || width() <= 0 || height() <= 0)
        return {};
    // A 400x200 frame in a 200x200 widget becomes 200x100 and sits at y = 50.
    const QSizeF fitted = QSizeF(frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void AnimatedGIFView::paintEvent(QPaintEvent*) {
    const QImage frame = m_movie->currentImage();
    if (frame.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(imageRect(), frame);
}
