// Building one frame's draw list on the CPU (no GPU): 500 meshes and 100 UI widgets, against a
// plain loop that only computes the same 600 objects' world matrices. Goal: under 0.5 ms.
#include <benchmark/benchmark.h>

#include "BenchRecorder.h"

#include <cstdio>
#include <map>
#include <string>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Mesh.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "BenchEngine.h"

namespace {

using namespace kerb;

// Builds the shared scene on the first call and hands back the same list afterwards, so both
// benchmarks measure the same objects. Each benchmark calls it before its timing loop, which keeps
// the building out of the figures. The list holds plain pointers, so its objects must outlive both
// benchmarks.
std::vector<Object*>& scene() {
    static std::vector<Object*> objects;
    if (!objects.empty()) return objects;
    Application::setScreenSize(1280, 720);
    World& w = World::get();
    Object* cam = w.createObject("Camera");
    cam->setTag("MainCamera");
    cam->addComponent<Camera>();
    cam->setPosition({0, 20, -60});
    w.createObject("Sun")->addComponent<Light>();
    auto box = makePrimitive("subdividedBox", {1, 1, 1}, 4);
    Object* props = w.createObject("Props");
    for (int i = 0; i < 500; ++i) {
        Object* o = w.createObject("Prop" + std::to_string(i), props);
        // Lays the props out on a grid of 25 columns and 20 rows, 3 units apart: i = 499 gives
        // column 24 and row 19, so x = 72 and z = 57.
        o->setLocalPosition({float(i % 25) * 3.f, 0.f, float(i / 25) * 3.f});
        // Steps of 7 degrees, wrapped at 360, vary the headings: i = 52 gives 364 % 360 = 4.
        o->setLocalEulerAngles({0.f, float(i * 7 % 360), 0.f});
        o->addComponent<MeshFilter>()->setMesh(box);
        o->addComponent<MeshRenderer>()->color = {0.5f, 0.5f, float(i % 10) / 10.f, 1.f};
        objects.push_back(o);
    }
    Object* canvas = w.createObject("Canvas");
    canvas->addComponent<Canvas>();
    for (int i = 0; i < 50; ++i) {
        Object* b = w.createObject("Button" + std::to_string(i), canvas);
        auto* rt = b->addComponent<RectTransform>();
        // Both anchors sit on one point, so sizeDelta alone sets the size. Ten buttons go in each
        // of five rows: i = 49 gives 0.9 + 0.05 = 0.95 across and 0.8 + 0.1 = 0.9 along the other
        // axis.
        rt->anchorMin = rt->anchorMax = {float(i % 10) / 10.f + 0.05f, float(i / 10) / 5.f + 0.1f};
        rt->sizeDelta = {70, 30};
        b->addComponent<Image>();
        b->addComponent<Button>();
        Object* l = w.createObject("Label", b);
        auto* lr = l->addComponent<RectTransform>();
        lr->anchorMin = {0, 0};
        lr->anchorMax = {1, 1};
        lr->sizeDelta = {0, 0};
        auto* t = l->addComponent<Text>();
        t->text = "Level " + std::to_string(i + 1);
        t->alignment = TextAnchor::MiddleCenter;
        // A button and its label count separately: 50 pairs make the 100 widgets, and with the 500
        // props the list has 600 entries. The camera, light, canvas and "Props" parent stay out of
        // it.
        objects.push_back(b);
        objects.push_back(l);
    }
    // One frame runs here so that the engine's first-frame work on the new objects falls outside
    // the timed loops.
    kerb::bench::engine().frame(1.f / 60.f);
    return objects;
}

void buildFrame(benchmark::State& state) {
    scene();
    // Declared outside the loop, so each iteration refills the same list, and the last build is
    // still there for the counters below.
    SceneDrawList list;
    for (auto _ : state) {
        buildDrawList(list);
        benchmark::DoNotOptimize(list.meshes.data());
        benchmark::DoNotOptimize(list.ui.vertices.data());
    }
    state.counters["meshes"] = static_cast<double>(list.meshes.size());
    state.counters["ui_vertices"] = static_cast<double>(list.ui.vertices.size());
}
BENCHMARK(buildFrame)->Unit(benchmark::kMicrosecond);

// The floor: the same 600 objects' world matrices and nothing else.
void transformLoop(benchmark::State& state) {
    const auto& objects = scene();
    for (auto _ : state) {
        mat4 sum(0.f);
        // Adding the matrices up makes the result depend on each of them, so the compiler cannot
        // drop the calls once the sum is kept.
        for (Object* o : objects) sum += o->localToWorld();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(transformLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    kerb::bench::engine();  // registers every module
    kerb::Log::setEcho(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kerb::bench::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    // A benchmark left out by a command-line filter has no run to find, and the comparison is
    // printed only when both ran.
    const auto* build = recorder.find("buildFrame");
    const auto* floor = recorder.find("transformLoop");
    if (build && floor) {
        // Both benchmarks are registered in microseconds, so the ratio needs no conversion and 250
        // becomes 0.250 ms. Changing one unit alone would spoil both figures.
        const double us = build->GetAdjustedRealTime(), base = floor->GetAdjustedRealTime();
        std::printf("draw list of 500 meshes and 100 widgets: %.3f ms, %.1fx the bare transform loop (goal under 0.5 ms)\n", us / 1e3,
                    us / base);
    }
    kerb::bench::engine().reset();
    return 0;
}
