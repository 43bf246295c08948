// What the first request after an idle close costs: loading the SQLite module and opening the
// connection again, beside the same request on an open pool.
#include "Platform/Database/DatabasePool.h"
#include "Platform/Database/SqliteModule.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

// Opens the pool with the given idle delay and creates the table through it, so both SELECT and
// INSERT find their schema before any timed request. A failed open ends in value(), which has no
// pool to return.
std::shared_ptr<DatabasePool> makePool(const QTemporaryDir& dir, std::chrono::milliseconds idle) {
    auto pool = DatabasePool::open(dir.filePath(QStringLiteral("bench.db")),
                                   {.maximumReaderCount = 5, .idleCloseDelay = idle})
                    .value();
    (void)pool->writeTransaction([](DatabaseConnection& db) {
        return db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS item (n INTEGER)"));
    });
    return pool;
}

bool read(DatabasePool& pool) {
    return pool
        .read<qint64>([](DatabaseConnection& db) {
            return db.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM item"));
        })
        .has_value();
}

bool write(DatabasePool& pool) {
    return pool
        .writeTransaction(
            [](DatabaseConnection& db) { return db.execute(QStringLiteral("INSERT INTO item VALUES (1)")); })
        .has_value();
}

// Waits until the connections are closed and the module is unloaded. With one of the two still
// there, the next request would skip part of the reopening cost. The wait has no time limit.
void awaitClose(DatabasePool& pool) {
    while (pool.hasOpenConnections() || SqliteModule::isLoaded())
        std::this_thread::sleep_for(1ms);
}

template <bool (*Request)(DatabasePool&)> void afterIdleClose(benchmark::State& state) {
    QTemporaryDir dir;
    auto pool = makePool(dir, 5ms);
    for (auto _ : state) {
        state.PauseTiming();
        // The first pass waits too, because makePool's own write has just used a connection.
        awaitClose(*pool);
        state.ResumeTiming();
        if (!Request(*pool))
            state.SkipWithError("request failed");
    }
}

template <bool (*Request)(DatabasePool&)> void whileOpen(benchmark::State& state) {
    QTemporaryDir dir;
    // The untimed request below pays for any opening before the loop starts.
    auto pool = makePool(dir, 0ms);
    (void)Request(*pool);
    for (auto _ : state)
        if (!Request(*pool))
            state.SkipWithError("request failed");
}

} // namespace

// The count is fixed because paused waits are left out of the measured time, which the library
// would otherwise use to choose how many iterations to run.
BENCHMARK(afterIdleClose<read>)->Name("ReadAfterIdleClose")->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(afterIdleClose<write>)->Name("WriteAfterIdleClose")->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(whileOpen<read>)->Name("ReadWhileOpen")->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(whileOpen<write>)->Name("WriteWhileOpen")->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK_MAIN();
