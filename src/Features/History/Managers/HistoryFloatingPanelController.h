#pragma once

#include "Features/History/Models/HistoryPanelPosition.h"
#include "HistoryFloatingPanel.h"

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

// Runs the panel's frame and opacity animations; tests finish them by hand.
class HistoryPanelAnimator {
public:
    virtual ~HistoryPanelAnimator() = default;
    // Animates to `frame` (when given) and `opacity` over `durationMs`, then calls `done` once.
    virtual void animate(QWidget* panel, std::optional<QRect> frame, double opacity, int durationMs,
                         const QEasingCurve& curve, std::function<void()> done) = 0;
};

// Qt's property animations; the opacity only where a compositing manager shows it.
class QtHistoryPanelAnimator : public HistoryPanelAnimator {
public:
    void animate(QWidget* panel, std::optional<QRect> frame, double opacity, int durationMs,
                 const QEasingCurve& curve, std::function<void()> done) override;
};

// Owns the floating history panel's window and its show/hide machine: hidden → showing → visible →
// hiding → hidden, never two animations at once. A show during an animation waits as the one
// pending presentation (the last wins); a hide during the slide-in waits as a pending hide.
class HistoryFloatingPanelController : public QObject {
    Q_OBJECT
public:
    enum class VisibilityState { hidden, showing, visible, hiding };

    struct Presentation {
        QWidget* content = nullptr; // kept by the caller, hosted by each new window
        QSizeF size;                // points, already scaled
        HistoryPanelPosition position = HistoryPanelPosition::topCenter;
        double cornerRadius = 0;
    };

    struct Dependencies {
        HistoryPanelAnimator* animator = nullptr; // the Qt one when none
        std::function<bool()> reduceMotion;       // motion on when empty
        // The visible frame (work area) of the screen under the pointer, in root coordinates.
        std::function<QRect()> activeVisibleFrame;
        // The primary monitor in root coordinates: the reference of the y-up global space.
        std::function<QRect()> primaryInRoot;
        HistoryFloatingPanel::KeyTargets keys;
        std::function<bool()> isPinned;
    };

    static constexpr double padding = 20;

    explicit HistoryFloatingPanelController(Dependencies dependencies, QObject* parent = nullptr);
    ~HistoryFloatingPanelController() override;

    void requestShow(const Presentation& presentation);
    void show(QWidget* content, QSizeF size, HistoryPanelPosition position, double cornerRadius);
    void hide();
    void updatePosition(HistoryPanelPosition position);
    void updatePinnedState(bool pinned);
    void focus();

    VisibilityState state() const { return m_state; }
    bool isPresenting() const {
        return m_state == VisibilityState::showing || m_state == VisibilityState::visible;
    }
    bool isVisible() const { return m_state != VisibilityState::hidden; }
    HistoryFloatingPanel* panel() const { return m_panel; }
    HistoryPanelPosition position() const { return m_position; }

    // The panel's frame in root coordinates for `size` at `position` on the active screen.
    QRect targetFrame(QSizeF size, HistoryPanelPosition position) const;
    // The work area of the screen under the pointer (else the primary one), in root coordinates.
    static QRect defaultActiveVisibleFrame();
    // The same from the given frames: the y-up rule applied through the global space.
    static QRect frameFor(QSizeF size, HistoryPanelPosition position, const QRect& visibleFrameInRoot,
                          const QRect& primaryInRoot);

    std::function<void()> onPanelDidResignKey;

Q_SIGNALS:
    void copySelection();
    void selectAll();
    void deleteSelection();
    void activateSelection();

private:
    void performShow(const Presentation& p);
    void finishShow();
    void applyPresentation(const Presentation& p, bool animated);
    void performHide();
    bool reduceMotion() const;
    // Root y grows downward: a y-up offset of d moves the frame up by d.
    static QRect shifted(const QRect& frame, double yUpOffset);

    Dependencies m_deps;
    std::unique_ptr<HistoryPanelAnimator> m_ownAnimator;
    QPointer<HistoryFloatingPanel> m_panel;
    HistoryPanelPosition m_position = HistoryPanelPosition::topCenter;
    VisibilityState m_state = VisibilityState::hidden;
    std::optional<Presentation> m_pendingPresentation;
    bool m_pendingHide = false;
};
