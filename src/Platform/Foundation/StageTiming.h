#pragma once

#include <algorithm>
#include <cstdint>

// How long one stage of a pipeline took over its passes: how many, in all and the longest.
struct StageTiming {
    int64_t count = 0;
    int64_t totalMicros = 0;
    int64_t longestMicros = 0;

    void add(int64_t micros) {
        ++count;
        totalMicros += micros;
        longestMicros = std::max(longestMicros, micros);
    }
    double meanMs() const { return count ? double(totalMicros) / double(count) / 1000 : 0; }
    double longestMs() const { return double(longestMicros) / 1000; }
};
