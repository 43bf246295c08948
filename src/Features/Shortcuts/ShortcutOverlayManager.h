#pragma once

#include "Features/Shortcuts/ShortcutOverlayView.h"
#include "ShortcutOverlayContent.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class KeyEventMonitor;
class QScreen;
class QWidget;
class ShortcutOverlayView;

// Shows and hides the shortcut cheat sheet: a frameless window over the whole screen under the
// pointer that never takes the focus. Escape closes it: in our own windows through an application
// event filter that consumes the key, elsewhere through the key monitor, which only observes, so
// the focused application still receives the key.
class ShortcutOverlayManager : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<std::vector<ShortcutOverlaySection>()> buildSections;
        std::function<bool()> isRecordingSessionActive;
        std::function<void()> openShortcutsPreferences;
        KeyEventMonitor* keyMonitor = nullptr;
        std::function<bool()> hasCompositingManager;
    };

    explicit ShortcutOverlayManager(Dependencies deps, QObject* parent = nullptr);
    ~ShortcutOverlayManager() override;

    bool isVisible() const;
    void toggle();
    void show();
    void hide();

    QWidget* panel() const { return m_panel; }
    ShortcutOverlayView* view() const { return m_view; }
    bool hasEscapeMonitors() const { return m_localEscapeMonitor; }

    // The screen under the pointer, else the primary screen, else the first.
    static QScreen* activeScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openShortcutsSettings();
    void setupEscapeMonitors();
    void removeEscapeMonitors();

    Dependencies m_deps;
    QPointer<QWidget> m_panel;
    QPointer<ShortcutOverlayView> m_view;
    bool m_localEscapeMonitor = false;
    bool m_globalEscapeMonitor = false;
};
