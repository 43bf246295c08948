/*
 * Posts wheel clicks through the backend's postClick and queues the button and time of those that
 * succeed; claim later matches a reported wheel event against that queue and uses up the entry.
 * Posting and claiming must share one clock, as ages are plain differences.
 */
#include "SyntheticScrollPoster.h"

#include "Platform/Foundation/InstalledFacility.h"

#include <algorithm>

namespace {

class NoSyntheticScrollPoster final : public SyntheticScrollPoster {
public:
    bool isAvailable() const override { return false; }
    std::optional<Pointer> pointer() const override { return std::nullopt; }

protected:
    bool postClick(int) override { return false; }
};

} // namespace

ZR_INSTALLED_FACILITY(SyntheticScrollPoster, NoSyntheticScrollPoster, shared, setShared)

bool SyntheticScrollPoster::post(Direction direction, double now) {
    const int b = button(direction);
    if (!postClick(b))
        return false;
    m_posted.push_back({b, now});
    return true;
}

SyntheticScrollPoster::Outcome SyntheticScrollPoster::post(Direction direction, double now,
                                                           const PointerCheck& check) {
    const int b = button(direction);
    const Outcome outcome = postClickIf(b, check);
    if (outcome == Outcome::posted)
        m_posted.push_back({b, now});
    return outcome;
}

SyntheticScrollPoster::Outcome SyntheticScrollPoster::postClickIf(int b, const PointerCheck& check) {
    // An unknown pointer refuses the click without calling the check.
    const auto at = pointer();
    if (!at || !check(*at))
        return Outcome::pointerRefused;
    return postClick(b) ? Outcome::posted : Outcome::failed;
}

bool SyntheticScrollPoster::claim(int b, int sourceDevice, double now) {
    // A click posted at 10.0 still matches at 11.0 and is gone at 11.5.
    std::erase_if(m_posted, [&](const Posted& p) { return now - p.at > claimWindowSeconds; });
    if (sourceDevice != 0) {
        const std::optional<int> device = syntheticDevice();
        if (device && *device != sourceDevice)
            return false;
    }
    // The oldest match goes first, one per event: two queued clicks of button 5 absorb two events,
    // and a third counts as the user's.
    const auto it = std::ranges::find_if(m_posted, [&](const Posted& p) { return p.button == b; });
    if (it == m_posted.end())
        return false;
    m_posted.erase(it);
    return true;
}
