#pragma once

#include "Features/QuickAccess/Models/QuickAccessActionSlot.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <optional>

class UserDefaults;

// Which card actions a card offers and where: the order of the seven actions, the enabled set
// and the action of each of the six slots. Whatever is read or given is normalised before it is
// published; every change writes all three keys at once. Main thread only.
class QuickAccessActionConfigurationStore : public QObject {
    Q_OBJECT
public:
    using SlotAssignments = QMap<QuickAccessActionSlot, QuickAccessActionKind>;

    static inline const QString orderKey = QStringLiteral("quickAccess.actions.order.v1");
    static inline const QString enabledKey = QStringLiteral("quickAccess.actions.enabled.v1");
    static inline const QString slotsKey = QStringLiteral("quickAccess.actions.slots.v1");

    // Reads the three keys once; writes nothing.
    explicit QuickAccessActionConfigurationStore(UserDefaults& defaults, QObject* parent = nullptr);
    static QuickAccessActionConfigurationStore& shared();

    const QList<QuickAccessActionKind>& actionOrder() const { return m_actionOrder; }
    const QSet<QuickAccessActionKind>& enabledActions() const { return m_enabledActions; }
    const SlotAssignments& slotAssignments() const { return m_slotAssignments; }

    std::optional<QuickAccessActionKind> action(QuickAccessActionSlot slot) const;
    bool isEnabled(QuickAccessActionKind action) const { return m_enabledActions.contains(action); }
    std::optional<QuickAccessActionSlot> assignedSlot(QuickAccessActionKind action) const;
    QList<QuickAccessActionKind> orderedActions(bool includeDisabled) const;

    void applyConfiguration(const std::optional<QList<QuickAccessActionKind>>& order,
                            const std::optional<QSet<QuickAccessActionKind>>& enabledActions,
                            const std::optional<SlotAssignments>& slotAssignments);
    void setEnabled(QuickAccessActionKind action, bool enabled);
    void resetToDefaults();
    void moveAction(const QSet<int>& positions, int destination);
    void clearSlot(QuickAccessActionSlot slot);
    void assignAction(QuickAccessActionKind action, QuickAccessActionSlot slot);

    // The normalisations of the stored forms.
    static QList<QuickAccessActionKind> normalizedOrder(const std::optional<QStringList>& rawOrder);
    static QSet<QuickAccessActionKind> normalizedEnabled(const std::optional<QStringList>& rawEnabled);
    static SlotAssignments normalizedSlots(const std::optional<QMap<QString, QString>>& rawSlots);
    static QMap<QString, QString> rawSlots(const SlotAssignments& assignments);

Q_SIGNALS:
    void actionOrderChanged();
    void enabledActionsChanged();
    void slotAssignmentsChanged();

private:
    void setOrder(QList<QuickAccessActionKind> order);
    void setEnabledSet(QSet<QuickAccessActionKind> enabled);
    void setSlots(SlotAssignments slots);
    void persist();

    UserDefaults& m_defaults;
    QList<QuickAccessActionKind> m_actionOrder;
    QSet<QuickAccessActionKind> m_enabledActions;
    SlotAssignments m_slotAssignments;
};
