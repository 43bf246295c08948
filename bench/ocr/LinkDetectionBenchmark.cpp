// Link detection over recognized text whose runs hold no spaces, where every start of a word used to
// read the whole rest of the run again.
#include "Services/Media/OCR/OCRLinkDetector.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CommaSeparatedLetters(benchmark::State& state) {
    const QString text = QStringLiteral("a,").repeated(state.range(0) / 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(OCRLinkDetector::detectWebLinks(text, 3));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CommaSeparatedLetters)->Arg(8'000)->Arg(32'000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ProseWithLinks(benchmark::State& state) {
    const QString text =
        QStringLiteral("See https://example.com/docs and www.example.org, or mail me@example.com. ")
            .repeated(400);
    for (auto _ : state)
        benchmark::DoNotOptimize(OCRLinkDetector::detectWebLinks(text, 3));
}
BENCHMARK(BM_ProseWithLinks)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
