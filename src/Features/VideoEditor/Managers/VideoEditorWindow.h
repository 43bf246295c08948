#pragma once

#include <QWidget>
#include <functional>

class QScreen;

// The top-level window of one video editor: an ordinary managed window with the window manager's
// decorations (the title bar, its buttons and the corners are the window manager's), in the
// theme's surface colour. Its title is empty but for the edited mark. While it or one of its own
// sheets has the keyboard it stays above our floating windows (pins, panels), and so it does when
// one of those takes the keyboard from it; once another window has it, it sinks back to its
// resting level, under other programs' windows as usual.
class VideoEditorWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{1200, 800};
    static constexpr QSize minimumEditorSize{400, 300};
    // The window role our tests and the window manager's rules find editor windows by.
    static inline const QString windowRoleName = QStringLiteral("video-editor");

    explicit VideoEditorWindow(const QRect& contentRect, QWidget* parent = nullptr);

    // The default size centred on `screen` (the one under the pointer when none is given; a
    // 1440 × 900 screen is assumed when there is no screen at all).
    static QRect defaultContentRect(const QScreen* screen = nullptr);

    // Where the window stacks: among ordinary windows, with our floating ones, or above those.
    enum class Level { normal, floating, activeEditor };
    static constexpr Level activeEditorLevel = Level::activeEditor;
    // The active level while the window or a window of its own (a sheet, a popover) has the
    // keyboard, the resting level otherwise. Called on every change of the keyboard's window.
    void syncLevelWithFocusState();
    void applyActiveEditorLevel();
    void restoreRestingLevel();

    // Asked on every close request but a forced one; false keeps the window open.
    std::function<bool()> shouldClose;
    // Closes without asking.
    void forceClose();

Q_SIGNALS:
    // The window is closing, by any road.
    void willClose();
    // Ctrl+U: this window's bottom bar uploads to the cloud.
    void cloudUploadRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyTheme();
    bool m_forcing = false;
    Level restingLevel = Level::normal;
    Level m_level = Level::normal;
};
