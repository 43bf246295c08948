#pragma once

#include <QObject>

#include <functional>

// KWin's own word on whether it composites, on the session bus (org.kde.KWin /Compositor): it
// suspends its compositing (Alt+Shift+F12, a full-screen game that blocks it) keeping the
// compositing manager's selection, which alone would say that it still composites.
class X11KWinCompositing final : public QObject {
    Q_OBJECT
public:
    // Made on the main thread, where it hears KWin.
    static X11KWinCompositing& shared();
    // False only while KWin is on the bus, holds the compositing selection and says it does not
    // composite; read on any thread.
    static bool composites();
    // `changed` runs on the main thread each time `composites` changes.
    void onChange(std::function<void()> changed) { m_changed = std::move(changed); }

private Q_SLOTS:
    void toggled(bool active);

private:
    X11KWinCompositing();
    void readState();

    std::function<void()> m_changed;
};
