#pragma once

#include <QPointer>
#include <QWidget>

// The focus of one window drawn the same over every control, painted ones included: a ring in the
// accent colour around the control that has the keyboard, kept to the part of it that shows, and
// gone while the window is not active.
class KeyboardFocusRing final : public QWidget {
    Q_OBJECT
public:
    explicit KeyboardFocusRing(QWidget* window);

    // The control the ring is around now, if it shows.
    QWidget* target() const { return isVisible() ? m_target.data() : nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* focused);
    void place();
    void watchChain(bool watch);

    QPointer<QWidget> m_target;
    QList<QPointer<QWidget>> m_watched;
    // Where the whole control's ring lies, in this widget's own coordinates.
    QRect m_ring;
};
