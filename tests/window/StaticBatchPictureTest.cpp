// Merged still meshes draw the same picture as meshes drawn one by one (pictures mapped from
// each member's own axes, mirrored members, lamps, gloss, shadows, fog), and a real level stays
// within its draw-call budget with them.
#include <algorithm>

#include "OffscreenFixture.h"
#include "platform/automation/Autopilot.h"
#include "platform/core/Application.h"
#include "platform/core/SceneLoader.h"
#include "platform/render/DrawList.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/WindowFrontEnd.h"
#include "TestEngine.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

// Draws one scene with static batching off and on and compares the pixels and the draw-call
// counts, then measures the busiest frame of a level driven by the autopilot. The scene holds
// eight meshes, seven opaque and one see-through, and the expected counts follow from that. The
// fixture's picture sets the batching switch, runs a frame and captures it, so stats read right
// afterwards belong to that picture. Batching and the autopilot are switched on shared singletons,
// which is why TearDown sets them back.
const char* kScene = R"({"objects": [
  {"name": "Town", "position": [24, 0, 24], "children": [
    {"name": "Cam", "tag": "MainCamera", "position": [0, 5, -16], "rotation": [14, 8, 0], "components": [{"type": "Camera", "fieldOfView": 60}]},
    {"name": "Sun", "rotation": [45, -30, 0], "components": [{"type": "Light", "intensity": 1.0}]},
    {"name": "Env", "components": [{"type": "Environment", "fog": true, "fogStart": 15, "fogEnd": 70}]},
    {"name": "Ground", "position": [0, -0.5, 10], "components": [{"type": "MeshFilter", "primitive": "box", "size": [90, 1, 90]},
      {"type": "MeshRenderer", "color": [0.5, 0.8, 0.4, 1], "texture": "grass", "mapping": "box", "tile": [6, 6]}]},
    {"name": "Road", "position": [0, 0.02, 0], "components": [{"type": "MeshFilter", "primitive": "road", "size": [6, 0.1, 60], "segments": 4},
      {"type": "MeshRenderer", "texture": "road", "tile": [1, 6]}]},
    {"name": "Block", "position": [-8, 4, 8], "rotation": [0, 25, 0], "children": [
      {"name": "Tower", "scale": [1.5, 1, 1.2], "components": [{"type": "MeshFilter", "primitive": "box", "size": [4, 8, 5]},
        {"type": "MeshRenderer", "color": [0.9, 0.8, 0.7, 1], "texture": "facade", "mapping": "facade", "tile": [3, 3]}]}]},
    {"name": "Mirrored", "position": [7, 2, 6], "scale": [-1.5, 1, 1], "rotation": [0, -15, 0], "components": [
      {"type": "MeshFilter", "primitive": "box", "size": [3, 4, 3]},
      {"type": "MeshRenderer", "color": [0.8, 0.6, 0.5, 1], "texture": "concrete", "mapping": "box", "tile": [2, 2]}]},
    {"name": "Lamp", "position": [3.5, 2, 2], "components": [{"type": "MeshFilter", "primitive": "cylinder", "size": [0.3, 4, 0.3]},
      {"type": "MeshRenderer", "color": [1, 1, 0.6, 1], "unlit": true}]},
    {"name": "Post", "position": [-3.5, 1.5, 4], "components": [{"type": "MeshFilter", "primitive": "cylinder", "size": [0.4, 3, 0.4]},
      {"type": "MeshRenderer", "color": [0.3, 0.3, 0.35, 1]}]},
    {"name": "Paint", "position": [-1.5, 1, -4], "rotation": [0, 40, 0], "components": [{"type": "MeshFilter", "primitive": "box", "size": [1.5, 1.5, 3]},
      {"type": "MeshRenderer", "color": [0.8, 0.1, 0.1, 1], "gloss": 0.8}]},
    {"name": "Glass", "position": [1.5, 1, -6], "components": [{"type": "MeshFilter", "primitive": "box", "size": [1, 1.5, 1]},
      {"type": "MeshRenderer", "color": [0.5, 0.7, 1, 0.5]}]}
  ]}
]})";

class StaticBatchPictureTest : public OffscreenTest {
protected:
    void TearDown() override {
        // Done before the base TearDown, which resets the engine and releases the front end.
        RenderSystem::get().setStaticBatching(true);
        Autopilot::get().setOn(false);
        OffscreenTest::TearDown();
    }
    std::vector<uint8_t> picture(bool batched) {
        // The switch must be set before the frame runs, since that frame is the one captured and
        // counted.
        RenderSystem::get().setStaticBatching(batched);
        frame();
        return captured();
    }
    // The renderer's counters change with the next frame, so a test that needs them later copies
    // them first, as aloneCalls and atMost do.
    static const RenderStats& stats() { return RenderSystem::get().renderer()->stats(); }
};

TEST_F(StaticBatchPictureTest, BatchedAndOneByOneDrawTheSamePicture) {
    auto b = SceneBuild::fromText(kScene, "scenes/batch_shot.json");
    ASSERT_TRUE(b->run()) << b->error();
    b->commit();
    const std::vector<uint8_t> alone = picture(false);
    EXPECT_EQ(stats().batchDrawCalls, 0);
    const int aloneCalls = stats().meshDrawCalls;
    // One call for each of the eight meshes, as nothing is merged.
    EXPECT_EQ(aloneCalls, 8);
    const std::vector<uint8_t> merged = picture(true);
    EXPECT_EQ(stats().meshDrawCalls, 1);  // the see-through box
    EXPECT_GT(stats().batchDrawCalls, 0);
    // At least two calls must be saved: from 8 down to 6 or fewer, which leaves room for the
    // see-through box and at most five batches.
    EXPECT_LE(stats().meshDrawCalls + stats().batchDrawCalls, aloneCalls - 2);
    size_t members = 0;
    for (const auto& batch : RenderSystem::get().staticBatches().batches()) members += batch->members;
    EXPECT_EQ(members, 7u);  // all but the see-through box
    // The sky, the shadows and every mapping are in the picture: it is not blank.
    size_t distinct = 0;
    // Counts pixels whose colour differs from the pixel before them, ignoring alpha. It starts at
    // byte 4 because the first pixel has none before it.
    for (size_t i = 4; i < alone.size(); i += 4) distinct += !std::equal(&alone[i], &alone[i] + 3, &alone[i - 4]);
    // The size is in bytes, four to a pixel, so a fortieth of it is a tenth of the pixels: 92160
    // of 921600 at 1280 by 720.
    EXPECT_GT(distinct, alone.size() / 40);
    EXPECT_LE(differing(alone, merged), 20u) << "of " << alone.size() / 4;
    // A member moved out of the batch is drawn on its own where it now stands.
    Object* tower = World::get().find("Town/Block/Tower");
    ASSERT_NE(tower, nullptr);
    // Tower had no local offset, so this shifts it 3 along the axes of Block, which is itself
    // turned by 25 degrees.
    tower->setLocalPosition({0, 0, 3});
    const std::vector<uint8_t> moved = picture(true);
    // The see-through box and now the tower; the other six members stay merged.
    EXPECT_EQ(stats().meshDrawCalls, 2);
    const std::vector<uint8_t> movedAlone = picture(false);
    // Shows that the move is visible at all. Without it, a tower shifted somewhere out of sight
    // would pass the comparison below.
    EXPECT_GT(differing(merged, moved), 1000u);
    EXPECT_LE(differing(movedAlone, moved), 20u);
}

TEST_F(StaticBatchPictureTest, Level4DrawsAtMost300CallsAFrame) {
    Paths::setDataDir(KERB_SOURCE_DIR);
    ASSERT_TRUE(SceneManager::get().loadCatalogue());
    // Draw calls do not depend on the sizes of the picture and the shadow map; the time does.
    Application::setScreenSize(320, 180);
    GlRenderer* renderer = RenderSystem::get().renderer();
    // Changes one field in a copy of the current options, so the rest keep their values.
    RenderOptions options = renderer->options();
    options.shadowSize = 256;
    renderer->setOptions(options);
    // Mode and level are stored before the scene is loaded, so that it comes up as career level 4.
    keys::modeSelect.write(keys::ModeSelectKey::career);
    keys::Level.write(4);
    ASSERT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
    Autopilot::get().setOn(true);
    int most = 0;
    RenderStats atMost;
    // Up to 480 frames, 8 seconds at 60 frames a second. The loop ends early if the game leaves
    // the scene, and the check after it then fails, so a shortened drive cannot pass as a full
    // one.
    for (int i = 0; i < 8 * 60 && SceneManager::get().activeScene() == "GamePlay"; ++i) {
        frame();
        if (stats().total() > most) {
            most = stats().total();
            // Keeps the whole breakdown of the busiest frame, so that a failure message can say
            // which kind of call used up the budget.
            atMost = stats();
        }
    }
    EXPECT_EQ(SceneManager::get().activeScene(), "GamePlay");
    // If nothing were drawn, the count would be 0 and the upper limit alone would still hold.
    EXPECT_GT(most, 0);
    EXPECT_LE(most, 300) << atMost.meshDrawCalls << " meshes, " << atMost.batchDrawCalls << " batches, "
                         << atMost.shadowDrawCalls << " into the shadow map, " << atMost.otherDrawCalls << " others";
    // This fixture's TearDown does not set the screen size, so the test does it here.
    Application::setScreenSize(1280, 720);
}

}  // namespace
}  // namespace kerb::test
