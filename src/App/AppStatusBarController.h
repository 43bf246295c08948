#pragma once

#include "DeepLinkTargets.h"
#include "MenuBarIconStyle.h"
#include "MenuBarItemKind.h"

#include "Features/Preferences/PreferencesTab.h"
#include "Services/Diagnostics/DiagnosticLogEntry.h"

#include <QDateTime>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>

class ApplicationActivation;
class MenuBarCustomizationStore;
class MenuBarIconRenderer;
class QAction;
class QMenu;
class QTimer;
class QWidget;
class UpdaterManager;
class UserDefaults;

// The status item (a tray icon) and its menu: the idle icon of the chosen style, the stop icon and
// the elapsed time while recording, a spinner while a capture is processed, clicks, and the
// settings window with its temporary task-bar presence.
class PreferencesNavigationState;

class AppStatusBarController : public QObject {
    Q_OBJECT
public:
    // Event-flag values of the menu key-equivalent modifiers.
    enum MenuModifier : quint64 {
        shiftModifier = 1ull << 17,
        controlModifier = 1ull << 18,
        optionModifier = 1ull << 19,
        commandModifier = 1ull << 20,
    };

    struct Dependencies {
        UserDefaults* defaults = nullptr;
        MenuBarCustomizationStore* store = nullptr;
        MenuBarIconRenderer* renderer = nullptr;
        ApplicationActivation* activation = nullptr;
        // Shows the settings window at a pane (none: the pane last shown) and returns it.
        std::function<QWidget*(std::optional<PreferencesTab>)> showPreferencesWindow;
        std::function<void()> terminate;
        // Opens a built menu at the pointer; tests look at it instead.
        std::function<void(QMenu*)> presentMenu;
        // Selects the requested pane before the window opens; none: the pane is not recorded.
        PreferencesNavigationState* navigation = nullptr;
    };

    explicit AppStatusBarController(Dependencies deps, QObject* parent = nullptr);
    ~AppStatusBarController() override;
    // The application's instance over the standard settings.
    static AppStatusBarController& shared();

    void setup(DeepLinkTargets* viewModel, UpdaterManager* updater);
    void setMenuBarIconVisible(bool visible);
    bool isMenuBarIconVisible() const { return m_statusItem != nullptr; }
    void setProcessing(bool processing);
    bool isProcessing() const { return m_isProcessing; }
    void openPreferencesWindow(std::optional<PreferencesTab> tab);
    DeepLinkTargets* screenCaptureViewModel() const { return m_viewModel; }
    void stopRecording();

    static QString menuBarTitleString(RecorderState state, const QString& duration, bool showTime);
    bool showsRecordingTimeOnMenuBar() const;
    bool isHoverBarVisible() const;

    // "Super+Shift+A" for a system-wide shortcut, "Ctrl+Q" for one of our own windows.
    static QString keyEquivalentText(const QString& key, quint64 modifierMask, bool systemWide);
    static quint64 menuModifierFlags(quint32 carbonModifiers);

    // What the status item shows now.
    QSystemTrayIcon* statusItem() const { return m_statusItem.get(); }
    QMenu* menu() const { return m_menu.get(); }
    QString statusItemTitle() const { return m_title; }
    QString statusItemTooltip() const { return m_statusItem ? m_statusItem->toolTip() : QString(); }
    bool isShowingStopImage() const { return m_showingStopImage; }
    bool hasSpinner() const { return m_spinnerTimer != nullptr; }
    // The tray icon as drawn at `side` pixels.
    QImage renderedIcon(int side) const;
    std::optional<quint32> trackedPreferencesExcludedWindowID() const { return m_excludedWindowID; }
    bool didElevateForSettings() const { return m_didElevateForSettings; }

public Q_SLOTS:
    // Fed by the recorder on every change of its state and of its elapsed time.
    void recorderStateDidChange();
    void recorderElapsedDidChange();
    // A click on the status item: left (the primary activation) or right (the context request).
    void statusBarButtonClicked(Qt::MouseButton button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncStatusItemVisibility();
    void removeStatusItem();
    void renderStatusItem();
    void scheduleRenderStatusItem();
    void observeRecordingState();
    void showMenu();
    void updateTrayIcon();
    std::optional<QImage> idleStatusImage();
    std::optional<QImage> recordingStopImage();
    QString statusItemTooltip(const RecordingStatus& status) const;
    bool isMenuBarActingAsStopControl() const;
    void presentPreferencesWindow(std::optional<PreferencesTab> tab);
    void windowDidClose(QWidget* window);
    void syncTrackedPreferencesWindowExclusion();
    void removeTrackedPreferencesWindowExclusion();

    void buildMenu();
    QAction* addItem(const QString& title, const char* handler, const QString& symbol, bool enabled,
                     void (AppStatusBarController::*action)());
    QAction* makeMenuItem(MenuBarItemKind kind);
    void applyConfiguredShortcut(QAction* item, const QString& kind);
    void configureOverlayMenuItem(QAction* item, const QString& base,
                                  const std::optional<OverlayMenuShortcut>& shortcut,
                                  const QString& parentKind);
    static void setKeyEquivalent(QAction* item, const QString& key, quint64 mask, bool systemWide);
    void logMenuAction(const QString& action, LogContext context = {});

    void stopRecordingAction();
    void togglePauseRecordingAction();
    void captureAreaAction();
    void captureAreaAnnotateAction();
    void captureApplicationAction();
    void captureFullscreenAction();
    void captureActiveWindowAction();
    void captureScrollingAction();
    void captureOCRAction();
    void captureSmartElementAction();
    void captureObjectCutoutAction();
    void recordScreenAction();
    void recordApplicationAction();
    void openAnnotateAction();
    void openCombineImagesAction();
    void editVideoAction();
    void openCloudUploadsAction();
    void openHistoryAction();
    void showShortcutListAction();
    void grantPermissionAction();
    void showPendingFeatureIntroAction();
    void openPreferencesAction();
    void quitAction();

    RecordingStatus recorder() const;

    Dependencies m_deps;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::optional<QImage> m_cachedIdleStatusImage;
    std::optional<MenuBarIconStyle> m_cachedIdleStatusStyle;
    std::optional<QDateTime> m_cachedCustomIconDate;
    std::optional<std::optional<QImage>> m_recordingStopImage; // made at most once
    std::unique_ptr<QMenu> m_menu;
    DeepLinkTargets* m_viewModel = nullptr;
    UpdaterManager* m_updater = nullptr;
    bool m_didElevateForSettings = false;
    QPointer<QWidget> m_trackedPreferencesWindow;
    std::optional<quint32> m_excludedWindowID;
    QTimer* m_spinnerTimer = nullptr;
    int m_spinnerPhase = 0;
    bool m_isProcessing = false;
    bool m_isStatusItemRenderScheduled = false;
    bool m_observing = false;

    // The button as the tray icon draws it.
    std::optional<QImage> m_buttonImage;
    bool m_showingStopImage = false;
    QString m_title;
};
