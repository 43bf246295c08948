/*
 * Keeps the action of each swipe direction in memory and saves changes to UserDefaults. Both
 * values are loaded once at construction; after that action() answers from the members and does
 * not read the defaults again.
 */
#include "QuickAccessSwipeActionStore.h"

#include "Platform/Foundation/UserDefaults.h"

namespace {
std::optional<QuickAccessActionKind> load(const UserDefaults& defaults, const QString& key) {
    const auto text = defaults.optionalString(key);
    // A missing key means dismiss, while a stored "none" means that the swipe does nothing. Text
    // that fromRaw cannot map also ends as no action, not as dismiss.
    if (!text)
        return QuickAccessActionKind::dismiss;
    if (*text == QLatin1String("none"))
        return std::nullopt;
    return fromRaw<QuickAccessActionKind>(*text);
}
} // namespace

QuickAccessSwipeActionStore::QuickAccessSwipeActionStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_left(load(defaults, leftKey)),
      m_right(load(defaults, rightKey)) {}

QuickAccessSwipeActionStore& QuickAccessSwipeActionStore::shared() {
    // Never deleted, so its destructor does not run during static destruction at exit.
    static auto* store = new QuickAccessSwipeActionStore(UserDefaults::standard());
    return *store;
}

std::optional<QuickAccessActionKind>
QuickAccessSwipeActionStore::action(QuickAccessSwipeDirection direction) const {
    return direction == QuickAccessSwipeDirection::left ? m_left : m_right;
}

void QuickAccessSwipeActionStore::setAction(QuickAccessSwipeDirection direction,
                                            std::optional<QuickAccessActionKind> action) {
    auto& current = direction == QuickAccessSwipeDirection::left ? m_left : m_right;
    if (current == action)
        return;
    current = action;
    Q_EMIT actionsChanged();
    m_defaults.set(direction == QuickAccessSwipeDirection::left ? leftKey : rightKey,
                   action ? toRaw(*action) : QStringLiteral("none"));
}

void QuickAccessSwipeActionStore::resetToDefaults() {
    // Each changed direction emits its own signal: from left "none" and right dismiss, only the
    // left one does.
    setAction(QuickAccessSwipeDirection::left, QuickAccessActionKind::dismiss);
    setAction(QuickAccessSwipeDirection::right, QuickAccessActionKind::dismiss);
}
