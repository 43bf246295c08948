#include "MediaDecodeTurns.h"

#include "Platform/Foundation/ProcessMemory.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace MediaDecodeTurns {

namespace {

struct State {
    std::mutex mutex;
    std::condition_variable freed;
    bool taken = false;
};

State& state() {
    static State s;
    return s;
}

// How often a waiting decode asks whether it is still wanted: its editor may close, or the
// application end, while another holds the turn.
constexpr auto askAgain = std::chrono::milliseconds(20);

} // namespace

Turn::~Turn() {
    if (!m_held)
        return;
    // Not when the work was stopped: the end of the application waits for its background work.
    if (!m_goOn || m_goOn())
        ProcessMemory::releaseUnusedPages();
    State& s = state();
    {
        const std::lock_guard lock(s.mutex);
        s.taken = false;
    }
    s.freed.notify_one();
}

std::optional<Turn> take(const std::function<bool()>& goOn) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    while (s.taken) {
        if (goOn && !goOn())
            return std::nullopt;
        s.freed.wait_for(lock, askAgain);
    }
    if (goOn && !goOn())
        return std::nullopt;
    s.taken = true;
    return Turn(goOn);
}

} // namespace MediaDecodeTurns
