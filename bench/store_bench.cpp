// The store against a plain std::unordered_map<std::string, float> doing the same work, with the
// heap allocations of each write counted. Keys written every frame must cost about what the map
// costs and allocate nothing.
#include <benchmark/benchmark.h>

#include "BenchRecorder.h"
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/store/Store.h"
#include "BenchEngine.h"

namespace {
// Constant-initialized, so it is ready for allocations made before main by other static objects.
// Atomic because operator new can be called from any thread.
std::atomic<unsigned long long> allocations{0};
}

#if defined(__GNUC__) && !defined(__clang__)
// GCC cannot see that these replacements pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Replaces the global operator new for the whole program, so allocations inside the store, the map
// and the libraries are counted too. The default array form goes through it as well. malloc(0) may
// return null, which would look like a failure, so a request for zero bytes asks for one.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete must hand it to
// free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// About as many keys as the game keeps, so neither table is trivially small.
const char* const kGameKeys[] = {
    "modeSelect", "Level", "UnlockedLevel", "1", "info", "GameOver", "Earning", "Time",
    "TotalEarning", "RateUs", "Rateus", "Vehicle", "Vehicle1", "Vehicle2", "Vehicle3", "Vehicle4",
    "Vehicle5", "Vehicle6", "texture", "SelectedMode", "CurrentLevel", "totalLevels", "UserCash",
    "SelectedBus", "Bus2Status", "Bus3Status", "Bus4Status", "Bus5Status", "firsttime", "Controls",
    "NextTarget", "ShowRateDialog", "AlreadyRated", "Control", "Score", "GameScore", "BusSpeed",
    "JoyStickValX", "JoyStickValY",
};

// Sets each key before measuring. "BusSpeed" is among them, so the timed writes update an existing
// entry and do not insert one.
void fill(kerb::Store& store) {
    for (const char* key : kGameKeys) store.setFloat(key, 1.0f);
}
void fill(std::unordered_map<std::string, float>& map) {
    for (const char* key : kGameKeys) map[key] = 1.0f;
}

void storeWrite(benchmark::State& state) {
    kerb::Store store;
    fill(store);
    float v = 0.0f;
    // Taken after fill, so the allocations for inserting the keys are not charged to the writes.
    const auto before = allocations.load();
    for (auto _ : state) {
        store.setFloat("BusSpeed", v);
        v += 1.0f;
        benchmark::ClobberMemory();
    }
    // An average over the loop: 5 allocations in 1000 iterations would show as 0.005, so even a
    // rare allocation leaves a trace.
    state.counters["allocs_per_write"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(storeWrite);

void mapWrite(benchmark::State& state) {
    std::unordered_map<std::string, float> map;
    fill(map);
    // The string is built once, outside the loop, so the map is charged for hashing, lookup and
    // assignment but not for making a key each time.
    const std::string key = "BusSpeed";
    float v = 0.0f;
    const auto before = allocations.load();
    for (auto _ : state) {
        map[key] = v;
        v += 1.0f;
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_write"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(mapWrite);

void storeRead(benchmark::State& state) {
    kerb::Store store;
    fill(store);
    for (auto _ : state) benchmark::DoNotOptimize(store.getFloat("BusSpeed", 0.0f));
}
BENCHMARK(storeRead);

void mapRead(benchmark::State& state) {
    std::unordered_map<std::string, float> map;
    fill(map);
    const std::string key = "BusSpeed";
    for (auto _ : state) {
        // find leaves the map unchanged on a miss, where operator[] would insert. The fallback
        // 0.0f matches the default given to the store's read.
        const auto it = map.find(key);
        benchmark::DoNotOptimize(it == map.end() ? 0.0f : it->second);
    }
}
BENCHMARK(mapRead);

// One save of the game's keys to disk, fsyncs included: what a scene change pays.
void storeFlush(benchmark::State& state) {
    // The process id in the name keeps two runs at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("kerb-store-bench-" + std::to_string(::getpid()));
    {
        // The inner scope destroys the store before its directory is removed below.
        kerb::Store store;
        store.open(dir);
        fill(store);
        float v = 0.0f;
        for (auto _ : state) {
            // A write with the next value comes before each flush, so no flush finds the store
            // just as the last one left it.
            store.setFloat("BusSpeed", v += 1.0f);
            store.flush();
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(storeFlush)->Unit(benchmark::kMicrosecond);

// Brings a run's time to nanoseconds whatever unit it was registered with, for the two units used
// here: 2.5 in microseconds gives 2500, and a default run is already in nanoseconds. A benchmark
// registered in another unit needs its own factor here.
double nanoseconds(const benchmark::BenchmarkReporter::Run& run) {
    return run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0);
}

}  // namespace

int main(int argc, char** argv) {
    kerb::bench::engine();  // registers every module
    kerb::Log::setEcho(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kerb::bench::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();

    const auto* sw = recorder.find("storeWrite");
    const auto* mw = recorder.find("mapWrite");
    const auto* sr = recorder.find("storeRead");
    const auto* mr = recorder.find("mapRead");
    const auto* fl = recorder.find("storeFlush");
    if (sw && mw) {
        const auto allocs = sw->counters.find("allocs_per_write");
        // A missing counter prints as -1, which no real count can be, so it is not mistaken for
        // zero allocations.
        std::printf("store write: %.2fx unordered_map, %g allocations per write\n", nanoseconds(*sw) / nanoseconds(*mw),
                    allocs == sw->counters.end() ? -1.0 : static_cast<double>(allocs->second));
    }
    if (sr && mr) std::printf("store read: %.2fx unordered_map\n", nanoseconds(*sr) / nanoseconds(*mr));
    // The flush runs in microseconds: 1500 becomes 1.5e6 ns and prints as 1.500 ms.
    if (fl) std::printf("store flush: %.3f ms\n", nanoseconds(*fl) / 1e6);
    return 0;
}
