#pragma once

#include "Features/QuickAccess/Models/PinWindowDragDecider.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QTimer;
class QuickAccessPinWindowState;
class QuickAccessPinWindowView;

// The frameless window of one pinned screenshot, above ordinary windows on every desktop. It is
// moved by its background, zoomed by the wheel and by pinches, and closed by Escape. Locked, it
// lets the pointer through to the windows beneath (the X input shape), except over the 48 × 48
// square at its top-right corner where the lock button sits.
class QuickAccessPinWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int lockSquareSide = 48;
    static constexpr int pointerPollMs = 50;

    // Made at `frame`: see the constructor.
    QuickAccessPinWindow(QuickAccessPinWindowState& state, const QRect& frame, QWidget* parent = nullptr);
    ~QuickAccessPinWindow() override;

    std::function<void()> onEscapeRequested;
    std::function<void(double step)> onZoomStepRequested;

    void setContentView(QuickAccessPinWindowView* view);
    QuickAccessPinWindowView* contentView() const { return m_view; }

    // Recomputes whether the pointer is inside and where the window takes pointer input.
    void updateMousePassthrough();
    // Where the window takes pointer input, in its own coordinates; the whole window unlocked.
    QRect inputRect() const;
    QRect lockButtonScreenRect() const;
    bool requestMagnifyZoom(double magnification);
    void suspendMouseMonitors();
    void resumeMouseMonitors();
    bool isMouseMonitorsSuspended() const { return m_suspended; }
    const PinWindowDragDecider& backgroundDrag() const { return m_backgroundDrag; }

    static std::optional<double> scrollZoomStep(double dx, double dy, bool precise, bool isLocked);
    static std::optional<double> magnifyZoomStep(double magnification, bool isLocked);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool isLocked() const;
    void applyShape();
    bool m_composited = false;

    QPointer<QuickAccessPinWindowState> m_state;
    QuickAccessPinWindowView* m_view = nullptr;
    PinWindowDragDecider m_backgroundDrag;
    QTimer* m_pointerPoll;
    bool m_suspended = false;
    std::optional<QRect> m_appliedInput;
};
