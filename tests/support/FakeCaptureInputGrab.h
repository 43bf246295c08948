/*
 * Answers start with a preset result and emits events or a lost grab only when send or lose is
 * called, so no real device is read.
 */
#pragma once

#include "Platform/Input/CaptureInputGrab.h"

// Input grabs in memory: the test decides what is refused and sends the events.
class FakeCaptureInputGrab : public CaptureInputGrab {
public:
    bool available = true;
    StartResult startResult = StartResult::running;
    std::vector<std::uint32_t> heldElsewhere;
    int starts = 0, stops = 0, regrabs = 0;
    bool running = false;

    bool isAvailable() override { return available; }
    StartResult start(const std::vector<std::uint32_t>& keyCodes,
                      std::vector<std::uint32_t>& refusedKeys) override {
        ++starts;
        // Refusals do not change the result: with 30 and 31 asked for and 31 in heldElsewhere,
        // refusedKeys ends as just 31 while startResult is returned as set.
        refusedKeys.clear();
        for (std::uint32_t k : keyCodes)
            if (std::find(heldElsewhere.begin(), heldElsewhere.end(), k) != heldElsewhere.end())
                refusedKeys.push_back(k);
        running = startResult == StartResult::running;
        return startResult;
    }
    void stop() override {
        ++stops;
        running = false;
    }
    bool regrab() override {
        ++regrabs;
        return running;
    }
    void send(const CaptureInputEvent& event) { Q_EMIT eventReceived(event); }
    void lose() { Q_EMIT grabLost(); }
};
