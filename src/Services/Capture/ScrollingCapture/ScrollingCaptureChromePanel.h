#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <functional>

class ScreenSpace;

// A frameless floating window around one piece of chrome, kept above every window on every
// desktop and never taking the focus. The chrome sits `shadowInset` inside its edges, so its
// shadow is not clipped; without a compositing manager the window is shaped to the chrome.
// Geometry is in global y-up points.
class ScrollingCaptureChromePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr double shadowInset = 14;

    ScrollingCaptureChromePanel(QWidget* rootView, bool ignoresMouse, std::function<ScreenSpace()> space,
                                bool composited);

    std::function<void()> onChromeSizeChange;
    QWidget* rootView() const { return m_root; }

    QSizeF chromeSize() const;
    static QSizeF chromeSize(QSizeF naturalSize);
    QRectF chromeFrame() const;
    // The panel's y-up frame for a chrome at `origin` of `size`: grown by the inset, integral.
    static QRectF panelFrame(QPointF origin, QSizeF size);
    void place(QPointF chromeOrigin, QSizeF size);
    void hide();

protected:
    bool event(QEvent* event) override;

private:
    void applyShape();

    QWidget* m_root;
    std::function<ScreenSpace()> m_space;
    bool m_composited;
    QRectF m_frame; // y-up
};
