#pragma once

#include "Platform/Geometry/ScreenSpace.h"
#include "RecordingRegionOverlayGeometry.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

class RecordingRegionOverlayDelegate;

// One monitor's mark of the rectangle about to be (or being) recorded: the monitor dimmed
// outside it, a frame line just outside its edge and, while interactive, eight handles and a size
// badge; drags move, resize or re-select it, also across monitors (the pressed window keeps the
// pointer). Nothing of it ever lies inside the rectangle: under a compositing manager the
// rectangle is a clear hole, without one the window is shaped to its frame, handles and badge
// (while interactive it shows the monitor as it was when it opened, since it cannot be see-through).
// `composited` is how it starts; it follows a compositing manager that starts or stops after.
class RecordingRegionOverlayWindow : public QWidget {
    Q_OBJECT
public:
    struct Screen {
        QRect rootGeometry; // the monitor in root coordinates
        QRectF frame;       // the same in global y-up points
        QRect rootPixels{}; // a scaled monitor's pixels on the root, else empty
    };
    RecordingRegionOverlayWindow(const Screen& screen, const QRectF& highlightRect, ScreenSpace space,
                                 std::function<QRectF()> desktopFrame, bool composited);
    ~RecordingRegionOverlayWindow() override;

    RecordingRegionOverlayDelegate* interactionDelegate = nullptr;

    void setAccentColor(const QColor& color);
    QColor accentColor() const { return m_accent; }
    void updateHighlightRect(const QRectF& rect);
    QRectF highlightRect() const { return m_highlight; }
    void setInteractionEnabled(bool enabled);
    void setInteractionEnabledIfNeeded(bool enabled);
    bool isInteractionEnabled() const { return m_interactive; }
    void setDimEnabled(bool enabled);
    bool isDimEnabled() const { return m_showDim; }
    void showBorder();
    void orderFrontRegardless();
    quint32 windowNumber() const;
    const Screen& screen() const { return m_screen; }

    // The selection in this window's y-up points.
    QRectF localHighlightRect() const;
    // The widget area (y down) the selection chrome may cover.
    QRect chromeDirtyRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Drag { none, moving, resizing, selecting };
    QPointF globalPointer() const;
    QPointF localFromWidget(const QPointF& p) const;
    QRectF widgetFromLocal(const QRectF& r) const;
    std::optional<QRectF> badgeFor(const QRectF& local, const QSizeF& size) const;
    void drawChrome(QPainter& p, const QRectF& local, const QSizeF& size, bool handles) const;
    void drawBadge(QPainter& p, const QRectF& local, const QSizeF& size) const;
    void updateCursorFor(const QPointF& local);
    void applyShape();
    // The selection's pixels in this window, those the recorder takes, and the frame line's ring
    // just outside them.
    QRect highlightPixels() const;
    QRegion frameRing(const QRect& inner) const;
    void setComposited(bool composited);

    Screen m_screen;
    QRectF m_highlight;
    ScreenSpace m_space;
    std::function<QRectF()> m_desktopFrame;
    bool m_composited;
    QColor m_accent;
    bool m_showBorder = true;
    bool m_showDim = true;
    bool m_interactive = false;
    QImage m_still; // without a compositing manager: the monitor beneath, while interactive
    // The bounding shape last given to the window, in its pixels (none: the whole window).
    std::optional<std::optional<QList<QRect>>> m_appliedShape;
    Drag m_drag = Drag::none;
    QPointF m_dragOffset;
    RecordingResizeHandle m_handle = RecordingResizeHandle::topLeft;
    QRectF m_resizeStartRect;
    QPointF m_resizeStartPoint; // global
    QPointF m_newStart, m_newEnd;
};
