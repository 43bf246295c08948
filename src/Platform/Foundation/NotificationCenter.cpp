/*
 * Keeps observers in a hash under one mutex and delivers a post by calling the matching handlers
 * in the poster's thread. post() copies the handlers under the lock and calls them after releasing
 * it, so a handler may itself add, remove or post.
 */
#include "NotificationCenter.h"

#include <vector>

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, QObject* context,
                                                          Handler handler, QObject* object) {
    QMutexLocker lock(&m_mutex);
    // Tokens count up, so sorting by them in post() restores the registration order that the hash
    // does not keep.
    const Token token = m_next++;
    m_observers.insert(
        token, Observer{name, context, context != nullptr, object, object != nullptr, std::move(handler)});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    QMutexLocker lock(&m_mutex);
    m_observers.remove(token);
}

void NotificationCenter::removeObservers(QObject* context) {
    QMutexLocker lock(&m_mutex);
    // A null context matches observers registered without one and those whose context was
    // destroyed, as a cleared QPointer equals null.
    m_observers.removeIf([context](auto it) { return it.value().context == context; });
}

void NotificationCenter::post(const QString& name, QObject* object, const QVariantMap& userInfo) {
    std::vector<Handler> handlers;
    {
        QMutexLocker lock(&m_mutex);
        // Observers whose context is gone are dropped here.
        m_observers.removeIf([](auto it) { return it.value().hasContext && it.value().context.isNull(); });
        std::vector<Token> tokens;
        for (auto it = m_observers.cbegin(); it != m_observers.cend(); ++it) {
            const Observer& o = it.value();
            if (o.name != name)
                continue;
            if (o.filtersObject && o.object.data() != object)
                continue;
            tokens.push_back(it.key());
        }
        std::sort(tokens.begin(), tokens.end()); // registration order
        for (Token t : tokens)
            handlers.push_back(m_observers.value(t).handler);
    }
    const Notification note{name, object, userInfo};
    // A handler copied above still runs if an earlier one removes its observer.
    for (const auto& h : handlers)
        h(note);
}
