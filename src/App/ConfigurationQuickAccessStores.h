#pragma once

#include "Services/Configuration/ZelkConfigurationQuickAccessStores.h"

class QuickAccessActionConfigurationStore;
class QuickAccessManager;
class QuickAccessSwipeActionStore;
class QuickAccessTrackpadSwipeModeStore;

// The configuration file's quick-access settings over the stack's real stores. A word the store
// does not know is ignored (the importer never hands one in).
class ConfigurationQuickAccessStores : public ZelkConfigurationQuickAccessStores {
public:
    struct Stores {
        QuickAccessManager* manager = nullptr;
        QuickAccessTrackpadSwipeModeStore* swipeMode = nullptr;
        QuickAccessSwipeActionStore* swipeActions = nullptr;
        QuickAccessActionConfigurationStore* actions = nullptr;
    };
    explicit ConfigurationQuickAccessStores(Stores stores) : m_stores(stores) {}

    QVariant value(Setting setting) const override;
    void setValue(Setting setting, const QVariant& value) override;
    ActionConfiguration actionConfiguration() const override;
    void applyActionConfiguration(const std::optional<QStringList>& order,
                                  const std::optional<QStringList>& enabled,
                                  const std::optional<SlotAssignments>& slotAssignments) override;

private:
    Stores m_stores;
};
