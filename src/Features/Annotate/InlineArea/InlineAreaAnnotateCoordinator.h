#pragma once

#include "Features/Capture/InlineAreaAnnotateCoordinating.h"
#include "Platform/Appearance/ColorScheme.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <optional>

class InlineAreaAnnotatePanel;
class InlineAreaOutputTargets;
class UserDefaults;

// Shows one overlay panel per frozen display for one in-place capture, routes the keyboard to its
// session and gives the focus back when it ends. A new start replaces an overlay still up.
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
    };

    explicit InlineAreaAnnotateCoordinator(Dependencies deps, QObject* parent = nullptr);
    ~InlineAreaAnnotateCoordinator() override;
    static Dependencies systemDependencies();

    void start(InlineAreaAnnotateRequest request, std::function<void(CaptureResult)> onComplete) override;
    void setOutputTargets(InlineAreaOutputTargets* targets) { m_deps.outputTargets = targets; }
    QList<InlineAreaAnnotatePanel*> activeWindows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeActiveWindows();
    void restoreFocus();
    InlineAreaAnnotatePanel* panelOf(QObject* object) const;

    Dependencies m_deps;
    QList<QPointer<InlineAreaAnnotatePanel>> m_activeWindows;
    std::optional<quint32> m_previouslyFocusedWindow;
};
