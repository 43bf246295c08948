#pragma once

#include "Features/History/Models/HistoryFloatingTimeFilter.h"
#include "Features/History/Models/HistoryPanelPosition.h"
#include "HistoryFloatingLayout.h"
#include "HistoryFloatingPanelController.h"
#include "Platform/Keyboard/ShortcutConfig.h"
#include "Services/Cloud/CloudError.h"
#include "Services/Cloud/CloudUploadResult.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/History/CaptureHistoryRecord.h"
#include "Services/History/HistorySettings.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class KeyEventMonitor;
class UserDefaults;

// A history record's upload badge.
enum class HistoryCloudUploadState { uploading, completed };

// The one owner of the floating history panel: its settings (in the defaults, written on every
// change), whether it shows and is pinned, the expanded filters, the per-record upload badges and
// the upload itself. The tray's history item, the history hot key and the history route call
// toggle().
class HistoryFloatingManager : public QObject {
    Q_OBJECT
public:
    static const ShortcutConfig defaultToggleModeShortcut; // Command-E, Ctrl+E in our windows

    // Badge timings, in milliseconds.
    static constexpr int minimumUploadingBadgeMs = 600;
    static constexpr int completedBadgeMs = 1400;

    struct CloudUploading {
        std::function<bool()> isConfigured;
        std::function<QCoro::Task<CloudResult<CloudUploadResult>>(QUrl)> upload;
    };

    struct Dependencies {
        UserDefaults* defaults = nullptr;
        HistoryFloatingPanelController::Dependencies panel; // its key targets are filled in here
        // Builds the one content view on the first presentation.
        std::function<QWidget*(HistoryFloatingManager&)> makeContent;
        // Escape typed in other applications, watched only while the panel shows; may be null.
        KeyEventMonitor* escapeMonitor = nullptr;
        CloudUploading cloud;
        std::function<void(const QString&)> copyText;
        std::function<void(const QString& message, AppToastStyle style, int durationMs)> showToast;
        std::function<void(const QString& sound)> playSound;
        // The clock and the timers of the badges; tests run them by hand.
        std::function<qint64()> nowMs;
        std::function<void(int delayMs, std::function<void()>)> schedule;
    };

    explicit HistoryFloatingManager(Dependencies dependencies, QObject* parent = nullptr);
    ~HistoryFloatingManager() override;

    // The application's instance, once installed.
    static HistoryFloatingManager* shared();
    static void setShared(HistoryFloatingManager* manager);

    // Settings.
    HistoryPanelPosition position() const { return m_position; }
    void setPosition(HistoryPanelPosition position);
    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled);
    std::optional<CaptureHistoryType> defaultFilter() const { return m_defaultFilter; }
    void setDefaultFilter(std::optional<CaptureHistoryType> filter);
    qint64 maxDisplayedItems() const { return m_maxDisplayedItems; }
    void setMaxDisplayedItems(qint64 count);
    double panelScale() const { return m_panelScale; }
    void setPanelScale(double scale);
    qint64 autoClearDays() const { return m_autoClearDays; }
    void setAutoClearDays(qint64 days);
    std::optional<ShortcutConfig> toggleModeShortcut() const { return m_toggleModeShortcut; }
    void setToggleModeShortcut(std::optional<ShortcutConfig> shortcut);
    bool isToggleModeShortcutEnabled() const { return m_isToggleModeShortcutEnabled; }
    void setToggleModeShortcutEnabled(bool enabled);
    void resetToggleModeShortcut();

    // Presentation.
    HistoryFloatingPresentationMode presentationMode() const { return m_presentationMode; }
    bool isPinned() const { return m_isPinned; }
    std::optional<CaptureHistoryType> expandedFilter() const { return m_expandedFilter; }
    HistoryFloatingTimeFilter expandedTimeFilter() const { return m_expandedTimeFilter; }
    QString searchText() const { return m_searchText; }
    // The expanded grid's own filters; the search text as typed (the search model trims it).
    void setSearchText(const QString& text);
    void setExpandedFilter(std::optional<CaptureHistoryType> filter);
    void setExpandedTimeFilter(HistoryFloatingTimeFilter filter);

    void toggle();
    void showCompact();
    // Opens the grid with an empty search and all times; the type filter is `initialFilter`, else
    // the one chosen last, else the default.
    void showExpanded(std::optional<CaptureHistoryType> initialFilter = std::nullopt);
    void collapse();
    void togglePresentationMode();
    void togglePin();
    void hide();
    void focusPanel();
    void refreshPanel();
    // Runs `body` with focus loss and Escape closing suspended until the event after it.
    void performModalInteraction(const std::function<void()>& body);
    // Suspends them until the event after the returned function runs: for a question that answers
    // later.
    std::function<void()> beginModalInteraction();
    bool isModalInteractionActive() const { return m_modalInteractionSuppressionCount > 0; }

    // Uploads.
    // The desktop asks for reduced motion; read anew at each use.
    bool reducesMotion() const { return m_deps.panel.reduceMotion && m_deps.panel.reduceMotion(); }
    bool isCloudConfigured() const { return m_deps.cloud.isConfigured && m_deps.cloud.isConfigured(); }
    void uploadToCloud(const CaptureHistoryRecord& record);
    std::optional<HistoryCloudUploadState> cloudUploadState(const CaptureHistoryRecord& record) const;

    HistoryFloatingPanelController& panelController() { return *m_panelController; }
    QWidget* panelContentView() const { return m_panelContentView; }
    QSizeF preferredPanelSize() const;
    double preferredCornerRadius() const;

Q_SIGNALS:
    void settingsChanged();
    void presentationChanged(); // mode or pin
    void cloudUploadStatesChanged();
    void searchTextChanged();
    void expandedFilterChanged();
    void expandedTimeFilterChanged();

private:
    void loadSettings();
    // A key written by another holder (the configuration file, a settings pane) applied here.
    void applyStoredSetting(const QString& key);
    void presentCurrentMode();
    void handlePanelDidResignKey();
    void setupEscapeMonitors();
    void removeEscapeMonitors();
    bool handleLocalEscape();
    QRectF activeVisibleFrame() const;
    void setUploadState(const QUuid& id, std::optional<HistoryCloudUploadState> state);
    void markCloudUploadCompleted(const QUuid& id);
    QCoro::Task<void> runUpload(CaptureHistoryRecord record, quint64 generation, qint64 startedAt);

    Dependencies m_deps;
    HistoryPanelPosition m_position = HistoryPanelPosition::topCenter;
    bool m_isEnabled = true;
    std::optional<CaptureHistoryType> m_defaultFilter;
    qint64 m_maxDisplayedItems = 10;
    double m_panelScale = 1.0;
    qint64 m_autoClearDays = 0;
    std::optional<ShortcutConfig> m_toggleModeShortcut;
    bool m_isToggleModeShortcutEnabled = true;
    HistoryFloatingPresentationMode m_presentationMode = HistoryFloatingPresentationMode::compact;
    std::optional<CaptureHistoryType> m_expandedFilter;
    HistoryFloatingTimeFilter m_expandedTimeFilter = HistoryFloatingTimeFilter::all;
    QString m_searchText;
    bool m_isPinned = false;
    QHash<QUuid, HistoryCloudUploadState> m_cloudUploadStates;
    // Each start of an upload or of a badge clearing gets a new generation; a late step of an
    // older one does nothing.
    QHash<QUuid, quint64> m_uploadGenerations;
    QHash<QUuid, quint64> m_clearGenerations;
    quint64 m_nextGeneration = 0;
    std::unique_ptr<HistoryFloatingPanelController> m_panelController;
    QPointer<QWidget> m_panelContentView;
    bool m_escapeMonitorsInstalled = false;
    int m_modalInteractionSuppressionCount = 0;
};
