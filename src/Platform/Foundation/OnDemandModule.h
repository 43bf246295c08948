#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <expected>
#include <mutex>

// A module of ours that is loaded with its first use, so that an idle application maps neither it
// nor the libraries behind it. Its one exported entry is a function without arguments that answers
// what the module offers (null when it cannot). A module used through offer() stays loaded for the
// life of the process: what it made holds its code. One used through retain() and release() instead
// is unloaded when its last holder lets go; the holders see that nothing of it outlives them.
class OnDemandModule {
public:
    // `feature` names what the module brings, in the errors ("Movie support"); `path` is where it
    // is (see modulePath); `symbol` is its entry.
    OnDemandModule(QString feature, QString path, const char* symbol);

    // What the entry answered, or why the module could not be loaded; loaded with the first call,
    // the same answer every time after, from any thread.
    template <typename T> std::expected<T*, QString> offer() {
        std::call_once(m_once, [this] {
            m_offer = load([](void* entry) -> void* {
                return const_cast<void*>(static_cast<const void*>(reinterpret_cast<T* (*)()>(entry)()));
            });
        });
        if (!m_offer)
            return std::unexpected(m_offer.error());
        return static_cast<T*>(*m_offer);
    }

    // What the entry answered, loading the module when no one holds it; each answer is one hold,
    // given back with release(). A failure holds nothing.
    template <typename T> std::expected<T*, QString> retain() {
        std::lock_guard lock(m_holdMutex);
        if (m_holders == 0) {
            auto loaded = load([](void* entry) -> void* {
                return const_cast<void*>(static_cast<const void*>(reinterpret_cast<T* (*)()>(entry)()));
            });
            if (!loaded)
                return std::unexpected(loaded.error());
            m_held = *loaded;
        }
        ++m_holders;
        return static_cast<T*>(m_held);
    }
    // Gives one hold back; the last one runs `beforeUnload` with the answer (to let the module free
    // what it set up) and unloads the module.
    void release(void (*beforeUnload)(void* offer) = nullptr);

    // Whether the module is mapped, for the idle-memory checks.
    bool isLoaded() const { return m_loaded; }

    // A module that could not be loaded: what it brings and the file that is missing or damaged.
    struct Failure {
        QString feature;
        QString path;
        QString error; // the text the module's users were given
    };
    // Every module failure of this process so far, so that whoever shows an error can tell one
    // that came from a module that could not be loaded.
    static QList<Failure> failures();

private:
    std::expected<void*, QString> load(void* (*call)(void* entry));

    std::mutex m_holdMutex;
    int m_holders = 0;
    void* m_held = nullptr;
    void* m_handle = nullptr;

    QString m_feature;
    QString m_path;
    const char* m_symbol;
    std::once_flag m_once;
    std::expected<void*, QString> m_offer = nullptr;
    std::atomic_bool m_loaded{false};
};

// Where a module is: the build tree's while running from the build tree, else the installed one.
// A build tree run through another path (a bind mount, a moved tree) and an install unpacked under
// another prefix find theirs relative to the executable's real folder (`executable`, for tests;
// /proc/self/exe otherwise). Every path is absolute: nothing from the environment or the working
// folder is loaded.
QString modulePath(const QString& buildDir, const QString& built, const QString& installed,
                   const QString& executable = {});
