#pragma once

#include "support/WaitUntil.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <functional>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

// The names files get in one folder (created, linked or moved there), seen as the kernel tells
// them, without serving the event loop: what a kill at that moment would leave is on disk then.
class FolderWatch {
public:
    explicit FolderWatch(const QString& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0 &&
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FolderWatch() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool isWatching() const { return m_fd >= 0; }

    // Waits for a name that `wanted` takes; false when none came within `timeoutMs` (stretched by
    // the machine's load).
    bool awaitName(const std::function<bool(const QByteArray&)>& wanted, int timeoutMs) {
        alignas(inotify_event) char buffer[4096];
        QElapsedTimer clock;
        clock.start();
        while (m_fd >= 0 && !waitedPast(clock, timeoutMs)) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->len > 0 && wanted(QByteArray(e->name)))
                    return true;
            }
        }
        return false;
    }

private:
    int m_fd = -1;
};
