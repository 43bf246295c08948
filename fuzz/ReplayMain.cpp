// Runs saved inputs through the fuzz targets' entry points once each, without libFuzzer, so the
// sanitizer build of the tests replays the seeds and the reproducers of past findings.
//   fuzz_replay <target> [--repeat N] <file or folder>...
// --repeat runs the inputs N times over and prints the runs a second, to time and profile a target
// in the optimised build.
// A finding aborts (a sanitizer report or a violated property); otherwise it exits 0.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#define ZR_FUZZ_TARGET(name) extern "C" int zr_fuzz_entry_##name(const uint8_t* data, size_t size);
#include "fuzz_replay_targets.inc"
#undef ZR_FUZZ_TARGET

namespace {

using Entry = int (*)(const uint8_t*, size_t);

struct Target {
    const char* name;
    Entry entry;
};

constexpr Target targets[] = {
#define ZR_FUZZ_TARGET(name) {#name, &zr_fuzz_entry_##name},
#include "fuzz_replay_targets.inc"
#undef ZR_FUZZ_TARGET
};

// Like libFuzzer, a folder gives its files (not those of folders inside it), in name order.
std::vector<std::filesystem::path> inputsOf(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> inputs;
    if (!std::filesystem::is_directory(path))
        return {path};
    for (const auto& item : std::filesystem::directory_iterator(path))
        if (item.is_regular_file())
            inputs.push_back(item.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

} // namespace

int main(int argc, char** argv) {
    const Target* target = nullptr;
    for (const auto& t : targets)
        if (argc > 1 && std::strcmp(argv[1], t.name) == 0)
            target = &t;
    if (!target) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <file or folder>...; targets:");
        for (const auto& t : targets)
            std::fprintf(stderr, " %s", t.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    int first = 2;
    long repeat = 1;
    if (argc > 3 && std::strcmp(argv[2], "--repeat") == 0) {
        repeat = std::max(1L, std::strtol(argv[3], nullptr, 10));
        first = 4;
    }
    std::vector<std::pair<std::string, std::vector<char>>> inputs;
    for (int i = first; i < argc; ++i) {
        if (!std::filesystem::exists(argv[i])) {
            std::fprintf(stderr, "fuzz_replay: no input %s\n", argv[i]);
            return 2;
        }
        for (const auto& path : inputsOf(argv[i])) {
            std::ifstream file(path, std::ios::binary);
            if (!file) {
                std::fprintf(stderr, "fuzz_replay: cannot read %s\n", path.c_str());
                return 2;
            }
            inputs.emplace_back(path.string(), std::vector<char>{std::istreambuf_iterator<char>(file),
                                                                 std::istreambuf_iterator<char>()});
        }
    }
    // libFuzzer starts with the empty input too.
    static const uint8_t none = 0;
    target->entry(&none, 0);
    long count = 1;
    const auto start = std::chrono::steady_clock::now();
    for (long round = 0; round < repeat; ++round)
        for (const auto& [path, bytes] : inputs) {
            if (repeat == 1)
                std::fprintf(stderr, "%s\n", path.c_str());
            target->entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++count;
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (repeat > 1)
        std::printf("%s: %ld runs in %.2f s, %.0f runs/s\n", target->name, count - 1, seconds,
                    double(count - 1) / std::max(seconds, 1e-9));
    else
        std::printf("%s: %ld inputs replayed\n", target->name, count);
    return 0;
}
