#pragma once

#include <QObject>
#include <QTimer>

#include <cstddef>

class QGuiApplication;

// Start-up frees much of what it allocated (settings parsing, the first window list, one-off
// threads), and the allocator keeps those pages. Once the launch has settled they go back to the
// system, so that the idle tray holds only what it uses; again once our last shown window has been
// hidden for as long, with the
// pictures the windows kept for their next repaint (a closed video editor's blocks and symbols,
// the wallpapers both editors frame on, Qt's pixmaps). What a closed window's work frees after that
// release (a movie's decoding ending, its frame strip's) goes with a release again, looked for a
// few times in the seconds after. While windows show, what their openings free once they have
// settled (a frame strip's decoder, a size estimate's sample and encoder) goes back too, every few
// seconds, the pictures they draw with kept.
class UnusedMemoryRelease final : public QObject {
public:
    explicit UnusedMemoryRelease(QGuiApplication& app, int settleMs = 3000);

    // Whether a release is still to come (the launch's, or the one after a window hid).
    bool isSettling() const { return m_settle.isActive() || m_lateFrees.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void release();

    QTimer m_settle;
    QTimer m_lateFrees;
    QTimer m_showing;
    int m_lateChecks = 0;
    std::size_t m_freeAfterRelease = 0;
    std::size_t m_freeLow = 0; // the least held free since the last release while windows show
};
