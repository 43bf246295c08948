#include "VideoEditorWindow.h"

#include "Platform/WindowSystem/WindowCascade.h"
#include "Platform/WindowSystem/WindowHiding.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Appearance/ThemeManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Components/ButtonKeyPress.h"
#include "Shared/Components/KeyboardFocusRing.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>

VideoEditorWindow::VideoEditorWindow(const QRect& contentRect, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The controller names the window after its file; until then only the edited mark.
    setWindowTitle(QStringLiteral("[*]"));
    setWindowRole(windowRoleName);
    // Heard as a frame named by its title (the file's name), as a person sees it.
    static const bool accessible = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            if (auto* window = qobject_cast<VideoEditorWindow*>(object))
                return new QAccessibleWidget(window, QAccessible::Window);
            return nullptr;
        });
        return true;
    }();
    (void)accessible;
    setMinimumSize(minimumEditorSize);
    setGeometry(contentRect);
    applyTheme();
    auto* upload = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_U), this);
    upload->setContext(Qt::WindowShortcut);
    connect(upload, &QShortcut::activated, this, &VideoEditorWindow::cloudUploadRequested);
    // The keyboard reaches every control: the focused one shows it, and Space and Return press it.
    new KeyboardFocusRing(this);
    new ButtonKeyPress(this);
}

QRect VideoEditorWindow::defaultContentRect(const QScreen* screen) {
    return WindowCascade::centredInside(defaultSize, screen ? screen->availableGeometry()
                                                            : WindowCascade::availableAreaUnderPointer());
}

void VideoEditorWindow::applyTheme() {
    // Read once, at creation.
    const AppearanceMode mode = ThemeManager::shared().preferredAppearance();
    QPalette p = palette();
    if (mode != AppearanceMode::system) {
        const QColor surface = WindowSurfacePalette::backgroundColor(mode, p);
        p.setColor(QPalette::Window, surface);
        if (mode == AppearanceMode::dark) {
            // Text and controls that read the palette stay legible on the dark surface.
            const QColor text(Qt::white);
            for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                p.setColor(role, text);
            p.setColor(QPalette::Base, surface.lighter(130));
            p.setColor(QPalette::Button, surface.lighter(160));
        }
        setPalette(p);
    }
    setAutoFillBackground(true);
}

namespace {

// One of our windows that float above ordinary ones (a pin, a panel), and no editor of its own.
bool isFloatingWindow(const QWidget* w) {
    if (!w || qobject_cast<const VideoEditorWindow*>(w))
        return false;
    const Qt::WindowFlags flags = w->windowFlags();
    return w->windowType() == Qt::Tool || flags.testFlag(Qt::WindowStaysOnTopHint) ||
           flags.testFlag(Qt::X11BypassWindowManagerHint);
}

} // namespace

void VideoEditorWindow::syncLevelWithFocusState() {
    // Away for a capture (an overlay of ours takes the keyboard meanwhile): no person turned to
    // another window, and the capture puts the stacking back as it was.
    if (WindowHiding::isHeld(this))
        return;
    // Mapped again, ours are given the focus and have it taken by the manager till the capture
    // has put the desktop back: the level follows the focus the person is left with.
    if (WindowHiding::isComingBack(this)) {
        WindowHiding::whenBack(this, [this] { syncLevelWithFocusState(); });
        return;
    }
    // Key: the window has the keyboard; main: a window of its own (a sheet, a popover) has it.
    const QWidget* keyboard = QApplication::activeWindow();
    bool active = false;
    for (const QWidget* w = keyboard; w && !active;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        active = w == this;
    if (active) {
        applyActiveEditorLevel();
    } else if (m_level == activeEditorLevel && isFloatingWindow(keyboard)) {
        // A floating window of ours that takes the keyboard from it (a pin the pointer rests over
        // as the editor opens) leaves it above: a window the person opened stays over those until
        // they turn to another window. Raised again, since the window manager raises the window it
        // gives the keyboard.
        if (isVisible())
            WindowSystem::raiseOnceKeptAbove(this);
    } else {
        restoreRestingLevel();
    }
}

void VideoEditorWindow::applyActiveEditorLevel() {
    const bool rising = m_level != activeEditorLevel;
    m_level = activeEditorLevel;
    WindowSystem::setKeptAbove(this, true);
    // On top of the floating windows already kept above, once the window manager has put it among
    // them: a raise sent with the state request stays under them.
    if (rising && isVisible())
        WindowSystem::raiseOnceKeptAbove(this);
}

void VideoEditorWindow::restoreRestingLevel() {
    m_level = restingLevel;
    WindowSystem::setKeptAbove(this, restingLevel != Level::normal);
}

void VideoEditorWindow::forceClose() {
    m_forcing = true;
    close();
    m_forcing = false;
}

void VideoEditorWindow::closeEvent(QCloseEvent* event) {
    logDebug(
        DiagnosticLogCategory::editor, QStringLiteral("Video editor close requested"),
        LogContext{{QStringLiteral("forced"), m_forcing ? QStringLiteral("true") : QStringLiteral("false")}});
    if (!m_forcing && shouldClose && !shouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT willClose();
}

void VideoEditorWindow::keyPressEvent(QKeyEvent* event) {
    // A key that no control and no shortcut took, said with where Qt has the keyboard: the
    // window's shortcuts fire only while Qt counts it the active window.
    const auto className = [](const QObject* o) {
        return o ? QString::fromUtf8(o->metaObject()->className()) : QStringLiteral("none");
    };
    const QWidget* active = QApplication::activeWindow();
    logDebug(
        DiagnosticLogCategory::editor, QStringLiteral("Video editor key not taken"),
        LogContext{{QStringLiteral("key"), QKeySequence(event->keyCombination()).toString()},
                   {QStringLiteral("active"), active == this ? QStringLiteral("this") : className(active)},
                   {QStringLiteral("focus"), className(QApplication::focusWidget())}});
    QWidget::keyPressEvent(event);
}
