// Frame cost of the driving scene, all figures from one run:
// - career level 4 with the autopilot driving, against the same scene with the car parked (CPU
//   per simulated second; the window ends well before the finish);
// - traffic alone: CPU per car per simulated second with 8, 32 and 128 cars on their loops, over
//   the same scene with none;
// - "GamePlay": load time and peak memory (in child processes, so each figure is its own), built
//   on demand against every entry built;
// - a rendered frame of level 4 offscreen (software GL; --render for these alone) with every
//   mesh drawn, culled, and culled with the still meshes merged and their shadows kept, its draw
//   calls and how many pixels differ, when a GL context can be made (each frame waited for, as a
//   window's buffer swap does); the same at a small size (where pixel filling
//   weighs less), and the most draw calls of any frame of each career level, driven through by
//   the autopilot.
#include <benchmark/benchmark.h>

#include "BenchEngine.h"
#include "BenchRecorder.h"

#include <malloc.h>
#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/automation/Autopilot.h"
#include "platform/core/FrontEnd.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/core/Application.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/DrawList.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/WindowFrontEnd.h"
#include "platform/store/Store.h"
#include "state/Keys.h"

namespace {

using namespace kerb;
namespace fs = std::filesystem;

constexpr float kDt = 1.f / 60.f;
constexpr int kWarmupFrames = 4 * 60;     // past the countdown: the car is under way
constexpr int kMeasuredFrames = 30 * 60;  // level 4 takes the autopilot about 47 s in all
constexpr int kTrafficFrames = 10 * 60;

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    kerb::bench::engine();
    Log::setEcho(false);
    Paths::setDataDir(KERB_SOURCE_DIR);
    Settings::get().load(Paths::configDir() / "settings.json");
    SceneManager::get().loadCatalogue();
    const fs::path save = fs::temp_directory_path() / ("kerbline-frame-bench-" + std::to_string(getpid()));
    fs::remove_all(save);
    Store::instance().open(save);
}

void runFrames(int n) {
    for (int i = 0; i < n; ++i) {
        kerb::bench::engine().frame(kDt);
    }
}

bool startLevel(int level, bool autopilot) {
    setUp();
    Autopilot::get().setOn(false);
    kerb::bench::engine().reset();
    SceneManager::get().reset();
    keys::Level.write(level);
    keys::UnlockedLevel.write(std::max(level, keys::UnlockedLevel.read()));
    keys::modeSelect.write(keys::ModeSelectKey::career);
    keys::info.write(1);  // the how-to dialog seen: every run starts alike
    if (!SceneManager::get().loadNow("GamePlay").ok()) return false;
    Autopilot::get().setOn(autopilot);
    runFrames(kWarmupFrames);
    return true;
}

// CPU seconds of `frames` frames of level 4, the autopilot driving or the car parked.
double level4Cost(bool autopilot, int frames, std::string* error) {
    if (!startLevel(4, autopilot)) {
        *error = "GamePlay does not load: " + SceneManager::get().lastError();
        return 0.0;
    }
    const double t0 = cpuSeconds();
    runFrames(frames);
    const double cost = cpuSeconds() - t0;
    if (SceneManager::get().activeScene() != "GamePlay") *error = "the level ended inside the measured window";
    Autopilot::get().setOn(false);
    return cost;
}

std::string trafficScene(int cars) {
    // Loops of four cars each, side by side on one ground, the way the levels lay them out.
    std::string s = R"({"objects": [{"name": "Ground", "position": [0, -0.5, 0],
        "components": [{"type": "BoxCollider", "size": [4000, 1, 400]}]})";
    const int loops = (cars + 3) / 4;
    for (int l = 0; l < loops; ++l) {
        const int x = l * 40 - loops * 20;
        s += R"(, {"name": "Loop)" + std::to_string(l) + R"(", "position": [)" + std::to_string(x) + R"(, 0, 0], "children": [
            {"name": "Route", "children": [
              {"prefab": "addon_traffic_waypoint", "name": "WP0", "position": [0, 0, 0]},
              {"prefab": "addon_traffic_waypoint", "name": "WP1", "position": [0, 0, 140]},
              {"prefab": "addon_traffic_waypoint", "name": "WP2", "position": [11, 0, 140]},
              {"prefab": "addon_traffic_waypoint", "name": "WP3", "position": [11, 0, 0]}]})";
        // Buildings inside the loop: static world beside the lanes, as in the levels.
        for (int b = 0; b < 7; ++b)
            s += R"(, {"name": "Building)" + std::to_string(b) + R"(", "position": [5.5, 3, )" + std::to_string(10 + b * 20) +
                 R"(], "components": [{"type": "BoxCollider", "size": [4, 6, 12]}]})";
        for (int c = 0; c < 4 && l * 4 + c < cars; ++c) {
            const bool up = c % 2 == 0;
            s += R"(, {"prefab": "addon_traffic_car", "name": "Car)" + std::to_string(c) + R"(", "position": [)" +
                 (up ? "0" : "11") + ", 0, " + std::to_string(up ? 20 + c * 35 : 120 - c * 35) + R"(], "rotation": [0, )" +
                 (up ? "0" : "180") + R"(, 0],
              "overrides": {"": {"BoxCollider": {"enabled": true}, "WayPointsLumo": {"targetPoints": "../Route",
                "waypoints": ["../Route/WP0", "../Route/WP1", "../Route/WP2", "../Route/WP3"], "WPindexPointer": )" +
                 (up ? "1" : "3") + "}}}}";
        }
        s += "]}";
    }
    return s + "]}";
}

double trafficCost(int cars, std::string* error) {
    setUp();
    kerb::bench::engine().reset();
    SceneManager::get().reset();
    const fs::path file = fs::temp_directory_path() / ("kerbline-traffic-" + std::to_string(getpid()) + ".json");
    {
        FILE* f = std::fopen(file.c_str(), "w");
        const std::string text = trafficScene(cars);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    const std::string e = SceneManager::get().loadFileNow(file, "Traffic").error();
    fs::remove(file);
    if (!e.empty()) {
        *error = e;
        return 0.0;
    }
    runFrames(60);
    const double t0 = cpuSeconds();
    runFrames(kTrafficFrames);
    return cpuSeconds() - t0;
}

void BM_Level4(benchmark::State& state) {
    const bool autopilot = state.range(0) != 0;
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        const double cost = level4Cost(autopilot, kMeasuredFrames, &error);
        state.ResumeTiming();
        state.SetIterationTime(cost);
    }
    if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_Level4)->ArgName("autopilot")->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Traffic(benchmark::State& state) {
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        const double cost = trafficCost(static_cast<int>(state.range(0)), &error);
        state.ResumeTiming();
        state.SetIterationTime(cost);
    }
    if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_Traffic)->ArgName("cars")->Arg(0)->Arg(8)->Arg(32)->Arg(128)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Level 4 with the autopilot, the moving bodies shown between their step poses or not: the
// cost of interpolation as a ratio of the two in the same run.
void BM_Interpolation(benchmark::State& state) {
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        kerb::PhysicsWorld::get().setInterpolation(state.range(0) != 0);
        const double cost = level4Cost(true, kMeasuredFrames, &error);
        kerb::PhysicsWorld::get().setInterpolation(true);
        state.ResumeTiming();
        state.SetIterationTime(cost);
    }
    if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_Interpolation)->ArgName("interpolated")->Arg(0)->Arg(1)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double residentMiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Linux keeps a high-water mark of resident memory; writing 5 to clear_refs starts it again.
bool resetPeakResident() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

double peakResidentMiB() {
    double kib = -1.0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %lf kB", &kib) == 1) break;
        std::fclose(f);
    }
    return kib < 0.0 ? -1.0 : kib / 1024.0;
}

// The game's data as it was before levels, vehicles and families were built on demand: a copy
// of scenes/ with every "deferred" mark taken out (the rest linked), made once per run.
fs::path everyEntryBuilt() {
    static fs::path dir;
    if (!dir.empty()) return dir;
    dir = fs::temp_directory_path() / ("kerbline-frame-bench-data-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path data = Paths::dataDir();
    for (const char* linked : {"assets", "config"}) fs::create_directory_symlink(data / linked, dir / linked);
    std::function<void(nlohmann::json&)> strip = [&](nlohmann::json& j) {
        if (j.is_object()) j.erase("deferred");
        if (j.is_structured())
            for (auto& x : j) strip(x);
    };
    for (const auto& e : fs::recursive_directory_iterator(data / "scenes")) {
        const fs::path to = dir / "scenes" / fs::relative(e.path(), data / "scenes");
        if (e.is_directory()) {
            fs::create_directories(to);
            continue;
        }
        fs::create_directories(to.parent_path());
        std::ifstream in(e.path());
        nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        if (doc.is_discarded()) {
            fs::copy_file(e.path(), to);
            continue;
        }
        strip(doc);
        std::ofstream(to) << doc.dump();
    }
    return dir;
}

struct LoadFigures {
    double seconds = -1.0;
    double peakMiB = 0.0;
    double objects = 0.0;
    double components = 0.0;
};

// One load of "GamePlay" up to its first frame in this process: the time and the peak resident
// memory it adds (MiB). `city` plays bus level 1, otherwise career level 4; `data` empty loads the
// shipped scene, otherwise that data folder's.
LoadFigures loadOnce(bool city, const fs::path& data) {
    if (!data.empty()) Paths::setDataDir(data);
    kerb::bench::engine().reset();
    keys::Level.write(4);
    keys::CurrentLevel.write(1);
    keys::modeSelect.write(keys::ModeSelectKey::career);
    SceneManager::get().setFamily(city ? "city" : "main");
    // The peak counts from here: the high-water mark starts again at what is resident now.
    const double before = residentMiB();
    const bool marked = resetPeakResident();
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = SceneManager::get().loadNow("GamePlay").ok();
    kerb::bench::engine().frame(kDt);  // the level comes up in the first frame
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double peak = marked ? peakResidentMiB() : -1.0;
    size_t comps = 0;
    World::get().forEachObject([&](Object& o) { comps += o.components().size(); });
    return {ok && peak >= 0.0 ? s : -1.0, peak - before, static_cast<double>(World::get().objectCount()),
            static_cast<double>(comps)};
}

// loadOnce in a child process, so the figure is its own.
bool gamePlayLoad(bool city, const fs::path& data, LoadFigures& out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const LoadFigures f = loadOnce(city, data);
        double fig[4] = {f.seconds, f.peakMiB, f.objects, f.components};
        (void)!write(fds[1], fig, sizeof fig);
        _exit(0);
    }
    close(fds[1]);
    double in[4] = {-1.0, 0.0, 0.0, 0.0};
    const bool got = read(fds[0], in, sizeof in) == static_cast<ssize_t>(sizeof in);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    out = {in[0], in[1], in[2], in[3]};
    return got && out.seconds >= 0.0;
}

// Medians of `runs` loads of each kind, taken in turns so a busy spell hits both alike.
struct LoadComparison {
    LoadFigures all, deferred;
    bool ok = false;
};
LoadComparison compareLoads(bool city, int runs) {
    std::vector<LoadFigures> a, d;
    LoadComparison c;
    c.ok = true;
    for (int i = 0; i < runs; ++i) {
        LoadFigures x, y;
        c.ok = gamePlayLoad(city, everyEntryBuilt(), x) && gamePlayLoad(city, {}, y) && c.ok;
        a.push_back(x);
        d.push_back(y);
    }
    auto med = [](const std::vector<LoadFigures>& v, double LoadFigures::*f) {
        std::vector<double> x;
        for (const auto& l : v) x.push_back(l.*f);
        return median(x);
    };
    for (auto f : {&LoadFigures::seconds, &LoadFigures::peakMiB, &LoadFigures::objects, &LoadFigures::components}) {
        c.all.*f = med(a, f);
        c.deferred.*f = med(d, f);
    }
    return c;
}

void printLoads(const std::string& what, const LoadComparison& c) {
    if (!c.ok) {
        std::printf("GamePlay load, %s: failed\n", what.c_str());
        return;
    }
    std::printf("GamePlay load, %s: every entry built %.0f ms, %.1f MiB added at the peak, %.0f objects, %.0f components\n",
                what.c_str(), c.all.seconds * 1e3, c.all.peakMiB, c.all.objects, c.all.components);
    std::printf("GamePlay load, %s: built on demand %.0f ms (%.2fx), %.1f MiB (%.2fx), %.0f objects, %.0f components "
                "(goal 0.5x or less)\n",
                what.c_str(), c.deferred.seconds * 1e3, c.deferred.seconds / c.all.seconds, c.deferred.peakMiB,
                c.deferred.peakMiB / c.all.peakMiB, c.deferred.objects, c.deferred.components);
}

// The last three break the batched frame down: the still casters' shadows drawn every frame
// instead of kept, without the sun's shadow map, and not drawn at all (the game's own frame and
// the front end).
enum class Drawing { EveryMesh, Culled, Batched, BatchedShadowsRedrawn, BatchedNoShadows, NotDrawn };
constexpr int kDrawings = 6;
constexpr int kPictured = 4;  // the ones before have a picture to compare
const char* kDrawingNames[] = {"every mesh",   "culled", "culled and batched", "  shadows redrawn", "  without shadows",
                               "not drawn"};  // culled ones nearest first

void setDrawing(Drawing d) {
    setDrawListCulling(d != Drawing::EveryMesh);
    RenderSystem::get().setStaticBatching(d == Drawing::Batched || d == Drawing::BatchedShadowsRedrawn || d == Drawing::BatchedNoShadows);
    // The baseline is the renderer as it was: every mesh one by one, in the list's order, with the
    // one general mesh program, every mesh whole, every shadow caster drawn every frame.
    if (GlRenderer* r = RenderSystem::get().renderer()) {
        RenderOptions o = r->options();
        o.nearestFirst = d != Drawing::EveryMesh;
        o.fittedPrograms = d != Drawing::EveryMesh;
        o.detailLevels = d != Drawing::EveryMesh;
        o.shadows = d != Drawing::BatchedNoShadows;
        o.shadowCache = d == Drawing::Batched;
        r->setOptions(o);
    }
}

RenderStats lastStats() {
    GlRenderer* r = RenderSystem::get().renderer();
    return r ? r->stats() : RenderStats{};
}

struct RenderedFrame {
    double ms = 0.0, cpuMs = 0.0;  // median wall time per frame; CPU of all threads per frame
    double meanMs = 0.0;           // mean wall time per frame (frames that draw the kept shadows again count)
    RenderStats calls;             // of the last frame
    int mostCalls = 0;             // over the measured frames
    int stillShadowDraws = 0;      // frames that drew the still casters' shadows again
    std::vector<uint8_t> picture;  // the last frame
};

// A level started and driven past its countdown without drawing (quicker on software GL).
bool startLevelUndrawn(int level) {
    GlRenderer* r = RenderSystem::get().renderer();
    RenderSystem::get().attach(nullptr);
    const bool ok = startLevel(level, true);
    RenderSystem::get().attach(r);
    return ok;
}

// Frames of level 4 with the autopilot, drawn one way, at the current screen size; false without GL.
bool renderedFrame(FrontEnd* fe, Drawing drawing, RenderedFrame& out) {
    if (!fe) return false;
    setDrawing(drawing);
    if (!startLevelUndrawn(4)) return false;
    GlRenderer* renderer = RenderSystem::get().renderer();
    if (drawing == Drawing::NotDrawn) RenderSystem::get().attach(nullptr);
    for (int i = 0; i < 10; ++i) {  // batches are built in the first frame drawn
        fe->pumpEvents();
        kerb::bench::engine().frame(kDt);
        fe->present();
    }
    std::vector<double> times;
    const double c0 = cpuSeconds();
    constexpr int kFrames = 60;
    out.mostCalls = 0;
    out.stillShadowDraws = 0;
    for (int i = 0; i < kFrames; ++i) {
        fe->pumpEvents();
        const auto t0 = std::chrono::steady_clock::now();
        kerb::bench::engine().frame(kDt);
        fe->present();
        // Offscreen nothing waits for the picture, so a software rasteriser would put frames off
        // and a later one pay for them: each frame waits for its own, as a window's swap does.
        if (renderer && drawing != Drawing::NotDrawn) renderer->finish();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        out.mostCalls = std::max(out.mostCalls, lastStats().total());
        out.stillShadowDraws += lastStats().stillShadowDraws;
    }
    out.cpuMs = (cpuSeconds() - c0) / kFrames * 1e3;
    out.ms = median(times) * 1e3;
    out.meanMs = 0.0;
    for (double t : times) out.meanMs += t * 1e3 / kFrames;
    out.calls = drawing == Drawing::NotDrawn ? RenderStats{} : lastStats();
    int w = 0, h = 0;
    fe->capture(out.picture, w, h);
    RenderSystem::get().attach(renderer);
    Autopilot::get().setOn(false);
    kerb::bench::engine().reset();
    setDrawing(Drawing::Batched);
    return true;
}

// Traffic per car per simulated second at 8, 32 and 128 cars over the scene with none: the
// medians of `runs` runs, taken in turn (none, 8, 32, 128, none, ...) so that a change in the
// machine's load falls on every count alike, after one round not counted (code and caches warm).
// The process stays on one core meanwhile: a move to another loses the caches the ratio is about.
// The spread is that of the ratio taken within each round. `only` keeps one count (for a profiler).
void printTraffic(int runs, int only, std::string* error) {
    cpu_set_t before;
    CPU_ZERO(&before);
    const bool pinned = sched_getaffinity(0, sizeof(before), &before) == 0 && [] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(std::max(0, sched_getcpu()), &one);
        return sched_setaffinity(0, sizeof(one), &one) == 0;
    }();
    const int counts[] = {0, 8, 32, 128};
    std::vector<double> costs[4];
    for (int r = -1; r < runs; ++r)
        for (int i = 0; i < 4; ++i)
            if (i == 0 || only <= 0 || counts[i] == only) {
                const double cost = trafficCost(counts[i], error);
                if (r >= 0) costs[i].push_back(cost);
            }
    if (pinned) sched_setaffinity(0, sizeof(before), &before);
    const double trafficSim = kTrafficFrames * kDt;
    const double none = median(costs[0]);
    double perCar8 = 0.0;
    for (int i = 1; i < 4; ++i) {
        if (costs[i].empty()) continue;
        const double perCar = (median(costs[i]) - none) / counts[i] / trafficSim;
        if (counts[i] == 8 || perCar8 == 0.0) perCar8 = perCar;
        std::printf("traffic, %3d cars: %.1f us CPU per car per simulated second (%.2fx the cost per car at 8)\n",
                    counts[i], perCar * 1e6, perCar / perCar8);
    }
    if (!costs[1].empty() && !costs[3].empty()) {
        std::vector<double> ratios;
        for (size_t r = 0; r < costs[0].size(); ++r) {
            const double at8 = (costs[1][r] - costs[0][r]) / 8.0, at128 = (costs[3][r] - costs[0][r]) / 128.0;
            if (at8 > 0.0) ratios.push_back(at128 / at8);
        }
        std::sort(ratios.begin(), ratios.end());
        if (!ratios.empty())
            std::printf("traffic, 128 against 8 cars round by round: lowest %.2fx, quartiles %.2fx %.2fx %.2fx, highest %.2fx\n",
                        ratios.front(), ratios[ratios.size() / 4], ratios[ratios.size() / 2], ratios[ratios.size() * 3 / 4],
                        ratios.back());
    }
    std::printf("traffic goal: 128 cars within 1.3x the cost per car at 8 (medians of %d runs%s)\n", runs,
                pinned ? ", on one core" : "");
}

// Pixels that differ, and by how much at most in any channel (0-255).
size_t pixelsDiffering(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int* most = nullptr) {
    if (most) *most = a.size() == b.size() ? 0 : 255;
    if (a.size() != b.size()) return std::max(a.size(), b.size()) / 4;
    size_t differ = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4) {
        if (std::equal(&a[i], &a[i] + 4, &b[i])) continue;
        ++differ;
        for (size_t k = 0; most && k < 4; ++k) *most = std::max(*most, std::abs(int(a[i + k]) - int(b[i + k])));
    }
    return differ;
}

// The autopilot drives each career level to its end (or two minutes) with the still meshes
// batched, every third frame drawn at a small size: the most draw calls of those, by kind.
void drawCallsPerLevel(FrontEnd* fe) {
    setDrawing(Drawing::Batched);
    std::printf("\ndraw calls per frame, culled and batched (goal at most 300 in any frame), autopilot through each level:\n");
    int worst = 0;
    for (int level = 1; level <= 10; ++level) {
        if (!startLevelUndrawn(level)) {
            std::printf("  level %2d: does not load\n", level);
            continue;
        }
        int frames = 0, most = 0, mostAt = 0;
        RenderStats atMost;
        double sum = 0.0;
        GlRenderer* renderer = RenderSystem::get().renderer();
        int drawn = 0;
        for (int i = 0; i < 120 * 60 && SceneManager::get().activeScene() == "GamePlay"; ++i) {
            RenderSystem::get().attach(i % 3 == 0 ? renderer : nullptr);
            fe->pumpEvents();
            kerb::bench::engine().frame(kDt);
            fe->present();
            if (i % 3 != 0) continue;
            ++drawn;
            const RenderStats st = lastStats();
            sum += st.total();
            if (st.total() > most) {
                most = st.total();
                atMost = st;
                mostAt = kWarmupFrames + i;
            }
        }
        RenderSystem::get().attach(renderer);
        frames += drawn;
        worst = std::max(worst, most);
        std::printf("  level %2d: %5d frames drawn, mean %5.1f, most %3d at %5.1f s (%d meshes, %d batches, %d shadow, %d other)\n",
                    level, frames, sum / std::max(1, frames), most, mostAt * kDt,
                    atMost.meshDrawCalls, atMost.batchDrawCalls, atMost.shadowDrawCalls, atMost.otherDrawCalls);
        Autopilot::get().setOn(false);
        kerb::bench::engine().reset();
    }
    std::printf("  most in any measured frame of any level: %d (goal at most 300)\n", worst);
}

// The test command's pass (KERB_BENCH_SHORT set): the small size, one round, no drive through
// every level, so software GL on a two-core machine spends seconds here, not minutes.
bool shortPass() {
    const char* v = std::getenv("KERB_BENCH_SHORT");
    return v && *v;
}

// The rendered figures: level 4 drawn every way at two sizes, then draw calls through each level.
void renderFigures() {
    auto fe = makeWindowFrontEnd(true, kDt);
    if (fe) {
        const bool brief = shortPass();
        const std::vector<std::pair<int, int>> sizes =
            brief ? std::vector<std::pair<int, int>>{{320, 180}} : std::vector<std::pair<int, int>>{{1280, 720}, {320, 180}};
        const int rounds = brief ? 1 : 3;
        // Each way of drawing in turn, in the same run: every mesh is the baseline.
        for (const auto& [w, h] : sizes) {
            Application::setScreenSize(w, h);
            // Three rounds of the three, taken in turns so a busy spell on a shared machine hits
            // each alike; the medians of the rounds.
            RenderedFrame runs[kDrawings];
            std::vector<double> ms[kDrawings], cpuMs[kDrawings], meanMs[kDrawings];
            bool ok = renderedFrame(fe.get(), Drawing::EveryMesh, runs[0]);  // first run: caches filled
            for (int round = 0; round < rounds && ok; ++round)
                for (int k = 0; k < kDrawings && ok; ++k) {
                    ok = renderedFrame(fe.get(), static_cast<Drawing>(k), runs[k]);
                    ms[k].push_back(runs[k].ms);
                    meanMs[k].push_back(runs[k].meanMs);
                    cpuMs[k].push_back(runs[k].cpuMs);
                }
            if (!ok) break;
            for (int k = 0; k < kDrawings; ++k) {
                runs[k].ms = median(ms[k]);
                runs[k].meanMs = median(meanMs[k]);
                runs[k].cpuMs = median(cpuMs[k]);
            }
            std::printf("\nlevel 4 rendered offscreen at %dx%d, autopilot, each frame waited for, medians of %d rounds of 60 frames:\n", w, h,
                        rounds);
            for (int k = 0; k < kDrawings; ++k) {
                const RenderedFrame& r = runs[k];
                int most = 0;
                const size_t differ = pixelsDiffering(runs[0].picture, r.picture, &most);
                if (k >= kPictured) {  // no picture to compare
                    std::printf("  %-19s %6.1f ms (mean %6.1f, %6.1f ms CPU), %4d draw calls; %.2fx the time (mean %.2fx), %.2fx the CPU of every mesh\n",
                                kDrawingNames[k], r.ms, r.meanMs, r.cpuMs, r.calls.total(), r.ms / runs[0].ms, r.meanMs / runs[0].meanMs,
                                r.cpuMs / runs[0].cpuMs);
                    continue;
                }
                std::printf("  %-19s %6.1f ms (mean %6.1f, %6.1f ms CPU), %4d draw calls (%d meshes, %d batches, %d shadow, %d other; most %d), "
                            "%lldk + %lldk shadow triangles, still shadows drawn again in %d frames; %.2fx the time (mean %.2fx), %.2fx the CPU of every mesh; "
                            "%zu of %zu pixels differ from every mesh (by at most %d of 255)\n",
                            kDrawingNames[k], r.ms, r.meanMs, r.cpuMs, r.calls.total(), r.calls.meshDrawCalls, r.calls.batchDrawCalls,
                            r.calls.shadowDrawCalls, r.calls.otherDrawCalls, r.mostCalls, static_cast<long long>(r.calls.triangles / 1000),
                            static_cast<long long>(r.calls.shadowTriangles / 1000), r.stillShadowDraws, r.ms / runs[0].ms, r.meanMs / runs[0].meanMs,
                            r.cpuMs / runs[0].cpuMs,
                            differ, r.picture.size() / 4, most);
            }
            if (w == 1280) std::printf("  goal: batched at most 300 draw calls and 0.5x the time of every mesh\n");
        }
        Application::setScreenSize(320, 180);
        if (!brief) drawCallsPerLevel(fe.get());
        Application::setScreenSize(1280, 720);
    } else {
        std::printf("level 4 rendered offscreen: no GL context here, skipped\n");
    }
}

// The four load comparisons: career level 4 and bus level 1, first while the process is small
// and nothing else has been loaded ("cold": the code a load runs is paged in on the way), then
// again with that code paged in (both kinds loaded here first, their memory handed back): what is
// left is the scene's own data.
struct Loads {
    int runs = 0;
    LoadComparison career, city, careerWarm, cityWarm;
};
Loads measureLoads() {
    Loads l;
    l.runs = shortPass() ? 3 : 5;
    l.career = compareLoads(false, l.runs);
    l.city = compareLoads(true, l.runs);
    const fs::path shipped = Paths::dataDir();
    for (bool city : {false, true})
        for (const fs::path& data : {everyEntryBuilt(), shipped}) {
            Paths::setDataDir(data);
            kerb::bench::engine().reset();
            SceneManager::get().setFamily(city ? "city" : "main");
            keys::Level.write(4);
            keys::CurrentLevel.write(1);
            keys::modeSelect.write(keys::ModeSelectKey::career);
            (void)SceneManager::get().loadNow("GamePlay");
            kerb::bench::engine().frame(kDt);
        }
    Paths::setDataDir(shipped);
    kerb::bench::engine().reset();
    SceneManager::get().reset();
    SceneManager::get().setFamily("main");
    malloc_trim(0);
    l.careerWarm = compareLoads(false, l.runs);
    l.cityWarm = compareLoads(true, l.runs);
    return l;
}

void printLoads(const Loads& l) {
    const std::string runs = " (medians of " + std::to_string(l.runs) + ")";
    printLoads("career level 4, cold" + runs, l.career);
    printLoads("bus level 1, cold" + runs, l.city);
    printLoads("career level 4, code paged in" + runs, l.careerWarm);
    printLoads("bus level 1, code paged in" + runs, l.cityWarm);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures show as they come
    benchmark::Initialize(&argc, argv);
    setUp();
    if (argc > 1 && std::string(argv[1]) == "--traffic") {
        std::string error;
        printTraffic(argc > 2 ? std::max(1, std::atoi(argv[2])) : 15, argc > 3 ? std::atoi(argv[3]) : 0, &error);
        if (!error.empty()) std::printf("error: %s\n", error.c_str());
        return error.empty() ? 0 : 1;
    }
    if (argc > 1 && std::string(argv[1]) == "--loads") {  // the load figures alone
        printLoads(measureLoads());
        std::error_code ec;
        fs::remove_all(everyEntryBuilt(), ec);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--load") {  // one load in this process (for a heap profiler)
        const bool city = argc > 2 && std::string(argv[2]) == "city";
        const bool every = argc > 3 && std::string(argv[3]) == "every";
        const LoadFigures f = loadOnce(city, every ? everyEntryBuilt() : fs::path{});
        std::printf("GamePlay load, %s, %s: %.0f ms, %.1f MiB added at the peak, %.0f objects, %.0f components\n",
                    city ? "bus level 1" : "career level 4", every ? "every entry built" : "built on demand",
                    f.seconds * 1e3, f.peakMiB, f.objects, f.components);
        std::error_code ec;
        if (every) fs::remove_all(everyEntryBuilt(), ec);
        return f.seconds >= 0.0 ? 0 : 1;
    }
    if (argc > 1 && std::string(argv[1]) == "--render") {  // the rendered figures alone
        renderFigures();
        return 0;
    }
    // First, while the process is small and nothing else has been loaded.
    const Loads loads = measureLoads();
    kerb::bench::Recorder rec;
    benchmark::RunSpecifiedBenchmarks(&rec);

    // The summary: five rounds of the two cases taken in turn, so a busy spell on a shared
    // machine falls on both alike; the medians of each and of the rounds' ratios.
    std::string error;
    std::vector<double> drivingRuns, parkedRuns, ratios;
    for (int i = 0; i < 5; ++i) {
        drivingRuns.push_back(level4Cost(true, kMeasuredFrames, &error));
        parkedRuns.push_back(level4Cost(false, kMeasuredFrames, &error));
        if (parkedRuns.back() > 0.0) ratios.push_back(drivingRuns.back() / parkedRuns.back());
    }
    const double simSeconds = kMeasuredFrames * kDt;
    const double driving = median(drivingRuns);
    const double parked = median(parkedRuns);
    std::printf("\nlevel 4, autopilot: %.2f ms CPU per simulated second (%.0f simulated s per CPU s; goal 150)\n",
                driving / simSeconds * 1e3, simSeconds / driving);
    std::printf("level 4, car parked: %.2f ms CPU per simulated second (%.0f simulated s per CPU s)\n",
                parked / simSeconds * 1e3, simSeconds / parked);
    std::printf("level 4, autopilot against parked: %.2fx, round by round %.2fx (goal 1.5x or less)\n", driving / parked,
                ratios.empty() ? 0.0 : median(ratios));

    printTraffic(shortPass() ? 5 : 9, 0, &error);  // two rounds spread 0.9x-1.3x on a loaded machine

    printLoads(loads);

    renderFigures();
    if (!error.empty()) std::printf("error: %s\n", error.c_str());
    std::error_code ec;
    fs::remove_all(everyEntryBuilt(), ec);
    benchmark::Shutdown();
    return 0;
}
