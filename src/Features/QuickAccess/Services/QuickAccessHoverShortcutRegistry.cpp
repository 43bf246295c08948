/*
 * Grabs the keys of the store's active bindings while a card is hovered and passes their presses
 * to onTrigger. setHoverActive() arms at once but disarms through a single-shot timer, and changes
 * in the store lead to a queued re-registration while hovering. m_grabbed maps each hotkey id that
 * was really obtained to its action; it serves both to recognise a press and to know what to
 * release. The store and a non-null GlobalHotkeys must outlive this object, since the destructor
 * still releases grabs through the latter.
 */
#include "QuickAccessHoverShortcutRegistry.h"

#include "Platform/Keyboard/GlobalHotkeys.h"
#include "QuickAccessActionShortcutStore.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QPointer>

QuickAccessHoverShortcutRegistry::QuickAccessHoverShortcutRegistry(QuickAccessActionShortcutStore& store,
                                                                   GlobalHotkeys* keys, QObject* parent)
    : QObject(parent), m_store(store), m_keys(keys) {
    m_pendingDisarm.setSingleShot(true);
    m_pendingDisarm.setInterval(disarmDelayMs);
    connect(&m_pendingDisarm, &QTimer::timeout, this, [this] {
        if (!m_isHoverActive)
            unregisterAll();
    });
    connect(&store, &QuickAccessActionShortcutStore::shortcutsChanged, this, [this] { scheduleRefresh(); });
    connect(&store, &QuickAccessActionShortcutStore::disabledActionsChanged, this,
            [this] { scheduleRefresh(); });
    connect(&store, &QuickAccessActionShortcutStore::isEnabledChanged, this, [this] { scheduleRefresh(); });
    if (m_keys)
        connect(m_keys, &GlobalHotkeys::hotkeyPressed, this, [this](std::uint32_t id) {
            // An id missing from the map was not grabbed here, or has been released since, and is
            // ignored.
            const auto it = m_grabbed.find(id);
            if (it == m_grabbed.end())
                return;
            // Reported on a later turn, as a tap hands its event on.
            const QuickAccessActionKind action = it->second;
            // The action is copied out above because a refresh may clear m_grabbed before the
            // queued call runs.
            QPointer<QuickAccessHoverShortcutRegistry> self(this);
            QMetaObject::invokeMethod(
                this,
                [self, action] {
                    if (self)
                        self->handleTrigger(action);
                },
                Qt::QueuedConnection);
        });
}

QuickAccessHoverShortcutRegistry::~QuickAccessHoverShortcutRegistry() {
    m_pendingDisarm.stop();
    unregisterAll();
}

QList<QuickAccessActionKind> QuickAccessHoverShortcutRegistry::grabbedActions() const {
    QList<QuickAccessActionKind> actions;
    // The map is sorted by id, so the actions come in the order of allCases, not in that of the
    // store's bindings.
    for (const auto& [id, action] : m_grabbed)
        actions << action;
    return actions;
}

void QuickAccessHoverShortcutRegistry::setHoverActive(bool active) {
    if (active == m_isHoverActive)
        return;
    // The flag drops at once while the grabs stay for disarmDelayMs. When the pointer leaves one
    // card and reaches another 100 ms later, arm() stops the timer and the same grabs go on
    // without a release and a new grab.
    m_isHoverActive = active;
    if (active)
        arm();
    else
        scheduleDisarm();
}

void QuickAccessHoverShortcutRegistry::arm() {
    m_pendingDisarm.stop();
    if (!m_isRegistered)
        registerAll();
    logDebug(DiagnosticLogCategory::action, QStringLiteral("Quick access hover shortcuts armed"));
}

void QuickAccessHoverShortcutRegistry::registerAll() {
    const auto bindings = m_store.activeBindings();
    if (m_keys) {
        for (const auto& [action, shortcut] : bindings) {
            // The position in allCases makes the id stable across registrations: the action at
            // index 2 gets 0x5A514100 + 2 = 0x5A514102.
            const auto index = std::uint32_t(std::find(allCases<QuickAccessActionKind>().begin(),
                                                       allCases<QuickAccessActionKind>().end(), action) -
                                             allCases<QuickAccessActionKind>().begin());
            const std::uint32_t id = hotkeyIdBase + index;
            const auto registered = m_keys->registerHotkey(id, shortcut);
            if (registered) {
                // Only successful grabs are recorded, so unregisterAll() never releases an id that
                // failed here.
                m_grabbed.emplace(id, action);
                continue;
            }
            // The earlier action of two with the same keys keeps them; a grab another
            // application holds leaves that action without its shortcut while hovering.
            const int status = registered.error();
            const QString reason =
                status == GlobalHotkeys::statusHeldByAnotherClient ? QStringLiteral("heldByAnotherClient")
                : status == GlobalHotkeys::statusAlreadyRegistered ? QStringLiteral("sameKeysAsEarlierAction")
                                                                   : QString::number(status);
            logWarning(
                DiagnosticLogCategory::action, QStringLiteral("Quick access hover shortcut not grabbed"),
                LogContext{{QStringLiteral("action"), toRaw(action)},
                           {QStringLiteral("shortcut"), shortcut.displayString(ModifierDomain::application)},
                           {QStringLiteral("reason"), reason}});
        }
    } else if (!bindings.empty()) {
        logDebug(DiagnosticLogCategory::action,
                 QStringLiteral("Quick access exact shortcut tap unavailable; using passive monitors"));
    }
    // Set even if some or all grabs failed, or there is nothing to grab with. Otherwise each new
    // hover within the delay would try again and log the same failures.
    m_isRegistered = true;
}

void QuickAccessHoverShortcutRegistry::scheduleDisarm() {
    m_pendingDisarm.start();
}

void QuickAccessHoverShortcutRegistry::unregisterAll() {
    if (m_keys)
        for (const auto& [id, action] : m_grabbed)
            m_keys->unregisterHotkey(id);
    m_grabbed.clear();
    m_isRegistered = false;
}

void QuickAccessHoverShortcutRegistry::scheduleRefresh() {
    if (!m_isHoverActive)
        return;
    // Queued, so the store finishes its notification before the grabs change. Hovering may end in
    // between, which is why refreshRegistration() checks the flag again.
    QPointer<QuickAccessHoverShortcutRegistry> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->refreshRegistration();
        },
        Qt::QueuedConnection);
}

void QuickAccessHoverShortcutRegistry::refreshRegistration() {
    if (!m_isHoverActive)
        return;
    // Old grabs must go first: the ids are the same for the same actions, and a changed shortcut
    // may use keys that another action held until now.
    unregisterAll();
    registerAll();
}

void QuickAccessHoverShortcutRegistry::handleTrigger(QuickAccessActionKind action) {
    // The press arrives here a turn late, so hovering may be over by then. Presses during the
    // disarm delay are dropped here too, although the keys are still grabbed.
    if (m_isHoverActive && onTrigger)
        onTrigger(action);
}
