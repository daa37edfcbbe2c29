#pragma once

#include <benchmark/benchmark.h>
#include <cstdint>

// Registers a benchmark. With LANYE_BENCH_ITERATIONS set, every benchmark runs
// exactly that many iterations, so that runs under callgrind count a known
// number of them (scripts/bench --instructions).
benchmark::internal::Benchmark *LYBenchmark(const char *name, void (*fn)(benchmark::State &));

// Where scripts/bench starts and stops counting under callgrind: the
// instructions between the two, in every thread (work that the measured code
// hands to a thread pool included). Each is one call that does nothing.
void LYMeasureStart();
void LYMeasureStop();

// Runs fn between the two marks, so a benchmark wraps exactly the work it
// measures and leaves its set-up and tear-down outside.
template <typename Fn> void LYMeasured(Fn &&fn) {
    LYMeasureStart();
    fn();
    LYMeasureStop();
}

// Heap allocations (malloc, calloc, realloc, operator new) made by the
// process so far; always 0 in a build with sanitizers, which own the heap.
std::uint64_t LYAllocationCount();

// Adds the counter "allocations": allocations per iteration since `before`.
void LYReportAllocations(benchmark::State &state, std::uint64_t before);
