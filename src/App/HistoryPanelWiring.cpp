/*
 * Builds the floating history panel on the first toggle and connects it to the app's shared
 * services; later toggles only switch the existing panel. The manager gets its services as
 * pointers and callbacks, and so does the window controller that carries out the actions on
 * records. Both are registered as shared objects, which is how the content view and the delete
 * question find them. The escape monitor has to be installed before the first toggle, because that
 * is the only time it is read.
 */
#include "HistoryPanelWiring.h"

#include "VideoEditorWiring.h"

#include "App/AppTeardown.h"

#include "Features/Annotate/AnnotateManager.h"
#include "Features/History/Components/HistoryFloatingContentView.h"
#include "Features/History/HistoryWindowController.h"
#include "Features/History/Managers/HistoryFloatingManager.h"
#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Platform/Desktop/DesktopMotion.h"
#include "Platform/FileManager/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Annotation/AnnotationSessionStore.h"
#include "Services/Appearance/ThemeManager.h"
#include "Services/Clipboard/ClipboardHelper.h"
#include "Services/Cloud/CloudManager.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/History/CaptureHistoryStore.h"
#include "Services/History/HistoryThumbnailGenerator.h"
#include "Shared/Components/SheetMessageBox.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesHistory.h"
#include "Shared/Services/SoundManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace {

KeyEventMonitor* g_historyEscapeMonitor = nullptr;
// Set once and never cleared, so the manager and the controller are built a single time per
// process.
bool g_historyInstalled = false;

// Takes milliseconds, while the toast manager is given seconds: 1500 becomes 1.5.
void showHistoryToast(const QString& message, AppToastStyle style, int durationMs) {
    AppToastManager::shared().show(message, style, AppToastPosition::bottomCenter, durationMs / 1000.0,
                                   AppToastVariant::compact, AppToastIconMode::symbol);
}

// Asks before records are deleted and reports the answer through the callback, true only for the
// delete button. The file name is read only when there is exactly one record; any other count
// takes the plural title.
void confirmHistoryDelete(const QList<CaptureHistoryRecord>& records,
                          const std::function<void(bool)>& confirmed) {
    HistoryFloatingManager* manager = HistoryFloatingManager::shared();
    // Without a manager the box simply has no parent.
    QWidget* panel = manager ? manager->panelController().panel() : nullptr;
    // On the heap, because the box is handed to SheetMessageBox::open below rather than tied to
    // this scope.
    auto* owned = new QMessageBox(panel);
    QMessageBox& box = *owned;
    box.setObjectName(QStringLiteral("historyDeleteConfirmation"));
    box.setIcon(QMessageBox::Warning);
    // One card's question names its file.
    const QString question = records.size() == 1
                                 ? L10n::PreferencesHistory::deleteOneAlertTitle(records.first().fileName)
                                 : L10n::PreferencesHistory::deleteSelectedAlertTitle();
    box.setWindowTitle(question);
    box.setText(question);
    box.setInformativeText(L10n::PreferencesHistory::deleteSelectedAlertMessage(int(records.size())));
    QPushButton* remove = box.addButton(L10n::Common::deleteAction(), QMessageBox::DestructiveRole);
    remove->setAccessibleName(L10n::Common::deleteAction());
    QPushButton* cancel = box.addButton(L10n::Common::cancel(), QMessageBox::RejectRole);
    // Enter confirms the deletion, while Escape counts as Cancel and so answers false.
    box.setDefaultButton(remove);
    box.setEscapeButton(cancel);
    // Over the panel, which floats above ordinary windows.
    WindowSystem::setKeptAbove(&box, true);
    box.setWindowModality(Qt::ApplicationModal);
    // The callback is captured by copy, since the reference passed in may no longer be valid when
    // a button is clicked.
    SheetMessageBox::open(owned, nullptr,
                          [remove, confirmed](QAbstractButton* clicked) { confirmed(clicked == remove); });
}

} // namespace

// An appearance chosen in the app wins; the system's is used only when none is set.
bool HistoryPanelWiring::isDark() {
    const ThemeManager& theme = ThemeManager::shared();
    return theme.windowAppearance().value_or(theme.systemAppearance()) == ColorScheme::dark;
}

// Only stores the pointer. A call after the first toggle does not reach the manager already built.
void HistoryPanelWiring::install(KeyEventMonitor* escapeMonitor) {
    g_historyEscapeMonitor = escapeMonitor;
}

void HistoryPanelWiring::toggle() {
    if (!g_historyInstalled) {
        // Set before the building starts, so a toggle arriving during it would not build a second
        // set.
        g_historyInstalled = true;
        HistoryFloatingManager::Dependencies deps;
        deps.defaults = &UserDefaults::standard();
        deps.escapeMonitor = g_historyEscapeMonitor;
        deps.panel.reduceMotion = [] { return DesktopMotion::reducesMotion(); };
        // The hosted cloud counts once it has answered, as on the editors' bars and the cards.
        deps.cloud.isConfigured = [] { return CloudManager::shared().canUpload(); };
        deps.cloud.upload = [](QUrl url) { return CloudManager::shared().upload(std::move(url)); };
        deps.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
        deps.showToast = showHistoryToast;
        deps.playSound = [](const QString& name) { SoundManager::shared().play(name); };
        // The controller is looked up when this callback runs, not when it is assigned. It is
        // registered only at the end of this block, so content made earlier would not get it.
        deps.makeContent = [](HistoryFloatingManager& manager) -> QWidget* {
            HistoryFloatingContentView::Dependencies content;
            content.manager = &manager;
            content.controller = HistoryWindowController::shared();
            content.store = &CaptureHistoryStore::shared();
            content.defaults = &UserDefaults::standard();
            // Passed as a function rather than a value, so the view can ask again after the
            // appearance changes.
            content.isDark = HistoryPanelWiring::isDark;
            content.hasCompositingManager = [] { return WindowSystem::hasCompositingManager(); };
            auto* view = new HistoryFloatingContentView(content);
            // A change of the desktop's colour scheme or of the chosen appearance redraws it.
            QObject::connect(&ThemeManager::shared(), &ThemeManager::systemAppearanceChanged, view,
                             &HistoryFloatingContentView::restyle);
            // The view is the receiver in both connections, so they end when it is destroyed. Both
            // signals are needed because isDark depends on the chosen appearance and on the
            // system's.
            QObject::connect(&ThemeManager::shared(), &ThemeManager::preferredAppearanceChanged, view,
                             &HistoryFloatingContentView::restyle);
            return view;
        };
        auto* manager = new HistoryFloatingManager(std::move(deps), qApp);
        // Registered before the toggle at the end, which reaches the manager through shared().
        HistoryFloatingManager::setShared(manager);
        AppTeardown::deleteAtExit(manager);

        HistoryWindowController::Dependencies actions;
        // The controller works on this same manager, so the manager has to be built first.
        actions.manager = manager;
        actions.restoreHistoryItem = [](CaptureHistoryRecord record) {
            return QuickAccessManager::shared().restoreHistoryItem(std::move(record));
        };
        actions.openAnnotation = [](const QuickAccessItem& item) {
            AnnotateManager::shared().openAnnotation(item);
        };
        // A GIF comes back as a card of its own kind: its file opens the editor.
        actions.openVideoEditor = [](const QuickAccessItem& item) {
            // Videos are passed on as the whole item, anything else by its URL alone.
            if (item.isVideo())
                VideoEditorWiring::manager().openEditor(item);
            else
                VideoEditorWiring::manager().openEditor(item.url);
        };
        actions.clipboard = &ClipboardHelper::shared();
        actions.fileManager = &FileManager::shared();
        actions.store = &CaptureHistoryStore::shared();
        actions.thumbnails = &HistoryThumbnailGenerator::shared();
        actions.deleteAnnotationSession = [](const QUrl& url) {
            AnnotationSessionStore::shared().deleteSession(url);
        };
        actions.confirmDelete = confirmHistoryDelete;
        actions.showToast = showHistoryToast;
        HistoryWindowController::setShared(new HistoryWindowController(std::move(actions)));
    }
    // Runs on every call, the first included, so the toggle that builds the panel also switches
    // it.
    HistoryFloatingManager::shared()->toggle();
}
