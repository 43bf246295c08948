#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QTimer;

// Without a tray host (a bare window manager, GNOME without its extension) nothing of ours would
// show: once a host has had its seconds to appear, the settings window stands in for the icon, once.
// A window of ours open then (the first run's onboarding, an editor opened with a file) puts it off
// until the last one has closed, so that closing it never leaves the application out of reach; one
// a capture hides meanwhile has not closed. A
// host that comes first takes the icon as usual, and nothing stands in.
class TrayHostStandIn : public QObject {
public:
    struct Dependencies {
        std::function<bool()> hasTrayHost;
        std::function<bool()> hasOpenWindows; // ordinary windows of ours, shown or hidden by a capture
        std::function<void()> standIn;        // opens the settings window
    };

    // Starts watching at once; `waitMs` is the time a host has to appear.
    TrayHostStandIn(Dependencies deps, int waitMs, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void poll();
    void standInOnceNoWindowIsOpen();
    void finish();

    Dependencies m_deps;
    int m_waitMs;
    QElapsedTimer m_waited;
    QTimer* m_poll;
    bool m_watchingWindows = false;
    bool m_checkQueued = false;
};
