#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>

// Named notifications with a string-keyed payload, delivered synchronously on the posting thread.
struct Notification {
    QString name;
    QObject* object = nullptr; // the sender, if any
    QVariantMap userInfo;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = quint64;

    NotificationCenter() = default;
    static NotificationCenter& defaultCenter();

    // `context` ends the observation when it is destroyed. `object`, when set, filters by sender.
    Token addObserver(const QString& name, QObject* context, Handler handler, QObject* object = nullptr);
    void removeObserver(Token token);
    void removeObservers(QObject* context);
    void post(const QString& name, QObject* object = nullptr, const QVariantMap& userInfo = {});

private:
    struct Observer {
        QString name;
        QPointer<QObject> context;
        bool hasContext = false;
        QPointer<QObject> object;
        bool filtersObject = false;
        Handler handler;
    };
    QMutex m_mutex;
    QHash<Token, Observer> m_observers;
    Token m_next = 1;
};
