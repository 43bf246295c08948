#pragma once

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

// What the X11 tests and the benchmarks put on the screen before they capture it.
namespace TestScreenContent {

// A pattern of 16-pixel cells whose every cell differs from its neighbours, so that an offset
// or a scaled capture never matches by chance.
inline QImage testPattern(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int bx = x / 16, by = y / 16;
            image.setPixel(
                x, y,
                qRgb((bx * 37 + by * 11) & 0xff, (bx * 13 + by * 29) & 0xff, (bx * 7 ^ by * 17) & 0xff));
        }
    return image;
}

// An override-redirect window above the others showing an image (or one colour).
class PatternWindow : public QWidget {
public:
    explicit PatternWindow(QImage image, QColor fill = {}) : m_image(std::move(image)), m_fill(fill) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (m_fill.isValid())
            p.fillRect(rect(), m_fill);
        else
            p.drawImage(0, 0, m_image);
    }

private:
    QImage m_image;
    QColor m_fill;
};

// Screen content like a desktop: flat areas, a gradient and text.
class DesktopWindow : public QWidget {
public:
    DesktopWindow() { setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(40, 60, 110));
        g.setColorAt(1, QColor(180, 120, 60));
        p.fillRect(rect(), g);
        for (int y = 0; y < height(); y += 40)
            for (int x = 0; x < width(); x += 420) {
                p.fillRect(x + 10, y + 5, 380, 30, QColor(250, 250, 250, 200));
                p.setPen(Qt::black);
                p.drawText(x + 16, y + 26,
                           QStringLiteral("The quick brown fox jumps over the lazy dog %1").arg(x + y));
            }
    }
};

} // namespace TestScreenContent
