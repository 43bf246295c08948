#pragma once

#include "MenuBarIconStyle.h"
#include "MenuBarItemKind.h"
#include "Shared/Models/ApplicationSettings.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

class UserDefaults;

// The user's customisation of the status menu: the order of the commands, the hidden ones and the
// icon style. Read once at creation; every change writes all three keys back.
class MenuBarCustomizationStore : public QObject {
    Q_OBJECT
public:
    static inline const QString itemOrderKey = ApplicationSettings::menuBarItemOrderKey;
    static inline const QString hiddenItemsKey = ApplicationSettings::menuBarHiddenItemsKey;
    static inline const QString iconStyleKey = QStringLiteral("menuBar.iconStyle");

    explicit MenuBarCustomizationStore(UserDefaults& defaults, QObject* parent = nullptr);
    static MenuBarCustomizationStore& shared();

    const QList<MenuBarItemKind>& itemOrder() const { return m_itemOrder; }
    const QSet<MenuBarItemKind>& hiddenItems() const { return m_hiddenItems; }
    MenuBarIconStyle iconStyle() const { return m_iconStyle; }

    bool isHidden(MenuBarItemKind kind) const { return m_hiddenItems.contains(kind); }
    QList<MenuBarItemKind> orderedItems(MenuBarItemGroup group) const;
    QList<MenuBarItemKind> orderedVisibleItems(MenuBarItemGroup group) const;

    void setHidden(MenuBarItemKind kind, bool hidden);
    // Reorders inside one group by the list-move rule; indices are positions in orderedItems(group).
    void moveItem(const QList<int>& sources, int destination, MenuBarItemGroup group);
    void resetToDefaults();
    void setIconStyle(MenuBarIconStyle style);
    // Values imported from the configuration file; an absent one leaves its field alone.
    void applyConfiguration(const std::optional<QList<MenuBarItemKind>>& order,
                            const std::optional<QSet<MenuBarItemKind>>& hiddenItems,
                            const std::optional<MenuBarIconStyle>& iconStyle);

    static QList<MenuBarItemKind> defaultOrder();
    static const QSet<MenuBarItemKind>& defaultHiddenItems();

    // Stored texts to values: unknown texts, duplicates and checkForUpdates are dropped, missing
    // customizable kinds appended in declaration order.
    static QList<MenuBarItemKind> normalizedOrder(const std::optional<QStringList>& raw);
    static QSet<MenuBarItemKind> normalizedHiddenItems(const std::optional<QStringList>& raw);
    static MenuBarIconStyle normalizedIconStyle(const std::optional<QString>& raw);

Q_SIGNALS:
    // Sent at every assignment, also of an equal value.
    void itemOrderChanged();
    void hiddenItemsChanged();
    void iconStyleChanged();

private:
    void save();
    void assignOrder(QList<MenuBarItemKind> order);
    void assignHidden(QSet<MenuBarItemKind> hidden);
    void assignIconStyle(MenuBarIconStyle style);

    UserDefaults& m_defaults;
    QList<MenuBarItemKind> m_itemOrder;
    QSet<MenuBarItemKind> m_hiddenItems;
    MenuBarIconStyle m_iconStyle = MenuBarIconStyle::default_;
};
