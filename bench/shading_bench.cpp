// What the look costs: one frame of a city level (level 2, a few seconds into the drive) drawn
// with the software GL again and again under each render option, against plain colours without
// sky, shadows or anti-aliasing (the renderer's work before surfaces were added), in one run.
// Needs no display (the offscreen video driver); prints figures only.
#include <GL/gl.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "BenchEngine.h"
#include "platform/automation/Autopilot.h"
#include "platform/core/FrontEnd.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Settings.h"
#include "platform/core/World.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/WindowFrontEnd.h"
#include "platform/store/Store.h"

using namespace kerb;

namespace {

// One frame's draw time, GPU work included (glFinish).
double drawMs(GlRenderer& r, const SceneDrawList& list, int w, int h) {
    const auto a = std::chrono::steady_clock::now();
    r.render(list, w, h);
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

}  // namespace

int main() {
    Log::setEcho(false);
    Engine& engine = bench::engine();
    Paths::setDataDir(KERB_SOURCE_DIR);
    Settings::get().load(Paths::configDir() / "settings.json");
    const auto save = std::filesystem::temp_directory_path() / "kerb_shading_bench";
    std::filesystem::remove_all(save);
    Store::instance().open(save);
    Store::instance().setInt("Level", 2);
    Store::instance().setInt("UnlockedLevel", 2);
    Store::instance().setInt("modeSelect", 1);
    Store::instance().setInt("info", 1);
    auto& scenes = SceneManager::get();
    if (!scenes.loadCatalogue()) return 0;
    auto fe = makeWindowFrontEnd(true, 1.f / 60.f);
    if (!fe || !scenes.loadNow("GamePlay").ok()) {
        std::printf("shading: no offscreen GL context here, nothing measured\n");
        return 0;
    }
    Autopilot::get().setOn(true);
    // Drive into the street without drawing, then draw the frame once to have its list.
    GlRenderer* r = RenderSystem::get().renderer();
    RenderSystem::get().attach(nullptr);
    for (int i = 0; i < 60 * 6; ++i) engine.frame(fe->frameDelta());
    RenderSystem::get().attach(r);
    RenderSystem::get().renderNow();
    const SceneDrawList& list = RenderSystem::get().lastList();
    const int w = 1280, h = 720;
    struct Case {
        const char* name;
        RenderOptions o;
    };
    RenderOptions flat;
    flat.surfaces = false;
    flat.shadows = false;
    flat.msaa = 0;
    RenderOptions surfaces = flat;
    surfaces.surfaces = true;
    RenderOptions shadows = surfaces;
    shadows.shadows = true;
    RenderOptions full = renderOptionsFromSettings();
    RenderOptions msaa4 = full;
    msaa4.msaa = 4;
    const Case cases[] = {{"plain colours (before)", flat},
                          {"textures and sky", surfaces},
                          {"+ shadows", shadows},
                          {"the settings' choice", full},
                          {"+ 4x multisampling", msaa4}};
    constexpr int kCases = sizeof cases / sizeof cases[0];
    // The machine may be shared: the cases take turns, a few frames each round, and each
    // reports its median.
    std::vector<double> times[kCases];
    for (int round = 0; round < 6; ++round)
        for (int c = 0; c < kCases; ++c) {
            r->setOptions(cases[c].o);
            drawMs(*r, list, w, h);  // a changed frame size or sample count is made here
            for (int i = 0; i < 2; ++i) times[c].push_back(drawMs(*r, list, w, h));
        }
    std::printf("shading of level 2 at %dx%d, %zu meshes, median of %zu frames each:\n", w, h, list.meshes.size(), times[0].size());
    double base = 0.0;
    for (int c = 0; c < kCases; ++c) {
        std::sort(times[c].begin(), times[c].end());
        const double ms = times[c][times[c].size() / 2];
        if (c == 0) base = ms;
        std::printf("  %-32s %7.2f ms  %.2fx\n", cases[c].name, ms, ms / base);
    }
    engine.reset();
    fe.reset();
    std::filesystem::remove_all(save);
    return 0;
}
