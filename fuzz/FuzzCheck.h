#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// What a target decoded of its input so far, a line a step: a violated property prints it first, so
// a failing seed reads as the operations it made. A target that keeps none prints nothing.
inline std::vector<std::string>& fuzzSteps() {
    static std::vector<std::string> steps;
    return steps;
}

inline void printFuzzSteps() {
    if (fuzzSteps().empty())
        return;
    std::fprintf(stderr, "the input's operations:\n");
    for (size_t i = 0; i < fuzzSteps().size(); ++i)
        std::fprintf(stderr, "  %zu. %s\n", i + 1, fuzzSteps()[i].c_str());
}

// A property that must hold for every input: a violation is a finding, like a crash.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            printFuzzSteps();                                                                                \
            std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, __LINE__, #condition);          \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
