#pragma once

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

class HistoryScrollController;

// The expanded grid's slim scrollbar, laid over the grid's trailing edge in place of the
// system's. Hidden until the grid scrolls, it fades 0.8 s after the last scroll, pointer exit or
// drag end, never while hovered or dragged. Dragging the thumb scrolls; drag distances are
// divided by the panel's scale. Sizes are unscaled points; the widget is drawn scaled.
class HistoryFloatingScrollbar : public QWidget {
    Q_OBJECT
public:
    static constexpr double trackWidth = 10;
    static constexpr double thumbWidth = 4;
    static constexpr double thumbMinHeight = 40;
    static constexpr int hideDelayMs = 800;

    HistoryFloatingScrollbar(HistoryScrollController* controller, QWidget* parent = nullptr);

    void setScale(double scale);
    void setDark(bool dark);

    // The thumb's length and top for the controller's state, and where a drag of `dy` screen
    // points from `startOffset` scrolls to (before the controller clamps it).
    static double thumbHeight(double visibleHeight, double contentHeight);
    static double thumbOffset(double offset, double visibleHeight, double contentHeight);
    static std::optional<double> dragTarget(double startOffset, double dy, double scale, double visibleHeight,
                                            double contentHeight);

    bool isShown() const;
    bool isHovering() const { return m_isHovering; }
    bool isDragging() const { return m_isDragging; }
    const QTimer& hideTimer() const { return m_hideTimer; }
    // The hide timer's step: clears the recent scroll unless hovered or dragged.
    void hideIfIdle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void offsetChanged();
    void startScrollHideTimer();
    void visibilityMayHaveChanged();
    QRectF thumbRect() const;

    HistoryScrollController* m_controller;
    QTimer m_hideTimer;
    QVariantAnimation m_fade;
    double m_opacity = 0;
    double m_scale = 1;
    bool m_dark = false;
    bool m_isHovering = false;
    bool m_isDragging = false;
    bool m_isScrolling = false;
    bool m_wasShown = false;
    double m_dragStartOffset = 0;
    double m_dragStartY = 0;
    double m_lastOffset = 0;
};
