// The free-roam chase camera on the shipped scene with real physics: the first picture of a run
// is covered and the next one is already the chase view, and at speed the car stays put in the
// picture (the camera follows the pose the frame draws, not the last physics step's).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../platform/core/CoreFixture.h"
#include "freemode/FollowTarget.h"
#include "freemode/FreeModeGameManager.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/vehicles/VehicleStandardInput.h"
#include "state/Keys.h"
#include "world/SmoothFollowLumo.h"

namespace kerb::test {
namespace {

class FreeRoamCameraTest : public ShippedScenesTest {
protected:
    void SetUp() override {
        ShippedScenesTest::SetUp();
        Input::reset();
        keys::TutorialDone.write(1);
        keys::Vehicle.write(1);
        ASSERT_TRUE(SceneManager::get().loadNow("FreeMode").ok());
    }
    void TearDown() override {
        Input::reset();
        ShippedScenesTest::TearDown();
    }
    static Object* find(const char* path) { return World::get().findByPath(path); }
};

TEST_F(FreeRoamCameraTest, TheFirstPictureIsCoveredAndTheNextIsTheChaseView) {
    Object* cover = find("CareerHUD/StartCover");
    ASSERT_TRUE(cover);
    EXPECT_TRUE(cover->activeInHierarchy()) << "the scene's first picture, before anything began";
    frames(1);
    EXPECT_FALSE(cover->activeInHierarchy());
    const Object* car = FreeModeGameManager::instance.get()->target.get();
    const Object* cam = find("Main Camera");
    ASSERT_TRUE(car && cam);
    const vec3 d = car->position() - cam->position();
    EXPECT_NEAR(glm::length(vec2(d.x, d.z)), FreeModeGameManager::kFarDistance, 0.05f);
    EXPECT_NEAR(-d.y, FreeModeGameManager::kFarHeight, 0.05f) << "at its height at once, not rising from the scene's pose";
    EXPECT_TRUE(find("Main Camera/EndPointArrow/Look")->activeInHierarchy());
    // The arrow turned from where the camera now is, not from its scene pose.
    const Object* arrow = find("Main Camera/EndPointArrow");
    const Object* to = arrow->getComponent<FollowTarget>()->target.get();
    ASSERT_TRUE(to);
    const vec3 f = arrow->forward(), w = to->position() - arrow->position();
    EXPECT_NEAR(wrapAngle180(glm::degrees(std::atan2(f.x, f.z) - std::atan2(w.x, w.z))), 0.f, 1.f) << to->name() << " f " << f.x << "," << f.z << " w " << w.x << "," << w.z << " arrow " << arrow->position().x << "," << arrow->position().z << " cam " << cam->position().x << "," << cam->position().z;
}

TEST_F(FreeRoamCameraTest, AtSpeedTheCarStaysStillInThePicture) {
    frames(2);
    Object* car = FreeModeGameManager::instance.get()->target.get();
    const Object* cam = find("Main Camera");
    car->getComponent<VehicleStandardInput>()->SetRaceInput(1.f);
    frames(150);  // 2.5 s at 60 frames a second, on 50 Hz physics
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 30; ++i) {
        frames(1);
        // What the frame drew: the car between its step poses.
        PhysicsWorld::get().showInterpolated(World::get().stepFraction());
        const vec3 d = car->position() - cam->position();
        const float along = glm::dot(vec2(d.x, d.z), glm::normalize(vec2(cam->forward().x, cam->forward().z)));
        lo = std::min(lo, along);
        hi = std::max(hi, along);
        PhysicsWorld::get().restoreStepPoses();
    }
    EXPECT_GT(glm::length(car->getComponent<Rigidbody>()->velocity()), 10.f);
    EXPECT_LT(hi - lo, 0.05f) << "the drawn car jumps back and forth in the picture";
}

}  // namespace
}  // namespace kerb::test
