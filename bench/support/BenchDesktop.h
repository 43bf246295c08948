#pragma once

#include <QPainter>
#include <QWidget>

// Screen content like a desktop: flat areas, gradients and text, so that encoders work as hard as
// on a real screen and file sizes compare.
class BenchDesktop : public QWidget {
public:
    BenchDesktop() { setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint); }

protected:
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
