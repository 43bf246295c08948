/*
 * Keeps the menu's order, hidden set and icon style in memory and mirrors them to UserDefaults.
 * Loading passes the stored texts through the normalized functions, so unknown or outdated entries
 * still give a usable state. Changes go through the assign functions, which set a field and emit
 * its signal, and then through save(). A directly connected slot therefore sees the new value here
 * while UserDefaults still holds the old one.
 */
#include "MenuBarCustomizationStore.h"

#include "Platform/Foundation/UserDefaults.h"

#include <algorithm>

namespace {

QVariantList rawList(const QList<MenuBarItemKind>& kinds) {
    QVariantList out;
    for (MenuBarItemKind k : kinds)
        out << toRaw(k);
    return out;
}

} // namespace

// The fields are set directly, so loading emits no signal and writes nothing back. Only a
// reference to defaults is kept, so it must outlive the store.
MenuBarCustomizationStore::MenuBarCustomizationStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    m_itemOrder = normalizedOrder(defaults.optionalStringArray(itemOrderKey));
    m_hiddenItems = normalizedHiddenItems(defaults.optionalStringArray(hiddenItemsKey));
    m_iconStyle = normalizedIconStyle(defaults.optionalString(iconStyleKey));
}

// Created at the first call and never deleted, so its destructor does not run at exit.
MenuBarCustomizationStore& MenuBarCustomizationStore::shared() {
    static MenuBarCustomizationStore* store = new MenuBarCustomizationStore(UserDefaults::standard());
    return *store;
}

QList<MenuBarItemKind> MenuBarCustomizationStore::defaultOrder() {
    QList<MenuBarItemKind> order;
    for (MenuBarItemKind k : allCases<MenuBarItemKind>())
        if (MenuBarItemKinds::isCustomizable(k))
            order << k;
    return order;
}

// Used when no hidden list is stored and on reset; a customizable kind left out of this set starts
// visible.
const QSet<MenuBarItemKind>& MenuBarCustomizationStore::defaultHiddenItems() {
    using K = MenuBarItemKind;
    static const QSet<K> set{K::captureAreaAnnotate, K::captureApplication,  K::captureFullscreen,
                             K::captureActiveWindow, K::captureSmartElement, K::captureObjectCutout,
                             K::recordApplication,   K::openAnnotate,        K::combineImages,
                             K::editVideo,           K::cloudUploads,        K::shortcutList};
    return set;
}

// Stored kinds come first in their stored order, the rest follow. A list of openHistory, an
// unknown text and openHistory again gives openHistory once, then the other customizable kinds.
// With no stored list the result equals defaultOrder().
QList<MenuBarItemKind> MenuBarCustomizationStore::normalizedOrder(const std::optional<QStringList>& raw) {
    QList<MenuBarItemKind> result;
    QSet<MenuBarItemKind> taken;
    for (const QString& text : raw.value_or(QStringList())) {
        const auto kind = fromRaw<MenuBarItemKind>(text);
        if (!kind || !MenuBarItemKinds::isCustomizable(*kind) || taken.contains(*kind))
            continue;
        result << *kind;
        taken.insert(*kind);
    }
    for (MenuBarItemKind k : allCases<MenuBarItemKind>())
        if (MenuBarItemKinds::isCustomizable(k) && !taken.contains(k))
            result << k;
    return result;
}

QSet<MenuBarItemKind>
MenuBarCustomizationStore::normalizedHiddenItems(const std::optional<QStringList>& raw) {
    // An absent list means the defaults, an empty one means that nothing is hidden. A kind missing
    // from a stored list is shown, also one added to the enumeration after the list was saved.
    if (!raw)
        return defaultHiddenItems();
    QSet<MenuBarItemKind> result;
    for (const QString& text : *raw)
        if (const auto kind = fromRaw<MenuBarItemKind>(text))
            result.insert(*kind);
    return result;
}

MenuBarIconStyle MenuBarCustomizationStore::normalizedIconStyle(const std::optional<QString>& raw) {
    if (raw)
        if (const auto style = fromRaw<MenuBarIconStyle>(*raw))
            return *style;
    return MenuBarIconStyle::default_;
}

QList<MenuBarItemKind> MenuBarCustomizationStore::orderedItems(MenuBarItemGroup group) const {
    QList<MenuBarItemKind> out;
    for (MenuBarItemKind k : m_itemOrder)
        if (MenuBarItemKinds::group(k) == group)
            out << k;
    return out;
}

QList<MenuBarItemKind> MenuBarCustomizationStore::orderedVisibleItems(MenuBarItemGroup group) const {
    QList<MenuBarItemKind> out;
    for (MenuBarItemKind k : orderedItems(group))
        if (!m_hiddenItems.contains(k))
            out << k;
    return out;
}

void MenuBarCustomizationStore::assignOrder(QList<MenuBarItemKind> order) {
    m_itemOrder = std::move(order);
    Q_EMIT itemOrderChanged();
}

void MenuBarCustomizationStore::assignHidden(QSet<MenuBarItemKind> hidden) {
    m_hiddenItems = std::move(hidden);
    Q_EMIT hiddenItemsChanged();
}

void MenuBarCustomizationStore::assignIconStyle(MenuBarIconStyle style) {
    m_iconStyle = style;
    Q_EMIT iconStyleChanged();
}

void MenuBarCustomizationStore::setHidden(MenuBarItemKind kind, bool hidden) {
    QSet<MenuBarItemKind> set = m_hiddenItems;
    if (hidden)
        set.insert(kind);
    else
        set.remove(kind);
    assignHidden(std::move(set));
    save();
}

// destination is a gap in the list as it was before the move. Moving positions 0 and 2 of A B C D
// to 4 takes out A and C and leaves B D; both removed positions lie before 4, so insertion starts
// at 4 - 2 = 2 and gives B D A C.
void MenuBarCustomizationStore::moveItem(const QList<int>& sources, int destination, MenuBarItemGroup group) {
    if (sources.isEmpty())
        return;
    QList<MenuBarItemKind> items = orderedItems(group);
    QList<int> indices = sources;
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    // The caller passes positions inside the group; anything else is ignored rather than read.
    indices.erase(
        std::remove_if(indices.begin(), indices.end(), [&](int i) { return i < 0 || i >= items.size(); }),
        indices.end());
    if (indices.isEmpty())
        return;

    QList<MenuBarItemKind> moving;
    for (int i : indices)
        moving << items[i];
    // Removal runs from the highest index down, so the lower indices still point at the right
    // items.
    for (auto it = indices.crbegin(); it != indices.crend(); ++it)
        items.removeAt(*it);
    const auto before = std::count_if(indices.begin(), indices.end(), [&](int i) { return i < destination; });
    // A destination outside the list ends up at its start or end.
    const qsizetype insertAt = std::clamp<qsizetype>(destination - before, 0, items.size());
    for (qsizetype i = 0; i < moving.size(); ++i)
        items.insert(insertAt + i, moving[i]);

    QList<MenuBarItemKind> merged;
    qsizetype next = 0;
    // Refills only the slots this group holds and leaves the other groups' entries in place. items
    // came from this same m_itemOrder and kept its length, so next stays in range.
    for (MenuBarItemKind k : m_itemOrder)
        merged << (MenuBarItemKinds::group(k) == group ? items[next++] : k);
    QStringList raw;
    for (MenuBarItemKind k : merged)
        raw << toRaw(k);
    assignOrder(normalizedOrder(raw));
    save();
}

// The signals go out one by one: a direct slot on itemOrderChanged still sees the old hidden set
// and icon style.
void MenuBarCustomizationStore::resetToDefaults() {
    assignOrder(defaultOrder());
    assignHidden(defaultHiddenItems());
    assignIconStyle(MenuBarIconStyle::default_);
    save();
}

void MenuBarCustomizationStore::setIconStyle(MenuBarIconStyle style) {
    assignIconStyle(style);
    save();
}

void MenuBarCustomizationStore::applyConfiguration(const std::optional<QList<MenuBarItemKind>>& order,
                                                   const std::optional<QSet<MenuBarItemKind>>& hiddenItems,
                                                   const std::optional<MenuBarIconStyle>& iconStyle) {
    if (order) {
        QStringList raw;
        for (MenuBarItemKind k : *order)
            raw << toRaw(k);
        // An imported order may be partial; normalizing appends the kinds it lacks.
        assignOrder(normalizedOrder(raw));
    }
    if (hiddenItems)
        assignHidden(*hiddenItems);
    if (iconStyle)
        assignIconStyle(*iconStyle);
    save();
}

void MenuBarCustomizationStore::save() {
    m_defaults.set(itemOrderKey, rawList(m_itemOrder));
    QStringList hidden;
    for (MenuBarItemKind k : m_hiddenItems)
        hidden << toRaw(k);
    // QSet iterates in no fixed order, so sorting makes equal sets write equal lists.
    hidden.sort();
    m_defaults.set(hiddenItemsKey, QVariant(hidden).toList());
    m_defaults.set(iconStyleKey, toRaw(m_iconStyle));
}
