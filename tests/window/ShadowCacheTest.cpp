// The still casters' shadows kept between frames draw the same picture as every caster drawn
// every frame, while the camera drives on (the kept map drawn again only now and then), a caster
// moves under a still camera, and a still caster goes away.
#include <algorithm>

#include "OffscreenFixture.h"
#include "platform/core/Application.h"
#include "platform/core/SceneLoader.h"
#include "platform/render/DrawList.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderSystem.h"
#include "TestEngine.h"

namespace kerb::test {
namespace {

// A street of blocks and posts under a low sun, a box that moves and a camera that follows it.
std::string scene() {
    std::string s = R"({"objects": [
  {"name": "Cam", "tag": "MainCamera", "position": [0, 6, -14], "rotation": [18, 0, 0], "components": [{"type": "Camera", "fieldOfView": 60}]},
  {"name": "Sun", "rotation": [35, -40, 0], "components": [{"type": "Light", "intensity": 1.0}]},
  {"name": "Ground", "position": [0, -0.5, 60], "components": [{"type": "MeshFilter", "primitive": "box", "size": [120, 1, 220]},
    {"type": "MeshRenderer", "color": [0.5, 0.8, 0.4, 1], "texture": "grass", "mapping": "box", "tile": [8, 8]}]},
  {"name": "Mover", "position": [0, 1, 0], "components": [{"type": "MeshFilter", "primitive": "box", "size": [2, 2, 4]},
    {"type": "MeshRenderer", "color": [0.2, 0.3, 0.9, 1]}]})";
    for (int i = 0; i < 12; ++i) {
        const std::string z = std::to_string(i * 14);
        s += R"(, {"name": "Block)" + std::to_string(i) + R"(", "position": [)" + (i % 2 ? "-9" : "9") + ", 4, " + z +
             R"(], "components": [{"type": "MeshFilter", "primitive": "box", "size": [5, 8, 8]},
               {"type": "MeshRenderer", "color": [0.9, 0.8, 0.7, 1], "texture": "facade", "mapping": "facade", "tile": [3, 3]}]},
             {"name": "Post)" + std::to_string(i) + R"(", "position": [)" + (i % 2 ? "4" : "-4") + ", 1.5, " + z +
             R"(], "components": [{"type": "MeshFilter", "primitive": "cylinder", "size": [0.4, 3, 0.4]},
               {"type": "MeshRenderer", "color": [0.3, 0.3, 0.35, 1]}]})";
    }
    return s + "]}";
}

class ShadowCacheTest : public OffscreenTest {
protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        Application::setScreenSize(480, 270);
        auto b = SceneBuild::fromText(scene(), "scenes/shadow_cache.json");
        ASSERT_TRUE(b->run()) << b->error();
        b->commit();
    }
    void TearDown() override {
        setDrawListCulling(true);
        setCache(true);
        Application::setScreenSize(1280, 720);
        OffscreenTest::TearDown();
    }
    static void setCache(bool on) {
        GlRenderer* r = RenderSystem::get().renderer();
        RenderOptions o = r->options();
        o.shadowCache = on;
        r->setOptions(o);
    }
    std::vector<uint8_t> picture(bool cached) {
        setCache(cached);
        RenderSystem::get().renderNow();
        return captured();
    }
    static const RenderStats& stats() { return RenderSystem::get().renderer()->stats(); }

    // The picture kept and redrawn at this moment; returns whether the kept map was drawn again.
    bool compare(const char* what, int step) {
        const std::vector<uint8_t> kept = picture(true);
        const bool redrawn = stats().stillShadowDraws > 0;
        const std::vector<uint8_t> redrawnAll = picture(false);
        EXPECT_LE(differing(kept, redrawnAll), kept.size() / 4 / 1000) << what << ", step " << step;
        return redrawn;
    }
};

TEST_F(ShadowCacheTest, KeptShadowsDrawTheSamePictureAsShadowsDrawnEachFrame) {
    Object* cam = World::get().find("Cam");
    Object* mover = World::get().find("Mover");
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(mover, nullptr);
    frame();  // batches built
    const std::vector<uint8_t> first = picture(true);

    // Driving on: the box and the camera 0.6 m a frame, 60 m in all.
    int redraws = 0;
    for (int i = 1; i <= 100; ++i) {
        mover->setLocalPosition({0, 1, 0.6f * static_cast<float>(i)});
        cam->setLocalPosition({0, 6, 0.6f * static_cast<float>(i) - 14});
        frame();
        redraws += compare("driving", i);
    }
    EXPECT_GE(redraws, 2) << "the kept map follows the camera";
    EXPECT_LE(redraws, 12) << "and is kept most frames";

    // The camera still, the box moving across the street: its shadow moves with it, none is left
    // where it was.
    int still = 0;
    for (int i = 1; i <= 20; ++i) {
        mover->setLocalPosition({-6.f + 0.6f * static_cast<float>(i), 1, 60});
        frame();
        still += compare("box moving", i);
    }
    EXPECT_EQ(still, 0);

    // A still caster switched off: the kept map is drawn again without it.
    setCache(true);
    World::get().find("Block5")->setActive(false);
    frame();
    EXPECT_EQ(stats().stillShadowDraws, 1);
    EXPECT_FALSE(compare("block gone", 0));
    EXPECT_GT(differing(first, picture(true)), 1000u) << "the pictures are not all alike";
}

// A moving caster whose shadow cannot reach the view is left out of the shadow pass; wherever
// it stands the picture is the one drawn with nothing left out.
TEST_F(ShadowCacheTest, CastersWhoseShadowsNoViewShowsAreLeftOut) {
    Object* mover = World::get().find("Mover");
    ASSERT_NE(mover, nullptr);
    frame();
    int leftOut = 0;
    for (const vec3 at : {vec3(0, 1, 10), vec3(-6, 1, -12), vec3(6, 1, -14), vec3(0, 1, -30), vec3(14, 1, -20), vec3(-16, 1, -8),
                          vec3(0, 1, -50)}) {
        mover->setLocalPosition(at);
        frame();
        setDrawListCulling(true);
        const std::vector<uint8_t> culled = picture(true);
        const int culledCalls = stats().shadowDrawCalls;
        const bool redrawn = stats().stillShadowDraws > 0;
        setDrawListCulling(false);
        const std::vector<uint8_t> all = picture(true);
        leftOut += !redrawn && stats().stillShadowDraws == 0 && culledCalls < stats().shadowDrawCalls;
        setDrawListCulling(true);
        EXPECT_LE(differing(culled, all), culled.size() / 4 / 1000) << at.x << ", " << at.z;
    }
    EXPECT_GT(leftOut, 0);
}

}  // namespace
}  // namespace kerb::test
