#pragma once

#include "Services/Cloud/CloudUploadFloatingPosition.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

class KeyEventMonitor;
class UserDefaults;

// Owns the floating upload-history panel for the whole process: opens it at the stored position on
// the screen under the pointer, moves it when the position changes, and closes it on Escape (also
// Escape typed in another application, which still receives it), Ctrl+W and the view's close button.
class CloudUploadHistoryWindowController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        // Sees Escape pressed in other applications; may be null.
        KeyEventMonitor* escapeMonitor = nullptr;
        std::function<bool()> reduceMotion;
        // A new history view for each panel; the panel owns it.
        std::function<QWidget*(CloudUploadHistoryWindowController&)> makeView;
        // The work area of the screen under the pointer, and the primary monitor, in root coordinates.
        std::function<QRect()> activeVisibleFrame;
        std::function<QRect()> primaryInRoot;
        // Whether one of our windows has the keyboard: its keys are handled there. Qt's answer when empty.
        std::function<bool()> ownsKeyboard;
    };

    explicit CloudUploadHistoryWindowController(Dependencies deps, QObject* parent = nullptr);
    ~CloudUploadHistoryWindowController() override;

    static CloudUploadHistoryWindowController& shared();
    static void setShared(CloudUploadHistoryWindowController* controller);

    // Closes a visible panel (false), else shows it (true).
    bool toggleWindow();
    void showWindow();
    void closeWindow();
    void updatePosition(CloudUploadFloatingPosition position);
    bool isVisible() const;
    QWidget* window() const { return m_window; }

    // The panel's frame in root coordinates for `position` on the given work area.
    static QRect frameFor(CloudUploadFloatingPosition position, const QRect& visibleFrameInRoot,
                          const QRect& primaryInRoot);
    // Escape without Shift, Ctrl, Alt, Super or Caps Lock.
    static bool isPlainEscape(int qtKey, Qt::KeyboardModifiers modifiers);

private:
    QRect targetFrame(CloudUploadFloatingPosition position) const;
    CloudUploadFloatingPosition storedPosition() const;
    bool canCloseForEscape() const;
    void setupEscapeMonitors();
    void removeEscapeMonitors();

    Dependencies m_deps;
    QPointer<QWidget> m_window;
    bool m_monitoring = false;
};
