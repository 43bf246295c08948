#pragma once

#include "AnnotationShortcutHold.h"
#include "Platform/Input/DesktopInputObserver.h"
#include "Platform/WindowSystem/PressCatcher.h"
#include "RecordedOverlayWindow.h"
#include "Services/Annotation/AnnotationToolType.h"

#include <QList>
#include <QPointF>
#include <QTimer>
#include <memory>
#include <optional>
#include <utility>

class RecordingAnnotationShortcutConfig;
class RecordingAnnotationState;

// The drawing surface over the recorded rectangle: it shows the live annotations of the session's
// state and turns drags into new ones. Click-through while the tool is `selection`; a drawing tool
// makes it take the pointer and the keyboard (without a compositor, where it is shaped to its
// strokes, through a press catcher over the rectangle). Holding the configured modifier enters shortcut
// mode, in which letter keys pick tools in any application; keys typed into our own windows are
// taken here and swallowed when they pick a tool.
class RecordingAnnotationOverlayWindow : public RecordedOverlayWindow {
    Q_OBJECT
public:
    RecordingAnnotationOverlayWindow(const QRectF& recordingRect, RecordingAnnotationState& state,
                                     Environment environment, DesktopInputObserver* input,
                                     RecordingAnnotationShortcutConfig* config = nullptr,
                                     AnnotationShortcutHold::StartTimer startHoldTimer = {},
                                     std::function<void()> stopHoldTimer = {},
                                     const PressCatcher::Factory& makePressCatcher = {});
    ~RecordingAnnotationOverlayWindow() override;

    RecordingAnnotationState& annotationState() const { return m_state; }
    bool isDrawing() const { return m_isDrawing; }
    bool takesInput() const { return m_takesInput; }
    bool catchesPresses() const { return m_catcher->covers(); }
    bool isModifierHeld() const { return m_hold.isModifierHeld(); }
    void handleFlagsChanged(std::uint64_t modifierFlags) { m_hold.handleFlags(modifierFlags); }
    void stopModifierMonitor();
    // Ends watching and closes.
    void closeOverlay();

    // Canvas points are y-up with the origin at the lower left of the window.
    QPointF canvasPoint(const QPointF& windowPoint) const;

protected:
    void paintContent(QPainter& painter, double time) override;
    bool isAnimating(double) const override { return false; }
    // A drawing tool keeps the surface up to take the pointer; otherwise only drawings do.
    bool showsSomething(double) const override;
    QRectF contentBounds() const override;
    bool takesInputEverywhere() const override { return m_takesInput; }
    void compositingChanged() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stateChanged();
    void applyTool(AnnotationToolType tool);
    void updatePressCatcher();
    void beginStroke(QPointF windowPoint);
    void extendStroke(QPointF windowPoint);
    void endStroke(QPointF windowPoint);
    void keepEveryMotion(bool keep);
    bool handleToolShortcut(KeyEvent event);

    RecordingAnnotationState& m_state;
    DesktopInputObserver* m_input;
    DesktopInputObserver::Subscription m_subscription = 0;
    QTimer m_holdTimer;
    std::function<void()> m_holdFire;
    AnnotationShortcutHold m_hold;
    std::optional<AnnotationToolType> m_appliedTool;
    std::optional<std::pair<bool, bool>> m_loggedModes; // drawing enabled, shortcut mode
    bool m_takesInput = false;
    bool m_closed = false;
    bool m_isDrawing = false;
    bool m_keepsEveryMotion = false;
    bool m_compressedMotions = true; // the toolkit's own choice, given back after a stroke
    QPointF m_drawStart;
    QList<QPointF> m_currentPath;
    std::unique_ptr<PressCatcher> m_catcher;
};
