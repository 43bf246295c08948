/*
 * Drives the floating history panel: its stored settings, its compact and expanded presentations,
 * pinning, the ways it closes, and the cloud upload badges of its records. The show methods set
 * the mode and filters, then presentCurrentMode hands content, size and position to the panel
 * controller and restarts the Escape monitor. Setters change the member first, then store the
 * value and signal, and changes made in the defaults come back through applyStoredSetting. A modal
 * interaction count keeps the panel open while a dialog has the focus. Uploads and badge timers
 * carry generation numbers, so a late step can tell that it is outdated.
 */
#include "HistoryFloatingManager.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/KeyEventMonitor.h"
#include "Platform/Keyboard/VirtualKey.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Services/History/HistorySettings.h"
#include "Shared/Localization/Texts/CloudOperation.h"
#include "Shared/Localization/Texts/PreferencesHistory.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

const ShortcutConfig HistoryFloatingManager::defaultToggleModeShortcut{14, ModifierBits::command};

namespace {

constexpr auto history = DiagnosticLogCategory::history;
constexpr auto cloud = DiagnosticLogCategory::cloud;

// Not owned; the destructor clears it when it still points to the manager being destroyed.
HistoryFloatingManager* g_shared = nullptr;

QString modeText(HistoryFloatingPresentationMode mode) {
    return mode == HistoryFloatingPresentationMode::compact ? QStringLiteral("compact")
                                                            : QStringLiteral("expanded");
}

} // namespace

HistoryFloatingManager* HistoryFloatingManager::shared() {
    return g_shared;
}

void HistoryFloatingManager::setShared(HistoryFloatingManager* manager) {
    g_shared = manager;
}

HistoryFloatingManager::HistoryFloatingManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    if (!m_deps.nowMs)
        m_deps.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // The timer has the manager as its context object, so a step still waiting when the manager is
    // destroyed is dropped.
    if (!m_deps.schedule)
        m_deps.schedule = [this](int delayMs, std::function<void()> step) {
            QTimer::singleShot(delayMs, this, std::move(step));
        };
    // A copy takes the manager's own callbacks, replacing what the caller put in those fields.
    // m_deps.panel stays as given, and activeVisibleFrame reads it later.
    HistoryFloatingPanelController::Dependencies panel = m_deps.panel;
    // The callbacks hold a guarded pointer, because the panel controller may still call them when
    // the manager is going away.
    QPointer<HistoryFloatingManager> self(this);
    panel.keys.togglePin = [self] {
        if (self)
            self->togglePin();
    };
    panel.keys.togglePresentationMode = [self] {
        if (self)
            self->togglePresentationMode();
    };
    // Asked for at call time, so a changed shortcut works without wiring the panel again. No value
    // means that no key switches the mode.
    panel.keys.toggleModeShortcut = [self]() -> std::optional<ShortcutConfig> {
        if (!self || !self->m_isToggleModeShortcutEnabled)
            return std::nullopt;
        return self->m_toggleModeShortcut;
    };
    panel.keys.escape = [self] { return self && self->handleLocalEscape(); };
    panel.isPinned = [self] { return self && self->m_isPinned; };
    m_panelController = std::make_unique<HistoryFloatingPanelController>(std::move(panel));
    m_panelController->onPanelDidResignKey = [self] {
        if (self)
            self->handlePanelDidResignKey();
    };
    // Must follow the creation of the panel controller, since setEnabled and setPosition use it.
    // The connection comes after loading, so the values the setters write back here don't run
    // through applyStoredSetting.
    loadSettings();
    connect(m_deps.defaults, &UserDefaults::valueChanged, this, &HistoryFloatingManager::applyStoredSetting);
}

// Takes over a setting changed in the defaults. The branches that call a setter first compare with
// the current member. As setters update the member before they store it, a notification caused by
// their own write finds equal values and the loop ends there.
void HistoryFloatingManager::applyStoredSetting(const QString& key) {
    UserDefaults& d = *m_deps.defaults;
    if (HistorySettings::floatingEnabled.isKey(key)) {
        if (const auto v = d.optionalBool(key); v && *v != m_isEnabled)
            setEnabled(*v);
    } else if (HistorySettings::floatingPosition.isKey(key)) {
        if (const auto raw = d.optionalString(key))
            if (const auto p = fromRaw<HistoryPanelPosition>(*raw); p && *p != m_position)
                setPosition(*p);
    } else if (HistorySettings::floatingDefaultFilter.isKey(key)) {
        const auto raw = d.optionalString(key);
        const std::optional<CaptureHistoryType> filter =
            raw ? fromRaw<CaptureHistoryType>(*raw) : std::nullopt;
        // A missing value means no filter and is taken over, while text that names no known type
        // is ignored and leaves the current filter.
        if ((!raw || filter) && filter != m_defaultFilter)
            setDefaultFilter(filter);
    } else if (HistorySettings::floatingMaxDisplayedItems.isKey(key)) {
        if (const auto v = d.optionalInteger(key); v && *v != m_maxDisplayedItems)
            setMaxDisplayedItems(*v);
    } else if (HistorySettings::floatingScale.isKey(key)) {
        // An out-of-range value gets corrected in the store too: 2.0 becomes 1.4 in setPanelScale,
        // which writes 1.4 back.
        if (const auto v = d.optionalDouble(key); v && *v != m_panelScale)
            setPanelScale(*v);
    } else if (HistorySettings::floatingAutoClearDays.isKey(key)) {
        if (const auto v = d.optionalInteger(key); v && *v != m_autoClearDays)
            setAutoClearDays(*v);
    } else if (HistorySettings::toggleModeShortcutEnabled.isKey(key)) {
        if (const auto v = d.optionalBool(key); v && *v != m_isToggleModeShortcutEnabled)
            setToggleModeShortcutEnabled(*v);
    } else if (key == HistorySettings::toggleModeShortcutKey) {
        // A removed key is the default again at the next launch; until then the key stays cleared.
        const std::optional<ShortcutConfig> stored =
            d.hasStoredValue(key) ? ShortcutConfig::fromJson(d.data(key)) : std::nullopt;
        // Sets the member directly, since the store already holds the new state. Data that can't
        // be parsed leaves the current shortcut in place.
        if (d.hasStoredValue(key) && stored && stored != m_toggleModeShortcut)
            m_toggleModeShortcut = stored;
        else if (!d.hasStoredValue(key))
            m_toggleModeShortcut = std::nullopt;
        Q_EMIT settingsChanged();
    }
}

// The Escape monitor is stopped first, while its dependency is still there. The panel controller
// goes before the content view, so it can't touch a deleted view.
HistoryFloatingManager::~HistoryFloatingManager() {
    removeEscapeMonitors();
    if (g_shared == this)
        g_shared = nullptr;
    m_panelController.reset();
    delete m_panelContentView.data();
}

// Reads through the setters, so loading also stores the values again and emits settingsChanged.
// Position and default filter are set only when the stored text is valid; otherwise the members
// keep their initial values and the store is left alone.
void HistoryFloatingManager::loadSettings() {
    UserDefaults& d = *m_deps.defaults;
    setEnabled(HistorySettings::floatingEnabled.read(d));
    if (const auto raw = d.optionalString(HistorySettings::floatingPosition.name()))
        if (const auto position = fromRaw<HistoryPanelPosition>(*raw))
            setPosition(*position);
    if (const auto raw = d.optionalString(HistorySettings::floatingDefaultFilter.name()))
        if (const auto filter = fromRaw<CaptureHistoryType>(*raw))
            setDefaultFilter(*filter);
    setMaxDisplayedItems(HistorySettings::floatingMaxDisplayedItems.read(d));
    setAutoClearDays(HistorySettings::floatingAutoClearDays.read(d));
    const std::optional<double> storedScale = HistorySettings::floatingScale.stored(d);
    setPanelScale(storedScale ? HistoryFloatingLayout::clampedScale(*storedScale) : 1.0);
    // Assigned without the setter, so no expandedFilterChanged is emitted for the starting value.
    m_expandedFilter = m_defaultFilter;
    m_isToggleModeShortcutEnabled = HistorySettings::toggleModeShortcutEnabled.read(d);
    const QByteArray data = d.data(HistorySettings::toggleModeShortcutKey);
    const std::optional<ShortcutConfig> stored = d.hasStoredValue(HistorySettings::toggleModeShortcutKey)
                                                     ? ShortcutConfig::fromJson(data)
                                                     : std::nullopt;
    // A missing shortcut and an unreadable one both give the default, which isn't written to the
    // store.
    m_toggleModeShortcut = stored.value_or(defaultToggleModeShortcut);
    logDebug(history, QStringLiteral("Floating history settings loaded"),
             LogContext{{QStringLiteral("enabled"), LogText::flag(m_isEnabled)},
                        {QStringLiteral("position"), toRaw(m_position)},
                        {QStringLiteral("maxDisplayedItems"), QString::number(m_maxDisplayedItems)}});
}

void HistoryFloatingManager::setEnabled(bool enabled) {
    m_isEnabled = enabled;
    m_deps.defaults->set(HistorySettings::floatingEnabled.name(), enabled);
    Q_EMIT settingsChanged();
    // Turning the setting off also closes an open panel, even an expanded or pinned one.
    if (!enabled)
        hide();
}

void HistoryFloatingManager::setPosition(HistoryPanelPosition position) {
    m_position = position;
    m_deps.defaults->set(HistorySettings::floatingPosition.name(), toRaw(position));
    Q_EMIT settingsChanged();
    // In expanded mode the panel isn't moved now; the position is kept and passed on by the next
    // presentCurrentMode.
    if (m_presentationMode == HistoryFloatingPresentationMode::compact)
        m_panelController->updatePosition(position);
}

void HistoryFloatingManager::setDefaultFilter(std::optional<CaptureHistoryType> filter) {
    m_defaultFilter = filter;
    // No filter has no stored form of its own: the key is removed, which applyStoredSetting reads
    // back as no filter.
    if (filter)
        m_deps.defaults->set(HistorySettings::floatingDefaultFilter.name(), toRaw(*filter));
    else
        m_deps.defaults->remove(HistorySettings::floatingDefaultFilter.name());
    Q_EMIT settingsChanged();
}

void HistoryFloatingManager::setMaxDisplayedItems(qint64 count) {
    m_maxDisplayedItems = count;
    m_deps.defaults->set(HistorySettings::floatingMaxDisplayedItems.name(), count);
    Q_EMIT settingsChanged();
}

void HistoryFloatingManager::setAutoClearDays(qint64 days) {
    m_autoClearDays = days;
    m_deps.defaults->set(HistorySettings::floatingAutoClearDays.name(), days);
    Q_EMIT settingsChanged();
}

// Stores the clamped scale, not the one passed in, and resizes the panel at once if it is visible.
// The reduction to fit the screen is worked out per presentation and never stored.
void HistoryFloatingManager::setPanelScale(double scale) {
    const double clamped = HistoryFloatingLayout::clampedScale(scale);
    m_panelScale = clamped;
    m_deps.defaults->set(HistorySettings::floatingScale.name(), clamped);
    Q_EMIT settingsChanged();
    refreshPanel();
}

void HistoryFloatingManager::setToggleModeShortcut(std::optional<ShortcutConfig> shortcut) {
    m_toggleModeShortcut = shortcut;
    if (shortcut)
        m_deps.defaults->set(HistorySettings::toggleModeShortcutKey, shortcut->toJson());
    else
        m_deps.defaults->remove(HistorySettings::toggleModeShortcutKey);
    Q_EMIT settingsChanged();
}

void HistoryFloatingManager::setToggleModeShortcutEnabled(bool enabled) {
    m_isToggleModeShortcutEnabled = enabled;
    HistorySettings::toggleModeShortcutEnabled.write(*m_deps.defaults, enabled);
    Q_EMIT settingsChanged();
}

// The shortcut is stored as an explicit value, so the key exists afterwards; removing the key
// would make applyStoredSetting clear the shortcut for this run.
void HistoryFloatingManager::resetToggleModeShortcut() {
    setToggleModeShortcut(defaultToggleModeShortcut);
    setToggleModeShortcutEnabled(true);
}

// Queried on each call, so size and corner radius follow the visible frame as it is when the panel
// is presented.
QRectF HistoryFloatingManager::activeVisibleFrame() const {
    if (m_deps.panel.activeVisibleFrame)
        return QRectF(m_deps.panel.activeVisibleFrame());
    return QRectF(HistoryFloatingPanelController::defaultActiveVisibleFrame());
}

QSizeF HistoryFloatingManager::preferredPanelSize() const {
    return HistoryFloatingLayout::panelSize(m_panelScale, m_presentationMode, activeVisibleFrame());
}

double HistoryFloatingManager::preferredCornerRadius() const {
    return HistoryFloatingLayout::cornerRadius(m_panelScale, m_presentationMode, activeVisibleFrame());
}

// Shows the panel or updates one already shown, as refreshPanel does. The content view is made on
// the first presentation and reused while it exists, so switching modes keeps the same view.
void HistoryFloatingManager::presentCurrentMode() {
    if (!m_panelContentView && m_deps.makeContent)
        m_panelContentView = m_deps.makeContent(*this);
    m_panelController->requestShow(HistoryFloatingPanelController::Presentation{
        m_panelContentView, preferredPanelSize(), m_position, preferredCornerRadius()});
    setupEscapeMonitors();
    logDebug(history, QStringLiteral("Floating history presented"),
             LogContext{{QStringLiteral("mode"), modeText(m_presentationMode)},
                        {QStringLiteral("position"), toRaw(m_position)}});
}

void HistoryFloatingManager::toggle() {
    logInfo(history, QStringLiteral("Floating history toggled"),
            LogContext{{QStringLiteral("isPresenting"), LogText::flag(m_panelController->isPresenting())},
                       {QStringLiteral("enabled"), LogText::flag(m_isEnabled)}});
    if (m_panelController->isPresenting()) {
        hide();
        return;
    }
    // The enabled setting governs the compact panel only; with it off, the toggle still opens the
    // expanded one.
    if (m_isEnabled)
        showCompact();
    else
        showExpanded();
}

void HistoryFloatingManager::showCompact() {
    if (!m_isEnabled) {
        logDebug(history, QStringLiteral("Floating history compact show skipped; disabled"));
        return;
    }
    m_presentationMode = HistoryFloatingPresentationMode::compact;
    // The mode is set and announced before the panel is presented, so directly connected listeners
    // have adapted by the time it is shown.
    Q_EMIT presentationChanged();
    presentCurrentMode();
}

void HistoryFloatingManager::showExpanded(std::optional<CaptureHistoryType> initialFilter) {
    // The order is the caller's filter, then the one last used in expanded mode, then the default.
    // An empty expanded filter counts as none chosen, so a default filter applies again on the
    // next opening.
    const std::optional<CaptureHistoryType> filter =
        initialFilter ? initialFilter : (m_expandedFilter ? m_expandedFilter : m_defaultFilter);
    setExpandedFilter(filter ? filter : m_defaultFilter);
    // Time filter and search text start fresh on each opening, unlike the type filter.
    // refreshPanel doesn't pass through here, so rescaling an open panel keeps the search.
    setExpandedTimeFilter(HistoryFloatingTimeFilter::all);
    setSearchText(QString());
    m_presentationMode = HistoryFloatingPresentationMode::expanded;
    Q_EMIT presentationChanged();
    logInfo(history, QStringLiteral("Floating history expanded"),
            LogContext{{QStringLiteral("filter"),
                        m_expandedFilter ? toRaw(*m_expandedFilter) : QStringLiteral("all")}});
    presentCurrentMode();
}

void HistoryFloatingManager::setSearchText(const QString& text) {
    // An unchanged text emits nothing, so a view that writes the same text back causes no further
    // round of updates. The two filter setters below follow the same rule.
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

void HistoryFloatingManager::setExpandedFilter(std::optional<CaptureHistoryType> filter) {
    if (filter == m_expandedFilter)
        return;
    m_expandedFilter = filter;
    Q_EMIT expandedFilterChanged();
}

void HistoryFloatingManager::setExpandedTimeFilter(HistoryFloatingTimeFilter filter) {
    if (filter == m_expandedTimeFilter)
        return;
    m_expandedTimeFilter = filter;
    Q_EMIT expandedTimeFilterChanged();
}

void HistoryFloatingManager::collapse() {
    // With the compact panel disabled there is nothing to collapse to, so the panel is hidden and
    // the mode stays as it was.
    if (m_isEnabled) {
        m_presentationMode = HistoryFloatingPresentationMode::compact;
        logDebug(history, QStringLiteral("Floating history collapsed"));
        Q_EMIT presentationChanged();
        presentCurrentMode();
        return;
    }
    logDebug(history, QStringLiteral("Floating history collapse routed to hide; disabled"));
    hide();
}

void HistoryFloatingManager::togglePresentationMode() {
    if (!m_isEnabled)
        return;
    if (m_presentationMode == HistoryFloatingPresentationMode::expanded)
        collapse();
    else
        showExpanded();
}

void HistoryFloatingManager::togglePin() {
    m_isPinned = !m_isPinned;
    m_panelController->updatePinnedState(m_isPinned);
    logInfo(history, m_isPinned ? QStringLiteral("Floating history pinned")
                                : QStringLiteral("Floating history unpinned"));
    Q_EMIT presentationChanged();
}

// A pin lasts for one showing. The old state is remembered because presentationChanged should
// report only a pin that was really lost, and it is emitted after the panel is hidden. The mode
// isn't reset here; the show methods set it.
void HistoryFloatingManager::hide() {
    const bool wasPinned = m_isPinned;
    m_isPinned = false;
    m_panelController->updatePinnedState(false);
    removeEscapeMonitors();
    m_panelController->hide();
    logDebug(history, QStringLiteral("Floating history hidden"));
    if (wasPinned)
        Q_EMIT presentationChanged();
}

void HistoryFloatingManager::focusPanel() {
    m_panelController->focus();
    logDebug(history, QStringLiteral("Floating history focused"));
}

void HistoryFloatingManager::refreshPanel() {
    // A hidden panel needs no update, as its size is computed anew when it is next presented.
    // Without this check, changing the scale in the settings would open the panel.
    if (!m_panelController || !m_panelController->isVisible())
        return;
    logDebug(history, QStringLiteral("Floating history refreshed"),
             LogContext{{QStringLiteral("mode"), modeText(m_presentationMode)}});
    presentCurrentMode();
}

void HistoryFloatingManager::handlePanelDidResignKey() {
    // A dialog opened from the panel takes the key focus away; hiding now would close the panel
    // beneath it.
    if (isModalInteractionActive()) {
        logDebug(history, QStringLiteral("Floating history resign-key ignored during modal interaction"));
        return;
    }
    if (m_isPinned) {
        logDebug(history, QStringLiteral("Floating history resign-key ignored while pinned"));
        return;
    }
    // Used for the log only. It is null when the focus went to another application.
    const QWidget* active = QApplication::activeWindow();
    logDebug(history, QStringLiteral("Floating history resigned key"),
             LogContext{
                 {QStringLiteral("activeWindow"),
                  active ? QString::fromLatin1(active->metaObject()->className()) : QStringLiteral("none")}});
    hide();
}

bool HistoryFloatingManager::handleLocalEscape() {
    // While a dialog is open, Escape is reported as not handled and the panel stays.
    if (isModalInteractionActive())
        return false;
    // Escape inside the panel closes it, pinned or not.
    hide();
    return true;
}

void HistoryFloatingManager::setupEscapeMonitors() {
    // presentCurrentMode runs again for a mode switch or a resize, so a running monitor is stopped
    // before it is started anew.
    removeEscapeMonitors();
    m_escapeMonitorsInstalled = true;
    if (!m_deps.escapeMonitor)
        return;
    QPointer<HistoryFloatingManager> self(this);
    m_deps.escapeMonitor->start([self](const KeyEvent& event) {
        // Key repeats are dropped, so holding Escape down asks for one close.
        if (event.keyCode != VirtualKey::escape || event.isRepeat)
            return;
        // Queued, because hide stops this very monitor and so must not run inside its callback.
        // The state is checked when the call runs, so a pin or dialog that came in between still
        // counts.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                // Keys typed in our own panel arrive here too; the panel handles those itself.
                if (!self || self->isModalInteractionActive() || self->m_isPinned)
                    return;
                HistoryFloatingPanel* panel = self->m_panelController->panel();
                if (panel && panel->isActiveWindow())
                    return;
                logDebug(history, QStringLiteral("Floating history closed by Escape in another window"));
                self->hide();
            },
            Qt::QueuedConnection);
    });
}

void HistoryFloatingManager::removeEscapeMonitors() {
    if (!m_escapeMonitorsInstalled)
        return;
    // Cleared before stopping, so stop is called once for each setup, however often hide runs.
    m_escapeMonitorsInstalled = false;
    if (m_deps.escapeMonitor)
        m_deps.escapeMonitor->stop();
}

// Only for a body that finishes before it returns. A question answered later needs
// beginModalInteraction, with the returned function called on the answer.
void HistoryFloatingManager::performModalInteraction(const std::function<void()>& body) {
    const auto end = beginModalInteraction();
    body();
    end();
}

// Counts instead of setting a flag, so interactions may nest: two begun give 2, and the first one
// to end leaves 1, which still keeps the panel open. Call the returned function exactly once,
// since each call takes one off the count.
std::function<void()> HistoryFloatingManager::beginModalInteraction() {
    ++m_modalInteractionSuppressionCount;
    logDebug(history, QStringLiteral("Floating history modal interaction began"),
             LogContext{{QStringLiteral("depth"), QString::number(m_modalInteractionSuppressionCount)}});
    return [self = QPointer<HistoryFloatingManager>(this)] {
        if (!self)
            return;
        // The count drops in a later turn of the event loop, so a loss of focus that arrives while
        // the dialog closes is still ignored. Then the panel gets the focus back, if it is still
        // presented.
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (!self)
                    return;
                // The floor absorbs a surplus call. At -1 the next interaction would raise the
                // count only to 0 and go unnoticed.
                self->m_modalInteractionSuppressionCount =
                    std::max(0, self->m_modalInteractionSuppressionCount - 1);
                logDebug(history, QStringLiteral("Floating history modal interaction ended"),
                         LogContext{{QStringLiteral("depth"),
                                     QString::number(self->m_modalInteractionSuppressionCount)}});
                if (self->m_panelController->isPresenting())
                    self->focusPanel();
            },
            Qt::QueuedConnection);
    };
}

std::optional<HistoryCloudUploadState>
HistoryFloatingManager::cloudUploadState(const CaptureHistoryRecord& record) const {
    // No entry means that the record shows no upload state, which differs from a completed upload.
    const auto it = m_cloudUploadStates.constFind(record.id);
    if (it == m_cloudUploadStates.constEnd())
        return std::nullopt;
    return *it;
}

void HistoryFloatingManager::setUploadState(const QUuid& id, std::optional<HistoryCloudUploadState> state) {
    if (state)
        m_cloudUploadStates.insert(id, *state);
    else
        m_cloudUploadStates.remove(id);
    Q_EMIT cloudUploadStatesChanged();
}

void HistoryFloatingManager::uploadToCloud(const CaptureHistoryRecord& record) {
    const LogContext name{{QStringLiteral("fileName"), record.fileName}};
    // Only a running upload blocks another one; a record marked completed can be uploaded again.
    if (cloudUploadState(record) == HistoryCloudUploadState::uploading) {
        logDebug(cloud, QStringLiteral("History cloud upload skipped; already uploading"), name);
        return;
    }
    if (!m_deps.cloud.isConfigured || !m_deps.cloud.isConfigured()) {
        if (m_deps.showToast)
            m_deps.showToast(L10n::CloudOperation::notConfigured(), AppToastStyle::warning, 2500);
        logWarning(cloud, QStringLiteral("History cloud upload skipped; cloud not configured"), name);
        return;
    }
    m_clearGenerations.remove(record.id); // cancels a pending badge clearing
    // State and generation are set before runUpload, because the coroutine starts running at once.
    // With a missing file it fails before returning here and must find both in place to clear
    // them.
    setUploadState(record.id, HistoryCloudUploadState::uploading);
    const qint64 startedAt = m_deps.nowMs();
    logInfo(cloud, QStringLiteral("History cloud upload started"),
            LogContext{{QStringLiteral("fileName"), record.fileName},
                       {QStringLiteral("type"), toRaw(record.captureType)}});
    // One counter numbers uploads and badge clearings alike, so a number is not handed out twice.
    const quint64 generation = ++m_nextGeneration;
    m_uploadGenerations.insert(record.id, generation);
    runUpload(record, generation, startedAt);
}

// The record is taken by value, so the coroutine owns its copy while it is suspended; a reference
// could dangle by the time the upload answers.
QCoro::Task<void> HistoryFloatingManager::runUpload(CaptureHistoryRecord record, quint64 generation,
                                                    qint64 startedAt) {
    QPointer<HistoryFloatingManager> self(this);
    std::optional<CloudError> failure;
    std::optional<CloudUploadResult> result;
    // A missing file skips the upload but takes the same failure path below, with its toast and
    // log entry.
    if (!QFileInfo(record.filePath).isFile()) {
        failure = CloudError::fileNotFound(record.fileURL());
    } else {
        auto upload = m_deps.cloud.upload(record.fileURL());
        CloudResult<CloudUploadResult> answer = co_await upload;
        if (answer)
            result = *answer;
        else
            failure = answer.error();
    }
    // The manager may have been destroyed during the await, so this check precedes any further use
    // of members. A generation that no longer matches means the result belongs to an outdated
    // upload and is dropped.
    if (!self || self->m_uploadGenerations.value(record.id) != generation)
        co_return;
    if (failure) {
        m_uploadGenerations.remove(record.id);
        // Clears the badge instead of showing a failed state, which also lets the user start the
        // upload again.
        setUploadState(record.id, std::nullopt);
        if (m_deps.showToast)
            m_deps.showToast(failure->localizedDescription(), AppToastStyle::error, 2500);
        DiagnosticLogger::shared().logError(
            cloud, DiagnosticError(QStringLiteral("CloudError"), 0, failure->localizedDescription()),
            QStringLiteral("History cloud upload failed"),
            LogContext{{QStringLiteral("fileName"), record.fileName},
                       {QStringLiteral("type"), toRaw(record.captureType)}});
        co_return;
    }
    // Past the failure branch, result is set. The link is copied right away, even if the badge and
    // toast still wait for the minimum time.
    if (m_deps.copyText)
        m_deps.copyText(result->publicURL.toString());
    // Captures copies, since it may run from a timer after the coroutine has ended. For the same
    // reason it checks the manager and generation again.
    const auto finish = [self, record, generation] {
        if (!self || self->m_uploadGenerations.value(record.id) != generation)
            return;
        self->m_uploadGenerations.remove(record.id);
        self->markCloudUploadCompleted(record.id);
        if (self->m_deps.playSound)
            self->m_deps.playSound(QStringLiteral("Pop"));
        if (self->m_deps.showToast)
            self->m_deps.showToast(L10n::PreferencesHistory::uploadedToCloudAndCopiedLink(),
                                   AppToastStyle::success, 1800);
        // The link is a capability: the log names the file only.
        logInfo(cloud, QStringLiteral("History cloud upload completed"),
                LogContext{{QStringLiteral("fileName"), record.fileName}});
    };
    const qint64 elapsed = m_deps.nowMs() - startedAt;
    // A quick upload keeps its uploading badge for the rest of the minimum time, so that it
    // doesn't just flicker; a slower one finishes immediately.
    if (elapsed < minimumUploadingBadgeMs)
        m_deps.schedule(int(minimumUploadingBadgeMs - elapsed), finish);
    else
        finish();
}

void HistoryFloatingManager::markCloudUploadCompleted(const QUuid& id) {
    setUploadState(id, HistoryCloudUploadState::completed);
    const quint64 generation = ++m_nextGeneration;
    m_clearGenerations.insert(id, generation);
    QPointer<HistoryFloatingManager> self(this);
    // The timer isn't cancelled but made void. Say an upload has generation 1 and its badge 2. A
    // new upload removes the entry and takes 3, and its badge gets 4. The first timer still holds
    // 2, finds no match and leaves the newer badge alone.
    m_deps.schedule(completedBadgeMs, [self, id, generation] {
        if (!self || self->m_clearGenerations.value(id) != generation)
            return;
        self->m_clearGenerations.remove(id);
        self->setUploadState(id, std::nullopt);
    });
}
