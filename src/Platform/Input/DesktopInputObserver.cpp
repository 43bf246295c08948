#include "DesktopInputObserver.h"

#include <vector>

DesktopInputObserver::Subscription DesktopInputObserver::subscribe(DesktopInputHandlers handlers) {
    if (!m_observing) {
        if (!openConnection())
            return 0;
        m_observing = true;
    }
    const Subscription id = m_next++;
    m_clients.emplace(id, std::move(handlers));
    return id;
}

void DesktopInputObserver::unsubscribe(Subscription subscription) {
    if (!m_clients.erase(subscription) || !m_clients.empty())
        return;
    m_observing = false;
    closeConnection();
    resetState();
}

std::uint64_t DesktopInputObserver::modifierFlags() const {
    return ModifierMapping::eventFlagsFromXModifiers(m_xModifiers, ModifierDomain::systemWide);
}

template <class Member, class... Args> void DesktopInputObserver::notify(Member member, const Args&... args) {
    // A handler may unsubscribe itself or another client: walk a snapshot of the ids, and copy
    // each handler before the call so that it outlives its own unsubscription.
    std::vector<Subscription> ids;
    ids.reserve(m_clients.size());
    for (const auto& [id, handlers] : m_clients)
        if (handlers.*member)
            ids.push_back(id);
    for (Subscription id : ids) {
        const auto client = m_clients.find(id);
        if (client == m_clients.end())
            continue;
        auto handler = client->second.*member;
        handler(args...);
    }
}

void DesktopInputObserver::deliverButton(int button, bool pressed, const QPointF& rootLocation,
                                         int sourceDevice) {
    notify(&DesktopInputHandlers::onButton, DesktopButtonEvent{button, pressed, rootLocation, sourceDevice});
}

void DesktopInputObserver::deliverMotion(const QPointF& rootLocation) {
    notify(&DesktopInputHandlers::onMotion, rootLocation);
}

void DesktopInputObserver::deliverKey(std::uint32_t xKeycode, bool pressed, bool flaggedRepeat) {
    if (!pressed) {
        m_heldKeys.erase(xKeycode);
        return;
    }
    // The server repeats a held key as presses without releases.
    const bool repeat = !m_heldKeys.insert(xKeycode).second || flaggedRepeat;
    notify(&DesktopInputHandlers::onKeyDown, KeyEvent::fromX(xKeycode, m_xModifiers, KeyEvent::Type::keyDown,
                                                             repeat, ModifierDomain::systemWide));
}

void DesktopInputObserver::deliverModifierState(std::uint16_t xModifiers) {
    const std::uint64_t before = modifierFlags();
    m_xModifiers = xModifiers;
    // Num Lock and the other locks change nothing the clients tell apart.
    if (modifierFlags() != before)
        notify(&DesktopInputHandlers::onModifiersChanged, modifierFlags());
}

void DesktopInputObserver::resetState() {
    m_heldKeys.clear();
    m_xModifiers = 0;
}
