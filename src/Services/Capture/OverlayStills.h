#pragma once

#include <QFuture>
#include <QImage>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Stills of the screen for an overlay that no compositor shows the screen through. Taken off the
// main thread, so that our windows beneath the overlay repaint for them (a still composes them out
// of its place), one at a time in the whole process in the order asked (two at once would redirect
// the same windows on two connections, and read one of them black), and each handed over only
// while no later turn has begun.
class OverlayStills {
public:
    using Job = std::function<std::optional<QImage>()>;

    OverlayStills() = default;
    // Waits for the stills still being taken: they read the screen through their owner's engine.
    ~OverlayStills();
    OverlayStills(const OverlayStills&) = delete;
    OverlayStills& operator=(const OverlayStills&) = delete;

    // The stills asked for so far are dropped (those not yet begun are not taken at all).
    void beginTurn() { ++*m_turn; }
    // `then` runs on `context`'s thread with the still, unless a turn has begun meanwhile.
    void take(QObject* context, Job job, std::function<void(const std::optional<QImage>&)> then);
    // Taken on this thread, after the stills asked before it: for an overlay not yet shown, whose
    // still has nothing of ours to wait for.
    std::optional<QImage> takeNow(Job job);

private:
    QFuture<std::optional<QImage>> queue(Job job);

    std::shared_ptr<std::atomic<quint64>> m_turn = std::make_shared<std::atomic<quint64>>(0);
    std::vector<QFuture<std::optional<QImage>>> m_taking;
};
