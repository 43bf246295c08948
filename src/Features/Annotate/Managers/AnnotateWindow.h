#pragma once

#include "Features/Annotate/Managers/AnnotateWindowEventRouter.h"
#include "Features/Annotate/State/AnnotateState.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AnnotateShortcutManager;
class QKeyEvent;
class QWheelEvent;

// The top-level window of one annotation editor: an ordinary managed window with the window
// manager's decorations. An application event filter sees the keys of every widget inside it
// before that widget does and turns them into calls on the document or into the router's requests.
class AnnotateWindow : public QWidget {
    Q_OBJECT
public:
    explicit AnnotateWindow(const QRect& contentRect, QWidget* parent = nullptr);
    ~AnnotateWindow() override;

    static constexpr QSize defaultSize{1200, 768};
    static constexpr QSize minimumEditorSize{800, 600};
    // Centred in the free area of the monitor under the pointer, its frame inside it.
    static QRect defaultContentRect();

    void setInteractionState(AnnotateState* state) { m_state = state; }
    AnnotateState* interactionState() const { return m_state; }
    void setEventRouter(AnnotateWindowEventRouter* router) { m_router = router; }
    void setShortcutManager(AnnotateShortcutManager& shortcuts) { m_shortcuts = &shortcuts; }
    // Escape that nothing else took; true when handled.
    std::function<bool()> onEscape;
    // Every close request of the window manager goes here; the window itself never closes on one.
    std::function<void()> onCloseRequest;
    // After the window is gone (the close routine ran).
    std::function<void()> onClosed;

    bool isSpaceHeld() const { return m_isSpaceHeld; }
    // A line or text edit, a spin box or the canvas's text editor holds the focus.
    bool isTextInputActive() const;
    // Pinned, the window rests above other applications' windows once it is no longer active.
    void setRestingAbove(bool above);
    bool isRestingAbove() const { return m_restingAbove; }
    // While locked the window's keys reach nothing (a re-upload is running).
    void setInputLocked(bool locked) { m_inputLocked = locked; }
    // Closes for real (the controller's close routine).
    void closeWindow();

    // Handles one key event of a widget of this window; true when consumed.
    bool handleKeyEvent(QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyTheme();
    bool belongsToThisWindow(QObject* object) const;
    bool handleSpace(QKeyEvent* event);
    // The wheel and pinch outside the canvas: zoom with Control, else a pan where the pan rule allows.
    bool handlePointerGesture(QObject* watched, QEvent* event);
    bool shouldPanForScroll(const QWidget* under, const QWheelEvent& wheel) const;
    void syncLevel();

    QPointer<AnnotateState> m_state;
    QPointer<AnnotateWindowEventRouter> m_router;
    AnnotateShortcutManager* m_shortcuts;
    bool m_isSpaceHeld = false;
    bool m_isClosing = false;
    bool m_inCloseRequest = false;
    bool m_restingAbove = false;
    bool m_inputLocked = false;
    // The key event seen last, to tell its first delivery from the ones to the parents.
    struct WheelStamp {
        quint64 timestamp;
        QPointF globalPosition;
        QPoint angleDelta;
        QPoint pixelDelta;
        bool operator==(const WheelStamp&) const = default;
    };
    std::optional<WheelStamp> m_lastWheel;
    const QKeyEvent* m_lastKeyEvent = nullptr;
    quint64 m_lastKeyTimestamp = 0;
    QEvent::Type m_lastKeyType = QEvent::None;
};
