// Denting cost: MeshDamage::OnMeshForce over a ~50,000-vertex body with the default range,
// against a plain pass that reads and writes the same vertex array. Prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Mesh.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "vehicle/MeshDamage.h"
#include "BenchEngine.h"

using namespace kerb;

namespace {

constexpr int kSegments = 91;  // 6 faces x 92 x 92 = 50,784 vertices
const vec3 kSize(1.8f, 1.2f, 4.2f);

// Impact points spread over the body's sides, so dents do not pile up in one place.
vec3 impactPoint(size_t i) {
    static const vec3 pts[] = {{0.9f, 0.1f, 1.5f},  {-0.9f, 0.2f, -1.0f}, {0.3f, 0.6f, 2.1f},  {-0.4f, 0.6f, -2.1f},
                               {0.9f, -0.3f, 0.f},  {-0.9f, 0.f, 1.9f},   {0.f, 0.6f, 0.4f},   {0.6f, 0.3f, -2.1f}};
    return pts[i % 8];
}

struct Body {
    Object* car = nullptr;
    MeshFilter* filter = nullptr;
    MeshDamage* damage = nullptr;
};

Body makeBody() {
    kerb::bench::engine().reset();
    Body b;
    b.car = world().createObject("car");
    b.filter = b.car->addComponent<MeshFilter>();
    b.filter->primitive = "subdividedBox";
    b.filter->size = kSize;
    b.filter->segments = kSegments;
    b.filter->setMesh(makePrimitive("subdividedBox", kSize, kSegments));
    b.damage = b.car->addComponent<MeshDamage>();
    kerb::bench::engine().frame(1.f / 60.f);  // begins the component
    return b;
}

std::map<std::string, double> g_rate;  // vertices per second by benchmark name

void BM_OnMeshForce(benchmark::State& state) {
    Log::setEcho(false);
    Body b = makeBody();
    const size_t n = b.filter->mesh()->vertices.size();
    size_t i = 0;
    for (auto _ : state) {
        b.damage->OnMeshForce(impactPoint(i++), 0.5f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
    state.counters["vertices"] = double(n);
    kerb::bench::engine().reset();
}

// The floor: one read and one write of every vertex of the same array.
void BM_PlainVertexPass(benchmark::State& state) {
    Log::setEcho(false);
    Body b = makeBody();
    std::vector<vec3>& verts = b.filter->editableMesh().vertices;
    float k = 1.f;
    for (auto _ : state) {
        for (vec3& v : verts) v = v * k;
        benchmark::DoNotOptimize(verts.data());
        benchmark::ClobberMemory();
        k = k == 1.f ? 1.0000001f : 1.f;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(verts.size()));
    kerb::bench::engine().reset();
}

BENCHMARK(BM_OnMeshForce)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainVertexPass)->Unit(benchmark::kMicrosecond);

class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                g_rate[r.benchmark_name()] = r.counters.count("items_per_second") ? double(r.counters.at("items_per_second")) : 0.0;
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    kerb::bench::engine();  // registers every module
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double dent = g_rate["BM_OnMeshForce"], plain = g_rate["BM_PlainVertexPass"];
    if (dent > 0 && plain > 0)
        std::printf("OnMeshForce: %.1f Mvertices/s, plain pass: %.1f Mvertices/s: a dent takes %.2fx the time of the plain pass (goal: within 3x)\n",
                    dent / 1e6, plain / 1e6, plain / dent);
    return 0;
}
