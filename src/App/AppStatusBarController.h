#pragma once

#include "DeepLinkTargets.h"
#include "MenuBarIconStyle.h"
#include "MenuBarItemKind.h"
#include "TrayImageComposer.h"

#include "Features/Preferences/PreferencesTab.h"
#include "Services/Diagnostics/DiagnosticLogEntry.h"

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
    // Adds or removes the status item as ApplicationSettings::showMenuBarIcon says (the configuration import
    // calls it).
    void syncStatusItemVisibility();
    bool isMenuBarIconVisible() const { return m_statusItem != nullptr; }
    void setProcessing(bool processing);
    bool isProcessing() const { return m_isProcessing; }
    void openPreferencesWindow(std::optional<PreferencesTab> tab);
    DeepLinkTargets* screenCaptureViewModel() const { return m_viewModel; }
    void stopRecording();

    static QString menuBarTitleString(RecordingState state, const QString& duration, bool showTime);
    bool showsRecordingTimeOnMenuBar() const;
    bool isHoverBarVisible() const;
    // The recording bar found no place outside the recorded rectangle: the icon is the stop control.
    void setRecordingBarHiddenForRoom(bool hidden);

    // What the status item shows now.
    QSystemTrayIcon* statusItem() const { return m_statusItem.get(); }
    // The menu as it was last shown; built now when it never was.
    QMenu* menu();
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
    void removeStatusItem();
    void renderStatusItem();
    void scheduleRenderStatusItem();
    void observeRecordingState();
    void showMenu();
    void updateTrayIcon();
    TrayImage trayImage() const;
    QString statusItemTooltip(const RecordingStatus& status) const;
    bool isMenuBarActingAsStopControl() const;
    void presentPreferencesWindow(std::optional<PreferencesTab> tab);
    void windowDidClose(QWidget* window);
    void syncTrackedPreferencesWindowExclusion();
    void removeTrackedPreferencesWindowExclusion();

    void buildMenu();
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
    TrayImageComposer m_composer;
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
    bool m_buttonKeepsColours = false;
    bool m_showingStopImage = false;
    bool m_recordingBarHiddenForRoom = false;
    QString m_title;
};
