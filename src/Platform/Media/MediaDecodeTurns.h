#pragma once

#include <functional>
#include <optional>
#include <utility>

// The movie decodes that run in the background of an editor (its frame strip's pass, a stretch of
// its size estimate's sample) take turns, one at a time across every editor of the process: each
// holds a decoder's frame pools and, for the estimate, an encoder's, and opening five editors
// stacked all of them at once. The player's decoding takes no turn. What a turn's work freed goes
// back to the system as it ends, before the next takes its own: left to the allocator, a frame
// strip's and each pass's frees stayed resident under the next pass until the estimate ended.
namespace MediaDecodeTurns {

class Turn {
public:
    Turn(Turn&& other) noexcept
        : m_held(std::exchange(other.m_held, false)), m_goOn(std::move(other.m_goOn)) {}
    Turn& operator=(Turn&&) = delete;
    ~Turn();

private:
    friend std::optional<Turn> take(const std::function<bool()>& goOn);
    explicit Turn(std::function<bool()> goOn) : m_goOn(std::move(goOn)) {}
    bool m_held = true;
    std::function<bool()> m_goOn; // false once the work is no longer wanted: nothing is handed back
};

// Waits for the turn; none once `goOn` turns false (looked at every few milliseconds meanwhile).
std::optional<Turn> take(const std::function<bool()>& goOn = {});

} // namespace MediaDecodeTurns
