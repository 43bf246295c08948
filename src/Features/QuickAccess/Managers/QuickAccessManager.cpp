/*
 * Keeps the stack's settings, its panel and the open-editor hot key in step. Construction fills in
 * absent stores, wires the shortcut callbacks and then loads the settings through the same setters
 * that later changes use, with m_loading holding back the writes. The setters update their member
 * first, then store it, and those that affect the layout also inform the panel and the cards.
 * showPanel() asks for the hot key and hidePanel() gives it up. A shortcut on a hovered card ends
 * as a cardShortcutTrigger() signal, so running the action is left to the receiver.
 */
#include "QuickAccessManager.h"

#include "Features/QuickAccess/Components/QuickAccessStackView.h"
#include "Features/QuickAccess/Models/QuickAccessLayout.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessActionShortcutStore.h"
#include "Features/QuickAccess/Services/QuickAccessCountdownTimer.h"
#include "Features/QuickAccess/Services/QuickAccessHoverShortcutRegistry.h"
#include "Features/QuickAccess/Services/QuickAccessSound.h"
#include "Features/QuickAccess/Services/QuickAccessSwipeActionStore.h"
#include "Features/QuickAccess/Services/QuickAccessTrackpadSwipeModeStore.h"
#include "Platform/Foundation/SwiftNumberFormat.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/GlobalHotkeys.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"

#include <QPointer>

namespace {} // namespace

const ShortcutConfig QuickAccessManager::defaultOpenEditorShortcut{36, ModifierBits::command};

QuickAccessManager::QuickAccessManager(Dependencies deps, QObject* parent)
    : QuickAccessCardHost(parent), m_deps(std::move(deps)) {
    // These fallbacks come before everything else, since the card environment copies the pointers
    // and the hover registry and loadSettings() dereference them.
    if (!m_deps.defaults)
        m_deps.defaults = &UserDefaults::standard();
    if (!m_deps.collaborators)
        m_deps.collaborators = &UnbuiltQuickAccessCollaborators::shared();
    if (!m_deps.actionConfiguration)
        m_deps.actionConfiguration = &QuickAccessActionConfigurationStore::shared();
    if (!m_deps.shortcutStore)
        m_deps.shortcutStore = &QuickAccessActionShortcutStore::shared();
    if (!m_deps.swipeActions)
        m_deps.swipeActions = &QuickAccessSwipeActionStore::shared();
    if (!m_deps.swipeMode)
        m_deps.swipeMode = &QuickAccessTrackpadSwipeModeStore::shared();
    m_cardEnvironment.actions = m_deps.actionConfiguration;
    m_cardEnvironment.shortcuts = m_deps.shortcutStore;
    m_cardEnvironment.swipeActions = m_deps.swipeActions;
    m_cardEnvironment.swipeMode = m_deps.swipeMode;
    m_cardEnvironment.cloud = m_deps.cloud;
    // Assigned only when a function was supplied; otherwise the environment keeps its own initial
    // value.
    if (m_deps.reduceMotion)
        m_cardEnvironment.reduceMotion = m_deps.reduceMotion;
    m_cardEnvironment.playSound = [this](QuickAccessSound sound, bool reduceMotion) {
        // Tested at each play, so without a sound manager the call does nothing.
        if (m_deps.sounds)
            QuickAccessSounds::play(sound, reduceMotion, *m_deps.defaults, *m_deps.sounds);
    };
    m_hoverShortcutRegistry =
        std::make_unique<QuickAccessHoverShortcutRegistry>(*m_deps.shortcutStore, m_deps.hoverKeys);
    // Needs the defaults and the panel in place: the setters it calls write to the panel. Signals
    // sent from here reach no outside listener that connects after construction.
    loadSettings();
    // The callback holds a guarded pointer, so a trigger that comes after the manager is gone does
    // nothing.
    QPointer<QuickAccessManager> self(this);
    m_hoverShortcutRegistry->onTrigger = [self](QuickAccessActionKind action) {
        if (self)
            self->handleCardShortcut(action);
    };
    if (m_deps.editorHotkeys)
        connect(m_deps.editorHotkeys, &GlobalHotkeys::hotkeyPressed, this, [this](std::uint32_t id) {
            // The signal reports every hot key of this GlobalHotkeys object, so other ids are
            // passed over.
            if (id != editHotKeyID)
                return;
            // Opening is queued, so the editor starts from the event loop after the signal's
            // emission has returned. The guard covers the manager being destroyed in between.
            QPointer<QuickAccessManager> guarded(this);
            QMetaObject::invokeMethod(
                this,
                [guarded] {
                    if (guarded)
                        guarded->openEditorForNewestItem();
                },
                Qt::QueuedConnection);
        });
}

QuickAccessManager::~QuickAccessManager() {
    // The registration lives in the GlobalHotkeys object, which the manager does not own, so it
    // would outlast the manager if it were not given back here.
    removeEditHotKey();
    // Freed while all members still exist. Left to member destruction, the timers would go after
    // the hover registry and the hold sets.
    m_dismissTimers.clear();
    m_retiredTimers.clear();
}

void QuickAccessManager::store(const QString& key, const QVariant& value) {
    // The first load applies what it reads without writing it back: a launch leaves the
    // settings file as it was.
    if (!m_loading)
        m_deps.defaults->set(key, value);
}

void QuickAccessManager::loadSettings() {
    m_loading = true;
    UserDefaults& d = *m_deps.defaults;
    // Accepts a stored boolean only: an integer 1 or the text "true" yields the fallback.
    auto readBool = [&](const QString& key, bool fallback) {
        const QVariant v = d.object(key);
        return v.typeId() == QMetaType::Bool ? v.toBool() : fallback;
    };
    // Whole numbers count too, so a stored integer 10 reads as 10.0, while the text "10" yields
    // the fallback.
    auto readDouble = [&](const QString& key, double fallback) {
        const QVariant v = d.object(key);
        return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ||
                       v.typeId() == QMetaType::Int
                   ? v.toDouble()
                   : fallback;
    };
    setEnabled(enabledSetting.readExactly(d));
    // A missing or unknown name skips the setter, so the member's initial corner stands. The
    // animation style below is read the same way.
    if (const auto raw = d.optionalString(positionKey))
        if (const auto position = fromRaw<QuickAccessPosition>(*raw))
            setPosition(*position);
    setAutoDismissEnabled(readBool(autoDismissEnabledKey, true));
    setHideCardWhenWindowOpen(readBool(hideCardWhenWindowOpenKey, true));
    if (const auto raw = d.optionalString(animationStyleKey))
        if (const auto style = fromRaw<QuickAccessAnimationStyle>(*raw))
            setAnimationStyle(*style);
    setAutoDismissDelay(readDouble(autoDismissDelayKey, 10.0));
    setOverlayScale(readDouble(overlayScaleKey, 1.0));
    setDragDropEnabled(readBool(dragDropEnabledKey, true));
    setTwoFingerSwipeToDismissEnabled(readBool(twoFingerSwipeKey, true));
    setSwipeSensitivity(readDouble(swipeSensitivityKey, 1.0));
    setPauseCountdownOnHover(readBool(pauseCountdownOnHoverKey, true));
    setOpenEditorShortcutEnabled(readBool(openEditorShortcutEnabledKey, false));
    // Only fills the member and registers nothing; showPanel() asks for the hot key later.
    loadOpenEditorShortcut();
    m_loading = false;
    logDebug(DiagnosticLogCategory::ui, QStringLiteral("Quick access settings loaded"),
             LogContext{
                 {QStringLiteral("enabled"), LogText::flag(m_isEnabled)},
                 {QStringLiteral("position"), toRaw(m_position)},
                 {QStringLiteral("autoDismiss"), LogText::flag(m_autoDismissEnabled)},
                 {QStringLiteral("delay"), swiftDescription(m_autoDismissDelay)},
                 {QStringLiteral("twoFingerSwipeToDismiss"), LogText::flag(m_twoFingerSwipeToDismissEnabled)},
                 {QStringLiteral("swipeSensitivity"), swiftDescription(m_swipeSensitivity)}});
}

// Tells three cases apart: no stored value means the default shortcut, the explicit empty marker
// means none, and anything else is decoded. Bytes that do not decode, or a value of another type,
// give the default again.
void QuickAccessManager::loadOpenEditorShortcut() {
    const QVariant stored = m_deps.defaults->object(openEditorShortcutKey);
    if (!stored.isValid()) {
        m_openEditorShortcut = defaultOpenEditorShortcut;
    } else if (stored.typeId() == QMetaType::QByteArray &&
               stored.toByteArray() == explicitEmptyShortcutData) {
        m_openEditorShortcut = std::nullopt;
    } else {
        const auto decoded = stored.typeId() == QMetaType::QByteArray
                                 ? ShortcutConfig::fromJson(stored.toByteArray())
                                 : std::nullopt;
        m_openEditorShortcut = decoded.value_or(defaultOpenEditorShortcut);
    }
}

// Directly connected listeners of settingsChanged() run before the panel moves, those of
// layoutSettingsChanged() after it.
void QuickAccessManager::setPosition(QuickAccessPosition position) {
    m_position = position;
    store(positionKey, toRaw(position));
    Q_EMIT settingsChanged();
    m_deps.panel->updatePosition(position);
    Q_EMIT layoutSettingsChanged();
    if (!m_loading)
        logInfo(DiagnosticLogCategory::preferences, QStringLiteral("Quick access position changed"),
                LogContext{{QStringLiteral("position"), toRaw(position)}});
}

// Turning the stack off also dismisses its cards; turning it on again does not bring them back.
// The flag is set first, so code reached from dismissAll() already sees the stack as off.
void QuickAccessManager::setEnabled(bool enabled) {
    m_isEnabled = enabled;
    store(enabledKey, enabled);
    Q_EMIT settingsChanged();
    if (!enabled)
        dismissAll();
}

// Stores the choice and signals it; countdowns already running are not touched here.
void QuickAccessManager::setAutoDismissEnabled(bool enabled) {
    m_autoDismissEnabled = enabled;
    store(autoDismissEnabledKey, enabled);
    Q_EMIT settingsChanged();
}

void QuickAccessManager::setHideCardWhenWindowOpen(bool hide) {
    m_hideCardWhenWindowOpen = hide;
    store(hideCardWhenWindowOpenKey, hide);
    Q_EMIT settingsChanged();
    // The setting decides which cards count as visible, so the panel gets the new count before the
    // cards are told to lay out again.
    refreshPanelInteractionMetrics();
    Q_EMIT layoutSettingsChanged();
}

void QuickAccessManager::setAnimationStyle(QuickAccessAnimationStyle style) {
    m_animationStyle = style;
    store(animationStyleKey, toRaw(style));
    Q_EMIT settingsChanged();
    Q_EMIT layoutSettingsChanged();
}

void QuickAccessManager::setAutoDismissDelay(double seconds) {
    m_autoDismissDelay = seconds;
    store(autoDismissDelayKey, seconds);
    Q_EMIT settingsChanged();
}

void QuickAccessManager::setOverlayScale(double scale) {
    m_overlayScale = scale;
    store(overlayScaleKey, scale);
    Q_EMIT settingsChanged();
    // A hidden panel needs no resizing, because showPanel() passes a freshly calculated size. The
    // metrics are sent in either case.
    if (m_deps.panel->isVisible())
        m_deps.panel->updateSize(calculateMaxPanelSize());
    refreshPanelInteractionMetrics();
    Q_EMIT layoutSettingsChanged();
}

void QuickAccessManager::setDragDropEnabled(bool enabled) {
    m_dragDropEnabled = enabled;
    store(dragDropEnabledKey, enabled);
    Q_EMIT settingsChanged();
}

void QuickAccessManager::setTwoFingerSwipeToDismissEnabled(bool enabled) {
    m_twoFingerSwipeToDismissEnabled = enabled;
    store(twoFingerSwipeKey, enabled);
    Q_EMIT settingsChanged();
}

void QuickAccessManager::setSwipeSensitivity(double sensitivity) {
    m_swipeSensitivity = sensitivity;
    store(swipeSensitivityKey, sensitivity);
    Q_EMIT settingsChanged();
}

void QuickAccessManager::setPauseCountdownOnHover(bool pause) {
    m_pauseCountdownOnHover = pause;
    store(pauseCountdownOnHoverKey, pause);
    Q_EMIT settingsChanged();
}

void QuickAccessManager::setOpenEditorShortcutEnabled(bool enabled) {
    m_openEditorShortcutEnabled = enabled;
    store(openEditorShortcutEnabledKey, enabled);
    // With the panel hidden nothing is registered yet; showPanel() does it when the cards appear.
    if (enabled && m_deps.panel->isVisible())
        installEditHotKeyIfNeeded();
    else if (!enabled)
        removeEditHotKey();
}

void QuickAccessManager::setOpenEditorShortcut(const std::optional<ShortcutConfig>& shortcut) {
    m_openEditorShortcut = shortcut;
    // Written directly and not through store(). Loading assigns the member without calling this
    // setter, so a launch still writes nothing.
    m_deps.defaults->set(openEditorShortcutKey, shortcut ? shortcut->toJson() : explicitEmptyShortcutData);
    if (m_editHotKeyRegistered || m_openEditorShortcutEnabled) {
        // The old registration must go first: installEditHotKeyIfNeeded() returns early while one
        // is held, which would leave the former keys active.
        removeEditHotKey();
        installEditHotKeyIfNeeded();
    }
}

// May be called repeatedly: it does nothing when the setting is off, the key is already held, no
// shortcut is set or there is no hot-key service.
void QuickAccessManager::installEditHotKeyIfNeeded() {
    if (!m_openEditorShortcutEnabled || m_editHotKeyRegistered || !m_openEditorShortcut ||
        !m_deps.editorHotkeys)
        return;
    const auto registered = m_deps.editorHotkeys->registerHotkey(editHotKeyID, *m_openEditorShortcut);
    if (!registered) {
        // Reported, so that a shortcut another application holds is not silently dead.
        logWarning(DiagnosticLogCategory::action,
                   QStringLiteral("Quick access open-editor hot key not registered"),
                   LogContext{{QStringLiteral("shortcut"),
                               m_openEditorShortcut->displayString(ModifierDomain::systemWide)},
                              {QStringLiteral("status"), QString::number(registered.error())}});
        return;
    }
    // Set on success only, so a refused registration is tried again at the next call.
    m_editHotKeyRegistered = true;
}

void QuickAccessManager::removeEditHotKey() {
    if (!m_editHotKeyRegistered)
        return;
    if (m_deps.editorHotkeys)
        m_deps.editorHotkeys->unregisterHotkey(editHotKeyID);
    m_editHotKeyRegistered = false;
}

// Returns false, opening nothing, when the stack is off, the panel is hidden or there are no
// cards.
bool QuickAccessManager::openEditorForNewestItem() {
    if (!m_isEnabled || !m_deps.panel->isVisible() || m_items.isEmpty())
        return false;
    // A copy, so the log below still has the item if opening an editor changes m_items.
    const QuickAccessItem newest = m_items.first();
    if (newest.isVideo())
        m_deps.collaborators->openVideoEditor(newest);
    else
        m_deps.collaborators->openAnnotation(newest);
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Quick access editor opened via keyboard shortcut"),
            LogContext{{QStringLiteral("itemId"), newest.id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("isVideo"), LogText::flag(newest.isVideo())}});
    return true;
}

// Room for a full column however many cards there are: five cards, the four gaps between them and
// the padding at both ends. Only the cards scale; at scale 2 they double while gaps and padding
// stay the same.
QSizeF QuickAccessManager::calculateMaxPanelSize() const {
    const double s = m_overlayScale;
    using namespace QuickAccessLayout;
    return {s * cardWidth + 2 * containerPadding,
            s * cardHeight * 5 + cardSpacing * 4 + 2 * containerPadding};
}

// Counts the cards the column shows. With four items, one of them with its window open, the result
// is 3 while such cards are hidden and 4 otherwise; seven shown items give 5.
int QuickAccessManager::visiblePanelItemCount() const {
    int count = 0;
    for (const QuickAccessItem& item : m_items)
        if (!(item.isWindowOpen && m_hideCardWhenWindowOpen))
            ++count;
    return std::min(count, maxVisibleItems);
}

void QuickAccessManager::refreshPanelInteractionMetrics() {
    m_deps.panel->updateInteractionMetrics(visiblePanelItemCount(), m_overlayScale);
}

void QuickAccessManager::showPanel() {
    // A new view is built for every showing and handed over to the panel, which owns it from then
    // on.
    auto content = std::make_unique<QuickAccessStackView>(*this);
    m_deps.panel->show(std::move(content), calculateMaxPanelSize(), visiblePanelItemCount(), m_overlayScale);
    installEditHotKeyIfNeeded();
    logDebug(DiagnosticLogCategory::ui, QStringLiteral("Quick access panel shown"),
             LogContext{{QStringLiteral("itemCount"), QString::number(m_items.size())}});
}

void QuickAccessManager::showPanelIfNeeded() {
    // A panel that is fading out can still report itself visible, so it is shown afresh instead of
    // being moved while it disappears.
    if (!m_deps.panel->isVisible() || m_deps.panel->isDismissing())
        showPanel();
    else
        m_deps.panel->moveToActiveScreenIfNeeded();
}

void QuickAccessManager::hidePanel() {
    clearHoveredItem();
    // Releases the key combination for other uses, as openEditorForNewestItem() refuses while the
    // panel is hidden anyway.
    removeEditHotKey();
    m_deps.panel->hide();
}

void QuickAccessManager::handleCardShortcut(QuickAccessActionKind action) {
    // The hovered id can outlast its card, so it is looked up in the stack before use.
    if (!m_hoveredItemID || indexOf(*m_hoveredItemID) < 0)
        return;
    if (!m_deps.actionConfiguration->isEnabled(action))
        return;
    // Copied before the signal, since a receiver may remove the card and clear m_hoveredItemID
    // while the log still needs the id.
    const QUuid id = *m_hoveredItemID;
    Q_EMIT cardShortcutTrigger(QuickAccessCardShortcutTrigger{id, action});
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Quick access card action triggered via shortcut"),
            LogContext{{QStringLiteral("itemId"), id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("action"), toRaw(action)}});
}
