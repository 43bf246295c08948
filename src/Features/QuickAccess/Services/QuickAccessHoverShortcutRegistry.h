#pragma once

#include "Features/QuickAccess/Models/QuickAccessActionKind.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>

class GlobalHotkeys;
class QuickAccessActionShortcutStore;

// Makes the card action shortcuts work while the pointer rests on a card, whichever application
// is in front: the keys are grabbed on the X server only while a card is hovered and a quarter of
// a second after, so they are taken from other applications no longer than that. A grab that
// another client holds is logged; the other bindings still work.
class QuickAccessHoverShortcutRegistry : public QObject {
    Q_OBJECT
public:
    // `keys` grabs in our own windows' domain (command is Ctrl); null: nothing can be grabbed.
    QuickAccessHoverShortcutRegistry(QuickAccessActionShortcutStore& store, GlobalHotkeys* keys,
                                     QObject* parent = nullptr);
    ~QuickAccessHoverShortcutRegistry() override;

    std::function<void(QuickAccessActionKind)> onTrigger;

    void setHoverActive(bool active);
    void refreshRegistration();

    bool isHoverActive() const { return m_isHoverActive; }
    bool isRegistered() const { return m_isRegistered; }
    // The actions whose keys are grabbed now.
    QList<QuickAccessActionKind> grabbedActions() const;

    static constexpr std::uint32_t hotkeyIdBase = 0x5A514100; // 'ZQA' and the action's index
    static constexpr int disarmDelayMs = 250;

private:
    void arm();
    void registerAll();
    void scheduleDisarm();
    void unregisterAll();
    void scheduleRefresh();
    void handleTrigger(QuickAccessActionKind action);

    QuickAccessActionShortcutStore& m_store;
    GlobalHotkeys* m_keys;
    std::map<std::uint32_t, QuickAccessActionKind> m_grabbed;
    bool m_isHoverActive = false;
    bool m_isRegistered = false;
    QTimer m_pendingDisarm;
};
