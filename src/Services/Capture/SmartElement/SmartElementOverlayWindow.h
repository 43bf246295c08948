#pragma once

#include "Services/Capture/OverlayStills.h"
#include "SmartElementCaptureController.h"
#include "SmartElementOverlayView.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

// The overlay of one display while an element is picked: frameless, override-redirect, above
// every window on every desktop, nearly clear so that the whole display takes the pointer.
class SmartElementOverlayWindow : public QWidget,
                                  public SmartElementOverlayWindowProviding,
                                  public SmartElementOverlayViewDelegate {
    Q_OBJECT
public:
    // How a still of the display is taken, the top-level windows `leftOut` composed out of it: a
    // job for any thread, or null where none can be taken.
    using StillTaking = std::function<std::function<std::optional<QImage>()>(
        const CaptureScreen& screen, const std::vector<quint32>& leftOut)>;

    // `toRoot` maps a y-up frame to root coordinates; the window starts hidden. Without a
    // compositor it shows a still that `still` takes, and follows one that starts or stops.
    SmartElementOverlayWindow(const CaptureScreen& screen, std::function<QRect(const QRectF&)> toRoot,
                              StillTaking still = {});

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
    factory(const std::function<QRect(const QRectF&)>& toRoot, const StillTaking& still);

private:
    void followCompositor(bool composited);

    CaptureScreen m_screen;
    QRectF m_frame;
    std::function<QRect(const QRectF&)> m_toRoot;
    SmartElementOverlayView* m_view;
    StillTaking m_still;
    OverlayStills m_stills; // each change of the compositor drops the stills asked before it
};
