#pragma once

#include "AreaSelectionOverlayView.h"
#include "FrozenDisplaySnapshot.h"

#include <QPointer>
#include <QWidget>

class QSinglePointEvent;

class AreaSelectionWindow;
class UserDefaults;

// What the overlay window of one display reports to the selection controller; points and
// rectangles in global y-up points.
class AreaSelectionWindowDelegate {
public:
    virtual ~AreaSelectionWindowDelegate() = default;
    virtual void areaSelectionWindowDidSelectRect(AreaSelectionWindow*, QRectF) = 0;
    virtual void areaSelectionWindowDidSelectWindow(AreaSelectionWindow*, const WindowCaptureTarget&) = 0;
    virtual void areaSelectionWindowDidCancel(AreaSelectionWindow*) = 0;
    virtual void areaSelectionWindowManualSelectionBeganAt(AreaSelectionWindow*, QPointF) = 0;
    virtual void areaSelectionWindowManualSelectionChangedTo(AreaSelectionWindow*, QPointF) = 0;
    virtual void areaSelectionWindowManualSelectionEndedAt(AreaSelectionWindow*, QPointF) = 0;
    virtual void areaSelectionWindowDidRequestDisplayActivation(AreaSelectionWindow*) = 0;
    virtual void areaSelectionWindowDidRequestImmediateManualSelection(AreaSelectionWindow*) = 0;
    virtual bool areaSelectionWindowDidReceiveKeyEvent(AreaSelectionWindow*, const KeyEvent&) = 0;
    // Qt hands each window its own pointer events, and every event of a grab to the grabbing
    // window: the controller routes them by their global point.
    enum class Pointer { down, dragged, up, moved, rightDown, left };
    virtual void areaSelectionWindowPointerEvent(AreaSelectionWindow*, Pointer, QPointF) = 0;
    virtual void areaSelectionWindowScroll(AreaSelectionWindow*, QPointF, double delta, bool precise,
                                           bool commandDown) = 0;
};

// The frameless, override-redirect overlay that covers exactly one display, above full-screen
// windows and on every desktop. Its frame is kept in global y-up points; its root geometry
// follows from the screen space the controller gives it.
class AreaSelectionWindow : public QWidget, public AreaSelectionOverlayViewDelegate {
    Q_OBJECT
public:
    AreaSelectionWindow(const CaptureScreen& screen, bool pooled, const QRect& rootGeometry,
                        UserDefaults& defaults);

    AreaSelectionWindowDelegate* selectionDelegate = nullptr;
    AreaSelectionOverlayView* overlayView() const { return m_view; }
    const CaptureScreen& targetScreen() const { return m_screen; }
    std::optional<quint32> displayID() const {
        return m_screen.displayID ? std::optional<quint32>(m_screen.displayID) : std::nullopt;
    }
    QRectF frame() const { return m_screen.frame; }
    // Takes a new screen frame (y up) and its root geometry.
    void setFrame(const CaptureScreen& screen, const QRect& rootGeometry);
    bool receivesKeyboardInput() const { return m_receivesKeyboardInput; }
    void setReceivesKeyboardInput(bool receives);
    void activateKeyboardInputIfNeeded();
    void updateSelectionMode(SelectionMode mode);
    void setLivePassthroughInputEnabled(bool enabled);
    void orderFrontRegardless();
    void orderOut();
    bool isOrderedFront() const { return isVisible(); }

    QPointF convertToScreenPoint(QPointF viewPoint) const { return viewPoint + m_screen.frame.topLeft(); }
    QRectF convertToScreenCoordinates(const QRectF& r) const {
        return r.translated(m_screen.frame.topLeft());
    }
    // A Qt position inside this window (y down) in global y-up points.
    QPointF globalPoint(QPointF qtPosition) const;
    // Where a pointer event this window's widgets were handed lies, in global y-up points.
    QPointF globalPointOf(const QSinglePointEvent& event) const;

    // AreaSelectionOverlayViewDelegate
    void overlayViewDidRequestDisplayActivation(AreaSelectionOverlayView*) override;
    void overlayViewDidRequestImmediateManualSelection(AreaSelectionOverlayView*) override;
    void overlayViewManualSelectionBeganAt(AreaSelectionOverlayView*, QPointF) override;
    void overlayViewManualSelectionChangedTo(AreaSelectionOverlayView*, QPointF) override;
    void overlayViewManualSelectionEndedAt(AreaSelectionOverlayView*, QPointF) override;
    void overlayViewDidSelectRect(AreaSelectionOverlayView*, QRectF) override;
    void overlayViewDidSelectWindow(AreaSelectionOverlayView*, const WindowCaptureTarget&) override;
    void overlayViewDidCancel(AreaSelectionOverlayView*) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeOnDisplayPixels();

    CaptureScreen m_screen;
    AreaSelectionOverlayView* m_view;
    bool m_receivesKeyboardInput = false;
    bool m_isLivePassthroughInput = false;
};
