/*
 * Opens one parentless panel over a screen, fills it with a view built afresh on each show, and
 * discards both on hide. Closing comes from the view's callbacks, the application event filter or
 * the key monitor, and each of these ends in hide(). The panel and the view sit in guarded
 * pointers that turn null when the widgets are deleted. Escape monitoring starts at the end of
 * show() and stops first in hide(), which also runs on destruction.
 */
#include "ShortcutOverlayManager.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Keyboard/KeyEventMonitor.h"
#include "Platform/Keyboard/VirtualKey.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "ShortcutOverlayView.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

ShortcutOverlayManager::ShortcutOverlayManager(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {
    // show() calls this one without testing it, so an empty function is replaced here; the other
    // callbacks are tested before use.
    if (!m_deps.hasCompositingManager)
        m_deps.hasCompositingManager = [] { return WindowSystem::hasCompositingManager(); };
}

ShortcutOverlayManager::~ShortcutOverlayManager() {
    // The panel has no parent to delete it and the key monitor would go on running, so both are
    // ended here.
    hide();
}

QScreen* ShortcutOverlayManager::activeScreen() {
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

bool ShortcutOverlayManager::isVisible() const {
    return m_panel && m_panel->isVisible();
}

void ShortcutOverlayManager::toggle() {
    if (isVisible())
        hide();
    else
        show();
}

void ShortcutOverlayManager::show() {
    if (m_deps.isRecordingSessionActive && m_deps.isRecordingSessionActive())
        return;
    QScreen* screen = activeScreen();
    if (!screen)
        return;
    std::vector<ShortcutOverlaySection> sections =
        m_deps.buildSections ? m_deps.buildSections() : decltype(sections){};
    const bool translucent = m_deps.hasCompositingManager();

    if (!m_panel) {
        m_panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                           Qt::WindowDoesNotAcceptFocus);
        m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
        // An alpha visual whatever runs now: the backdrop follows a compositor that starts or stops,
        // see-through under one and opaque without, never the black of a clear pixel shown raw.
        WindowSystem::makeTranslucent(m_panel, {});
        // The callback looks up m_view when it runs, so it reaches the current view even after a
        // later show() has replaced it.
        WindowSystem::watchCompositing(m_panel,
                                       [self = QPointer<ShortcutOverlayManager>(this)](bool composited) {
                                           if (self && self->m_view)
                                               self->m_view->setTranslucentBackdrop(composited);
                                       });
        m_panel->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(m_panel);
        layout->setContentsMargins(0, 0, 0, 0);
        m_panel->setObjectName(QStringLiteral("ShortcutOverlayPanel"));
    }
    // The whole screen, menu-bar and panel areas included.
    m_panel->setGeometry(screen->geometry());

    QPointer<ShortcutOverlayManager> self(this);
    auto* view = new ShortcutOverlayView(
        sections,
        [self] {
            if (self)
                self->hide();
        },
        [self] {
            if (self)
                self->openShortcutsSettings();
        },
        m_panel);
    view->setTranslucentBackdrop(translucent);
    // show() on an open panel keeps the window and swaps the view; the old view is deleted once
    // control returns to the event loop.
    if (m_view)
        m_view->deleteLater();
    m_panel->layout()->addWidget(view);
    m_view = view;

    // Window flags take effect on the next show: set before it.
    WindowSystem::keepAboveEverything(m_panel);
    m_panel->show();
    m_panel->raise();
    setupEscapeMonitors();
}

void ShortcutOverlayManager::hide() {
    removeEscapeMonitors();
    if (m_panel) {
        // The members are cleared first, so isVisible() is already false and a nested hide() finds
        // no panel. Deletion is deferred because this can run inside the click handler of a button
        // that belongs to the panel.
        QWidget* panel = m_panel;
        m_panel = nullptr;
        m_view = nullptr;
        panel->hide();
        panel->deleteLater();
    }
}

void ShortcutOverlayManager::openShortcutsSettings() {
    // The panel stays above other windows and would cover the settings.
    hide();
    if (m_deps.openShortcutsPreferences)
        m_deps.openShortcutsPreferences();
}

void ShortcutOverlayManager::setupEscapeMonitors() {
    // Clearing first keeps a repeated show() from starting the key monitor twice.
    removeEscapeMonitors();
    qApp->installEventFilter(this);
    m_localEscapeMonitor = true;
    if (m_deps.keyMonitor) {
        QPointer<ShortcutOverlayManager> self(this);
        m_globalEscapeMonitor = m_deps.keyMonitor->start([self](const KeyEvent& event) {
            if (event.keyCode != VirtualKey::escape || !self)
                return;
            // Widgets may be touched only on the main thread, so the hide is handed over to it;
            // the manager may be gone by the time it runs, hence the second test.
            MainThread::async(self.data(), [self] {
                if (self)
                    self->hide();
            });
        });
    }
}

void ShortcutOverlayManager::removeEscapeMonitors() {
    if (m_localEscapeMonitor) {
        qApp->removeEventFilter(this);
        m_localEscapeMonitor = false;
    }
    if (m_globalEscapeMonitor && m_deps.keyMonitor) {
        m_deps.keyMonitor->stop();
        m_globalEscapeMonitor = false;
    }
}

bool ShortcutOverlayManager::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        hide();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
