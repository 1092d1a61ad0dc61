// Engine core costs: a hook call over 10,000 components, against a plain virtual call over the
// same objects; and loading a scene file of 2,000 objects.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

#include "BenchEngine.h"

namespace {

// Both hooks do nothing but one increment, so the measured time is almost all the engine's cost of
// reaching them, twice per component per frame.
struct Ticker : kerb::Component {
    int n = 0;
    void onFrame() override { ++n; }
    void onLateFrame() override { ++n; }
};
// Overrides no hook, so it shows what a component costs a frame when it has nothing to run. The
// described field lets the generated scene text set its speed.
struct Idle : kerb::Component {
    float speed = 1.f;
    static void describe(kerb::TypeBuilder<Idle>& t) { t.field("speed", &Idle::speed); }
};

// The floor: the same work as plain virtual calls over a vector of objects.
struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void tick() = 0;
};
// Has the same one-increment body as the hooks of Ticker, so the two timings differ by how the
// call is made.
struct Plain : PlainBase {
    int n = 0;
    void tick() override { ++n; }
};

constexpr int kComponents = 10000;

void BM_FrameHooks(benchmark::State& state) {
    auto& w = kerb::world();
    kerb::bench::engine().reset();
    kerb::Time::setFixedDelta(1.f);  // no physics steps inside the measured frames
    for (int i = 0; i < kComponents; ++i) w.createObject("T")->addComponent<Ticker>();
    // One frame outside the timing lets the new components start up, so that cost does not fall on
    // the first measured frame.
    kerb::bench::engine().frame(0.001f);
    for (auto _ : state) kerb::bench::engine().frame(0.001f);
    // Two hooks (frame and late frame) per component per frame.
    state.counters["ns_per_hook"] = benchmark::Counter(2.0 * kComponents * state.iterations(),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    kerb::bench::engine().reset();
}
BENCHMARK(BM_FrameHooks)->Unit(benchmark::kMicrosecond);

// Compare with BM_FrameHooks, which has the same number of objects and components but two hooks on
// each. No per-hook figure is given, as there are no hooks to divide by.
void BM_FrameIdleComponents(benchmark::State& state) {
    auto& w = kerb::world();
    kerb::bench::engine().reset();
    kerb::Time::setFixedDelta(1.f);
    for (int i = 0; i < kComponents; ++i) w.createObject("I")->addComponent<Idle>();
    kerb::bench::engine().frame(0.001f);
    for (auto _ : state) kerb::bench::engine().frame(0.001f);
    kerb::bench::engine().reset();
}
BENCHMARK(BM_FrameIdleComponents)->Unit(benchmark::kMicrosecond);

void BM_PlainVirtualCalls(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainBase>> v;
    for (int i = 0; i < kComponents; ++i) v.push_back(std::make_unique<Plain>());
    for (auto _ : state) {
        for (auto& p : v) p->tick();
        // The second pass stands for the late-frame hook, bringing the count to 20,000 calls per
        // iteration, as in the engine case.
        for (auto& p : v) p->tick();
        // Makes the compiler treat the counters as observed, so it cannot drop or merge the
        // increments.
        benchmark::ClobberMemory();
    }
    // The rate flag divides the call count by the elapsed time and the invert flag turns that into
    // seconds per call: 2,000,000 calls in 0.02 s give 10 ns.
    state.counters["ns_per_hook"] = benchmark::Counter(2.0 * kComponents * state.iterations(),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainVirtualCalls)->Unit(benchmark::kMicrosecond);

// Each step of four writes one group with three children, each child carrying an Idle component:
// 2000 gives 500 groups and 1500 children. Other counts round up, so 10 gives 12 objects.
std::string sceneOf(int objects) {
    std::string s = "{\"objects\": [";
    for (int i = 0; i < objects; i += 4) {
        if (i) s += ",";
        s += "{\"name\": \"Group" + std::to_string(i) + "\", \"position\": [1, 2, 3], \"children\": [";
        for (int c = 0; c < 3; ++c) {
            if (c) s += ",";
            s += "{\"name\": \"Child" + std::to_string(c) + "\", \"rotation\": [0, 90, 0], \"components\": [{\"type\": \"Idle\", \"speed\": 2}]}";
        }
        s += "]}";
    }
    return s + "]}";
}

void BM_LoadScene2000(benchmark::State& state) {
    kerb::Log::setEcho(false);
    // Built once outside the loop, so the benchmark times the loading and not the making of the
    // text.
    const std::string text = sceneOf(2000);
    auto& w = kerb::world();
    for (auto _ : state) {
        auto b = kerb::SceneBuild::fromText(text, "bench.json");
        if (!b->run()) state.SkipWithError(b->error().c_str());
        b->commit();
        state.PauseTiming();
        // Clearing is left out of the timing but needed in each round, or the objects of earlier
        // loads would pile up in the world.
        kerb::bench::engine().reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadScene2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kerb::bench::engine();
    // The scene text names this type, so it must be registered before a benchmark loads that text.
    kerb::TypeRegistry::instance().add<Idle>("Idle");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Ratios against the floor measured in this run, since the machines are shared and noisy.
    auto time = [](auto fn, int reps) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < reps; ++i) fn();
        // Gives the mean seconds per repetition, with everything inside the callable included.
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
    };
    auto& w = kerb::world();
    kerb::bench::engine().reset();
    kerb::Time::setFixedDelta(1.f);
    for (int i = 0; i < kComponents; ++i) w.createObject("T")->addComponent<Ticker>();
    kerb::bench::engine().frame(0.001f);
    const double engine = time([&] { kerb::bench::engine().frame(0.001f); }, 200);
    kerb::bench::engine().reset();
    std::vector<std::unique_ptr<PlainBase>> v;
    for (int i = 0; i < kComponents; ++i) v.push_back(std::make_unique<Plain>());
    const double plain = time([&] {
        for (auto& p : v) p->tick();
        for (auto& p : v) p->tick();
        benchmark::ClobberMemory();
    }, 200);
    // Also times generating the text and clearing the world, which BM_LoadScene2000 leaves out, so
    // the two figures are not directly comparable.
    const double load = time([&] {
        auto b = kerb::SceneBuild::fromText(sceneOf(2000), "bench.json");
        b->run();
        b->commit();
        kerb::bench::engine().reset();
    }, 5);
    // Both timings cover 20,000 calls, so their plain quotient is the per-call ratio. A frame of
    // 0.0002 s works out at 10 ns per hook.
    std::printf("hook call: %.1f ns per call over %d components (%.2fx a plain virtual call; goal under 20 ns)\n",
                engine * 1e9 / (2.0 * kComponents), kComponents, engine / plain);
    std::printf("scene load: %.1f ms for 2000 objects (goal under 50 ms)\n", load * 1e3);
    return 0;
}
