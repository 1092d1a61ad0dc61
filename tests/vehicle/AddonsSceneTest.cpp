// The add-ons at work in their own scene ("AddonsTest"): traffic on its loops and behind the
// roadblock, a crash that dents, nitro with its flames and pickups, the dashboard speedometer.
#include <gtest/gtest.h>

#include <set>

#include "../platform/core/CoreFixture.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Settings.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/LensFlare.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/store/Store.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/vehicles/VehicleStandardInput.h"
#include "state/Keys.h"
#include "vehicle/LensFlayerHandlerScript.h"
#include "vehicle/MeshDamage.h"
#include "vehicle/VehicleNitro.h"
#include "world/WayPointsLumo.h"

namespace kerb::test {
namespace {

// Loads the scene afresh for each test. Tests then advance it frame by frame, and those that need
// another car or scene save their keys first and load again.
class AddonsSceneTest : public CoreTest {
protected:
    // Order matters: the data directory is set before the settings and catalogue are loaded, and
    // the store is emptied before the scene loads, because a saved Vehicle key changes which car
    // is driven.
    void SetUp() override {
        CoreTest::SetUp();
        Paths::setDataDir(KERB_SOURCE_DIR);
        Settings::get().load(Paths::configDir() / "settings.json");
        Store::instance().clearMemory();
        Time::setTimeScale(1.f);
        ASSERT_TRUE(SceneManager::get().loadCatalogue());
        ASSERT_TRUE(SceneManager::get().loadNow("AddonsTest").ok());
        frames(1);
    }
    void TearDown() override {
        Store::instance().clearMemory();
        Settings::get().loadText("{}");
        CoreTest::TearDown();
    }
    // A wrong path is reported by name but null is still returned, as ASSERT cannot be used in a
    // function that returns a value. Callers use the result directly, so the path must exist.
    static Object* at(const std::string& path) {
        Object* o = world().findByPath(path);
        EXPECT_TRUE(o) << path;
        return o;
    }
    // The prefix is simply joined to the car's path, so it must end in a slash.
    static WayPointsLumo* driver(const std::string& car, const std::string& traffic = "Traffic/") {
        return at(traffic + car)->getComponent<WayPointsLumo>();
    }
    // Sixty frames make a second; adding 0.5 rounds to the nearest frame instead of cutting down.
    static void seconds(float s) { frames(static_cast<int>(s * 60.f + 0.5f)); }
};

TEST_F(AddonsSceneTest, TrafficJoinsAfterASecondDrivesItsLoopAndQueuesBehindTheRoadblock) {
    auto* box = at("Traffic/Loop1/Car1")->getComponent<BoxCollider>();
    std::vector<int> route = {driver("Loop1/Car1")->WPindexPointer};
    // Together with the frame run in SetUp this makes 1200 frames, or twenty seconds.
    for (int i = 1; i < 20 * 60; ++i) {
        frames(1);
        // These two checks fall at about 0.8 and 1.2 seconds, either side of the moment the car's
        // collider comes on.
        if (i == 48) { EXPECT_FALSE(box->enabled()); }
        if (i == 72) { EXPECT_TRUE(box->enabled()); }
        const int k = driver("Loop1/Car1")->WPindexPointer;
        // Records a waypoint only when it changes, so route holds the order of visits and not one
        // entry per frame.
        if (route.back() != k) route.push_back(k);
    }
    // Guards the begin() + 5 below, which would run past the end of a shorter route.
    ASSERT_GE(route.size(), 5u);
    EXPECT_EQ(std::vector<int>(route.begin(), route.begin() + 5), (std::vector<int>{0, 1, 2, 3, 0}));

    // The leading car of the second loop stands before the roadblock, the other behind it.
    const float hardleZ = at("Traffic/Loop2/Hardle")->position().z;
    // Car2 is the leader here and Car1 follows it. Both drive towards larger z, so "before the
    // roadblock" means a smaller z.
    Object* first = at("Traffic/Loop2/Car2");
    Object* second = at("Traffic/Loop2/Car1");
    EXPECT_EQ(driver("Loop2/Car2")->currentSpeed, 0.f);
    EXPECT_EQ(driver("Loop2/Car1")->currentSpeed, 0.f);
    // The leader must stop between 3 and 8 units short of the roadblock, with the follower more
    // than 4 units behind the leader.
    EXPECT_LT(first->position().z, hardleZ - 3.f);
    EXPECT_GT(first->position().z, hardleZ - 8.f);
    EXPECT_LT(second->position().z, first->position().z - 4.f);
}

TEST_F(AddonsSceneTest, ACrashIntoTheParkedTruckDentsTheCarWithNitroAndFlames) {
    Object* car = at("Cars/Car1");
    auto* body = at("Cars/Car1/body")->getComponent<MeshFilter>();
    const std::shared_ptr<const Mesh> undented = body->mesh();  // shared until the first dent
    // A copy of the vertices, so the check at the end can tell whether the shared mesh itself was
    // altered.
    const std::vector<vec3> shape = undented->vertices;
    car->setPosition(at("CrashRun")->position());
    frames(2);
    car->getComponent<VehicleStandardInput>()->SetRaceInput(1.f);
    Component* hud = world().findComponentByType("HudCameraScript");
    // The HUD script is reached by type and method name, so a failed lookup of either stops the
    // test here.
    ASSERT_TRUE(hud && hud->callMethod("NitroButtonClickedDown"));
    // Half a second in, the boost is still running: flames are on, the bar is draining, the view
    // has widened and the speedometer has left zero.
    seconds(0.5f);
    auto* nitro = car->getComponent<VehicleNitro>();
    EXPECT_TRUE(nitro->isNitro);
    EXPECT_TRUE(at("Cars/Car1/body/AfterBurner1")->activeInHierarchy());
    EXPECT_LT(nitro->nitrobar.get()->fillAmount(), 1.f);
    EXPECT_GT(world().find("Main Camera")->getComponent<Camera>()->fieldOfView, 60.f);
    EXPECT_NE(at("HUD/Speedometer/Speed")->getComponent<Text>()->text, "0");

    // Time for the car to cover the rest of the run and hit the truck.
    seconds(2.f);
    const auto& log = Log::captured();
    EXPECT_NE(std::find(log.begin(), log.end(), "Collision Entered"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Colliding"), log.end());  // the truck's own log
    // The dent goes into a mesh of the car's own with a higher version; the original, still held
    // by undented, keeps its vertices.
    EXPECT_GT(body->mesh()->version, undented->version);
    EXPECT_NE(body->mesh()->vertices, shape);
    EXPECT_EQ(undented->vertices, shape);  // what other cars of its make may share stays whole
}

// The manager switches the chosen car on once, after the scene has begun, so the routines its
// add-ons start are never cut short by a deactivation.
TEST_F(AddonsSceneTest, TheDrivenCarsLightBarFlashesAndItsFlameAnimates) {
    // The choice is read when the scene loads, so it is saved first and the scene loaded a second
    // time.
    keys::Vehicle.write(2);
    ASSERT_TRUE(SceneManager::get().loadNow("AddonsTest").ok());
    frames(1);
    ASSERT_TRUE(at("Cars/Car2")->activeInHierarchy());
    EXPECT_FALSE(at("Cars/Car1")->activeInHierarchy());
    Component* hud = world().findComponentByType("HudCameraScript");
    ASSERT_TRUE(hud && hud->callMethod("NitroButtonClickedDown"));
    auto* blue = at("Cars/Car2/body/LightBar/Blue")->getComponent<LensFlare>();
    auto* red = at("Cars/Car2/body/LightBar/Red")->getComponent<LensFlare>();
    auto* flame = at("Cars/Car2/body/AfterBurner1/Flame")->getComponent<SpriteRenderer>();
    std::set<std::string> sprites;
    int blueOn = 0, redOn = 0;
    for (int i = 0; i < 120; ++i) {
        frames(1);
        // enabled() adds 0 or 1, so these count the lit frames out of 120.
        blueOn += blue->enabled();
        redOn += red->enabled();
        // Sprites are collected only while the flame is visible; four different names show that
        // its animation really advances.
        if (flame->enabled() && flame->object().activeInHierarchy()) sprites.insert(flame->sprite);
    }
    EXPECT_GT(blueOn, 0);
    EXPECT_GT(redOn, 0);
    // If at least one lamp were lit in every frame the sum would reach 120, so a lower sum proves
    // there are dark frames.
    EXPECT_LT(blueOn + redOn, 120);  // it flashes, not glows
    EXPECT_EQ(sprites.size(), 4u);
}

TEST_F(AddonsSceneTest, APickupOnTheStreetRefillsTheBar) {
    Object* car = at("Cars/Car1");
    auto* bar = car->getComponent<VehicleNitro>()->nitrobar.get();
    // Starts the bar at a quarter, so a full bar at the end can only come from a refill.
    bar->setFillAmount(0.25f);
    // Places the car 6 units short of the pickup and slightly above the road, so that driving
    // forward takes it through.
    car->setPosition(at("Pickups/Nitro0")->position() + vec3(0, 0.3f, -6));
    frames(2);
    car->getComponent<VehicleStandardInput>()->SetRaceInput(1.f);
    seconds(3.f);
    // The pickup is switched off, not destroyed, which is why at() can still find it.
    EXPECT_FALSE(at("Pickups/Nitro0")->activeSelf());
    EXPECT_EQ(bar->fillAmount(), 1.f);
}

// The driving scene of the game carries the same add-ons.
TEST_F(AddonsSceneTest, GamePlayVehiclesDentAndBoostAndItsTrafficQueues) {
    // Both keys must be saved before GamePlay loads, so that it comes up in free driving with its
    // env2 traffic.
    keys::modeSelect.write(keys::ModeSelectKey::freeDriving);
    keys::info.write(1);
    ASSERT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
    frames(1);
    for (int v = 1; v <= 6; ++v) {
        Object* car = world().findByPath("Cars/Vehicle" + std::to_string(v));
        ASSERT_TRUE(car);
        buildDeferred(*car);  // only the driven one is built with the scene
        // Stops the test if the build produced no body, because the checks below dereference it.
        ASSERT_TRUE(car->findChild("body"));
        EXPECT_TRUE(car->getComponent<VehicleNitro>()) << v;
        EXPECT_TRUE(car->findChild("body")->getComponent<MeshDamage>()) << v;
        EXPECT_TRUE(car->findChild("body/AfterBurner1")) << v;
    }
    EXPECT_TRUE(world().findByPath("Cars/Vehicle6")->getComponent<LensFlayerHandlerScript>());
    EXPECT_GE(world().findAllWithTag("nitro").size(), 4u);
    seconds(10.f);
    // The free-driving environment carries the traffic.
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(driver("Loop2/Car" + std::to_string(c), "env2/Traffic/")->currentSpeed, 0.f) << c;
    // The first loop must still be moving after ten seconds, so the zeros in the second come from
    // its queue and not from traffic that never started.
    EXPECT_GT(driver("Loop1/Car1", "env2/Traffic/")->currentSpeed, 0.f);
    // Compares addresses: the vehicle has to drive the very bar drawn in the HUD, not one like it.
    EXPECT_EQ(at("Cars/Vehicle1")->getComponent<VehicleNitro>()->nitrobar.get(),
              at("CareerHUD/Gauges/NitroBar/Fill")->getComponent<Image>());
}

}  // namespace
}  // namespace kerb::test
