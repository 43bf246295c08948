#pragma once

#include "Features/Capture/InlineAreaAnnotateCoordinating.h"
#include "Platform/Appearance/ColorScheme.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <map>
#include <optional>

class InlineAreaAnnotatePanel;
class InlineAreaOutputTargets;
class UserDefaults;

// Shows one overlay panel per frozen display for one in-place capture, routes the keyboard to its
// session and gives the focus back when it ends. A new start replaces an overlay still up. The
// panels are kept, hidden, from one capture to the next, one per display, and made again when the
// screens change.
class InlineAreaAnnotateCoordinator : public QObject, public InlineAreaAnnotateCoordinating {
    Q_OBJECT
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        // Where a screen frame (y up) lies in root coordinates.
        std::function<QRect(const QRectF& screenFrame)> rootGeometry;
        // Pin, recognition panels, other capture modes and toasts; none leaves them undone.
        InlineAreaOutputTargets* outputTargets = nullptr;
        bool takesInputGrab = true;
        // The scheme the panels are drawn in; empty: the application's appearance.
        std::function<ColorScheme()> colorScheme;
        // The displays the panel pool is made for ahead of a capture; empty: the capture engine's.
        std::function<std::vector<CaptureScreen>()> screens;
        // Qt's screen signals re-make the pool; tests call refreshWindowPool() themselves.
        bool observeScreenChanges = true;
        // The quick-access stack and its pins keep still while the overlay is up, so that none
        // takes the pointer or the keyboard from it: once when it opens, once when it is gone.
        std::function<void()> suspendQuickAccess;
        std::function<void()> resumeQuickAccess;
    };

    explicit InlineAreaAnnotateCoordinator(Dependencies deps, QObject* parent = nullptr);
    ~InlineAreaAnnotateCoordinator() override;
    static Dependencies systemDependencies();

    void start(InlineAreaAnnotateRequest request, std::function<void(CaptureResult)> onComplete) override;
    void setOutputTargets(InlineAreaOutputTargets* targets) { m_deps.outputTargets = targets; }
    QList<InlineAreaAnnotatePanel*> activeWindows() const;
    // The kept panels, by display.
    QList<InlineAreaAnnotatePanel*> windowPool() const;
    // Makes the missing panels for the current displays (once, ahead of the first capture).
    void prepareWindowPool();
    // After a screen change: panels of displays that are gone or moved are made again; with an
    // overlay up this waits until it has closed.
    void refreshWindowPool();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeActiveWindows();
    void restoreFocus();
    void resumeQuickAccess();
    InlineAreaAnnotatePanel* panelOf(QObject* object) const;
    InlineAreaAnnotatePanel* pooledPanel(quint32 displayID, const QRect& rootGeometry);

    Dependencies m_deps;
    QList<QPointer<InlineAreaAnnotatePanel>> m_activeWindows;
    std::map<quint32, QPointer<InlineAreaAnnotatePanel>> m_windowPool;
    bool m_isPoolStale = false;
    std::optional<quint32> m_previouslyFocusedWindow;
    bool m_isQuickAccessSuspended = false;
};
