#pragma once

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

// Timings of whole user roads: a clock, the median and 95th percentile of a series, and one
// printed line per figure.
namespace EndToEndTimings {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Stats {
    double median = 0, p95 = 0;
    int samples = 0;
};

inline Stats statsOf(std::vector<double> v) {
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) {
        return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.95), int(v.size())};
}

inline void report(const char* what, const Stats& s, const QString& extra = {}) {
    std::printf("%-52s median %8.1f ms   p95 %8.1f ms   (%d runs)%s\n", what, s.median, s.p95, s.samples,
                extra.isEmpty() ? "" : qPrintable(QStringLiteral("   ") + extra));
    std::fflush(stdout);
}

} // namespace EndToEndTimings
