#pragma once

#include "SmartElementCaptureController.h"
#include "SmartElementOverlayView.h"

#include <QWidget>

// The overlay of one display while an element is picked: frameless, override-redirect, above
// every window on every desktop, nearly clear so that the whole display takes the pointer.
class SmartElementOverlayWindow : public QWidget,
                                  public SmartElementOverlayWindowProviding,
                                  public SmartElementOverlayViewDelegate {
    Q_OBJECT
public:
    // `toRoot` maps a y-up frame to root coordinates; the window starts hidden.
    SmartElementOverlayWindow(const CaptureScreen& screen, std::function<QRect(const QRectF&)> toRoot);

    SmartElementOverlayView* overlayView() const { return m_view; }
    const CaptureScreen& targetScreen() const { return m_screen; }
    QRectF frame() const { return m_frame; }

    void updateBounds(const QRectF& frame) override;
    void updateHighlight(std::optional<QRectF> rect) override { m_view->updateHighlight(rect); }
    std::optional<QRectF> currentHighlightRect() const override { return m_view->currentHighlightRect(); }
    void orderFrontRegardless() override;
    void makeKey() override;
    void orderOut() override;
    void close() override;

    void smartElementOverlayViewMouseMovedAt(SmartElementOverlayView*, QPointF point) override;
    void smartElementOverlayViewMouseDownAt(SmartElementOverlayView*, QPointF point) override;
    void smartElementOverlayViewDidCancel(SmartElementOverlayView*) override;

    // The real windows for the controller; each is deleted once the controller lets it go.
    static SmartElementCaptureController::WindowFactory
    factory(const std::function<QRect(const QRectF&)>& toRoot,
            const std::function<std::optional<QImage>(const CaptureScreen&)>& backdrop);

private:
    CaptureScreen m_screen;
    QRectF m_frame;
    std::function<QRect(const QRectF&)> m_toRoot;
    SmartElementOverlayView* m_view;
};
