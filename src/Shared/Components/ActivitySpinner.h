#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

class QPainter;

// An indeterminate ring that turns while it is shown. Its frames are also drawn on their own, for a
// button whose symbol gives way to the spinner while its work runs.
class ActivitySpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int stepMs = 50;
    static constexpr int stepDegrees = 30;

    explicit ActivitySpinner(QColor color, int side = 16, QWidget* parent = nullptr);

    // The ring at `angle` degrees inside `frame`: a faint track and a turning arc.
    static void paint(QPainter& p, const QRectF& frame, const QColor& color, int angle);
    // The same as a pixmap of `side` device-independent pixels.
    static QPixmap pixmap(int side, const QColor& color, int angle, qreal devicePixelRatio);

    // Follows an appearance change.
    void setColor(QColor color) {
        m_color = color;
        update();
    }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QTimer m_timer;
    int m_angle = 0;
};
