#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>

class SmartElementOverlayView;

// Points in the bottom-left global space (origin at the primary display's bottom-left, y up).
class SmartElementOverlayViewDelegate {
public:
    virtual ~SmartElementOverlayViewDelegate() = default;
    virtual void smartElementOverlayViewMouseMovedAt(SmartElementOverlayView*, QPointF point) = 0;
    virtual void smartElementOverlayViewMouseDownAt(SmartElementOverlayView*, QPointF point) = 0;
    virtual void smartElementOverlayViewDidCancel(SmartElementOverlayView*) = 0;
};

// One display's content while an element is picked: the screen dimmed, the highlighted element
// cut out undimmed with a white border. What is drawn is kept as state and painted in one pass,
// so nothing animates and a test can read it.
class SmartElementOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit SmartElementOverlayView(QWidget* parent = nullptr);

    SmartElementOverlayViewDelegate* delegate = nullptr;
    // The window's frame in global y-up points, absent while the view is in no window.
    std::function<std::optional<QRectF>()> windowFrame;
    // The display as it was before the overlay came up, shown where no compositor blends.
    std::optional<QImage> backdrop;

    void updateHighlight(std::optional<QRectF> rect);
    std::optional<QRectF> currentHighlightRect() const { return m_currentHighlightRect; }
    void updateBounds(const QRectF& screenFrame);

    // The highlight on this display in y-up view points, widened to whole points.
    std::optional<QRectF> localHighlightRect() const;
    QPointF screenPoint(QPointF qtPosition) const;

    static inline const QColor dimColor{0, 0, 0, 102};
    static constexpr double borderWidth = 2;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    std::optional<QRectF> m_currentHighlightRect;
};
