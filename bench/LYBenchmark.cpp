#include "LYBenchmark.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<std::uint64_t> allocations{0};

std::int64_t fixedIterations() {
    const char *value = std::getenv("LANYE_BENCH_ITERATIONS");
    return value ? std::atoll(value) : 0;
}

} // namespace

benchmark::internal::Benchmark *LYBenchmark(const char *name, void (*fn)(benchmark::State &)) {
    benchmark::internal::Benchmark *registered = benchmark::RegisterBenchmark(name, fn);
    if (const std::int64_t iterations = fixedIterations(); iterations > 0)
        registered->Iterations(iterations);
    return registered;
}

// Out of line and never inlined, so that callgrind sees every call.
[[gnu::noinline]] void LYMeasureStart() {
    asm volatile("");
}

[[gnu::noinline]] void LYMeasureStop() {
    asm volatile("");
}

std::uint64_t LYAllocationCount() {
    return allocations.load(std::memory_order_relaxed);
}

void LYReportAllocations(benchmark::State &state, std::uint64_t before) {
    state.counters["allocations"] =
        benchmark::Counter(double(LYAllocationCount() - before), benchmark::Counter::kAvgIterations);
}

// Counting allocations: the process's malloc family is interposed and passes
// on to glibc's own. Qt's containers allocate with malloc, so counting
// operator new alone would miss them. Left out under the sanitizers, whose
// runtime must see every allocation itself.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *pointer, std::size_t size);

void *malloc(std::size_t size) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void *calloc(std::size_t count, std::size_t size) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, std::size_t size) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
}
#endif
