/*
 * Gathers the stitcher's timings into one series per stage, keeping raw samples rather than sums.
 * One add takes a single append's timings, the other joins another run's samples onto the end.
 */
#pragma once

#include "Services/Capture/ScrollingCapture/ScrollingCaptureStitcher.h"

#include <utility>
#include <vector>

// Where the stitcher spent its time, stage by stage, over a run of appends.
struct Phases {
    // The same index means the same append in every series, as long as only add fills them.
    std::vector<double> decode, bands, estimate, frameDifference, searches, slice, preview;

    void add(const ScrollingCaptureStitcher::AppendTimings& t) {
        decode.push_back(t.decode);
        bands.push_back(t.bands);
        estimate.push_back(t.estimate);
        frameDifference.push_back(t.frameDifference);
        searches.push_back(t.searches);
        slice.push_back(t.slice);
        preview.push_back(t.preview);
    }
    void add(const Phases& o) {
        // Pointers let the copied pairs still write to the members; a new stage needs a pair here
        // too.
        for (auto [to, from] :
             {std::pair{&decode, &o.decode}, std::pair{&bands, &o.bands}, std::pair{&estimate, &o.estimate},
              std::pair{&frameDifference, &o.frameDifference}, std::pair{&searches, &o.searches},
              std::pair{&slice, &o.slice}, std::pair{&preview, &o.preview}})
            to->insert(to->end(), from->begin(), from->end());
    }
};
