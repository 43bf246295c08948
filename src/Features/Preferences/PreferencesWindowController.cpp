/*
 * Makes, shows and titles the single settings window. show() first settles the tab in the
 * navigation state, then finds or makes the window, places it if it was hidden and asks for
 * activation. The window holds a PreferencesView on the same navigation state and registry, so the
 * tab chosen by show() reaches the view without a direct call, and the view's paneChanged comes
 * back to set the title.
 */
#include "PreferencesWindowController.h"

#include "PreferencesNavigationState.h"
#include "PreferencesPaneRegistry.h"
#include "PreferencesView.h"

#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Appearance/ThemeManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Closing only hides it: an accepted close would also destroy the native window, and every
// later request must bring back the same one.
class PreferencesWindow final : public QWidget {
public:
    PreferencesWindow() : QWidget(nullptr, Qt::Window) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        hide();
    }
};

} // namespace

PreferencesWindowController::PreferencesWindowController(PreferencesNavigationState& navigation,
                                                         PreferencesPaneRegistry& registry,
                                                         ThemeManager* theme, QObject* parent)
    : QObject(parent), m_navigation(navigation), m_registry(registry), m_theme(theme) {}

PreferencesWindowController::~PreferencesWindowController() {
    // m_window is a QPointer, null when no window was made, and deleting null does nothing. The
    // view goes with the window as its child.
    delete m_window;
}

PreferencesWindowController& PreferencesWindowController::shared() {
    // Kept for the life of the process, as its window is.
    static auto* controller = new PreferencesWindowController(
        PreferencesNavigationState::shared(), PreferencesPaneRegistry::shared(), &ThemeManager::shared());
    return *controller;
}

QWidget* PreferencesWindowController::show(std::optional<PreferencesTab> tab) {
    if (tab) {
        if (m_registry.contains(*tab)) {
            // Selected before makeWindow, so a new view opens on this tab instead of building the
            // remembered pane first and throwing it away.
            m_navigation.select(*tab);
        } else {
            logWarning(DiagnosticLogCategory::preferences,
                       QStringLiteral("Requested feature is not part of this build"),
                       LogContext{{QStringLiteral("feature"), toRaw(*tab)}});
            m_navigation.select(PreferencesTab::general);
        }
    }
    QWidget* window = m_window ? m_window.data() : makeWindow();
    // A visible window keeps the place the user gave it.
    if (!window->isVisible()) {
        const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect available = screen->availableGeometry();
            // On a 1920 by 1080 area at the origin, center() is (959, 539), so a window of 800 by
            // 620 goes to (559, 229).
            window->move(available.center() - QPoint(window->width() / 2, window->height() / 2));
        }
        window->show();
    }
    window->raise();
    window->activateWindow();
    WindowSystem::requestActivation(window);
    return window;
}

QWidget* PreferencesWindowController::makeWindow() {
    m_window = new PreferencesWindow;
    m_window->setObjectName(QStringLiteral("PreferencesWindow"));
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setMinimumSize(minimumContentSize);
    m_window->resize(defaultContentSize);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new PreferencesView(m_navigation, m_registry, m_theme, m_window);
    layout->addWidget(m_view);
    connect(m_view, &PreferencesView::paneChanged, this, &PreferencesWindowController::updateTitle);
    // The view showed its first pane in its constructor, before the connection above was made, so
    // the first title is set by hand.
    updateTitle();
    return m_window;
}

void PreferencesWindowController::updateTitle() {
    // Linux title bars show the window title: it names the pane, as a navigation title would.
    m_window->setWindowTitle(
        QStringLiteral("%1 — Zelk Rovozizoro").arg(PreferencesTabs::title(m_view->shownTab())));
}
