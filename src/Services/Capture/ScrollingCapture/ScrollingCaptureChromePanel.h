#pragma once

#include "Platform/Appearance/ColorScheme.h"
#include "Platform/Geometry/ScreenSpace.h"

#include <QImage>
#include <QWidget>
#include <functional>

// One floating, non-activating panel around the scrolling-capture selection, hosting one view.
// Its frame is the chrome's frame grown by `shadowInset` on each side, where a compositing
// manager shows the view's shadow; without one the panel is shaped to its rounded chrome.
// `composited` is how it starts; it follows a compositing manager that starts or stops after.
// Positions are global y-up points.
class ScrollingCaptureChromePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int shadowInset = 14;

    ScrollingCaptureChromePanel(QWidget* rootView, bool ignoresMouse, ScreenSpace space, bool composited,
                                const QString& title);

    std::function<void()> onChromeSizeChange;
    // What of the view is opaque chrome, in the view's coordinates, where that is less than all of
    // it (a transparent band): the shape without a compositing manager. Call `reshape()` when it
    // changes.
    std::function<QRegion()> chromeShape;
    void reshape() { applyShape(); }
    QWidget* rootView() const { return m_root; }
    // The view's natural size without the shadow margin, in whole points.
    QSizeF chromeSize() const;
    // Where the chrome itself is, in global y-up points.
    QRectF chromeFrame() const;
    void place(const QPointF& chromeOrigin, const QSizeF& size);
    // The captured region (global y-up points): the shadow around the chrome never falls into it,
    // where a grab would take it for the page.
    void keepShadowOff(const QRectF& region);
    void hide();

    // The panel frame (y-up points) that `place` gives for a chrome origin and size.
    static QRectF panelFrame(const QPointF& chromeOrigin, const QSizeF& size);

protected:
    bool event(QEvent* event) override;

private:
    void applyShape();

    QWidget* m_root;
    ScreenSpace m_space;
    bool m_composited;
    QRectF m_frame;      // y-up points, the last placed panel frame
    QRectF m_shadowFree; // y-up points
};

// The live preview of the stitched image beside the selection; never takes the pointer.
class ScrollingCapturePreviewWindow : public QWidget {
    Q_OBJECT
public:
    ScrollingCapturePreviewWindow(ScreenSpace space);
    // Shows `image` stretched into `frame` (global y-up points).
    void show(const QImage& image, const QRectF& frame);
    const QImage& image() const { return m_image; }
    // Where it was last shown, in global y-up points.
    QRectF frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ScreenSpace m_space;
    QImage m_image;
    QRectF m_frame;
};
