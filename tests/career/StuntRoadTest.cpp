// The stunt road of career level 3 driven as a first-time player drives it: the keys, no
// autopilot. A rail end standing out at a bend, a landing narrower than the flight or a gap too
// long for the speed a player has each end such a drive early; these drives must reach the end.
#include <gtest/gtest.h>

#include <cmath>

#include "../platform/core/CoreFixture.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicles/VehicleController.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

class StuntRoadTest : public ShippedScenesTest {
protected:
    void TearDown() override {
        Input::reset();
        ShippedScenesTest::TearDown();
    }
    Object* load() {
        keys::modeSelect.write(1);
        keys::Level.write(3);
        keys::info.write(1);
        if (!SceneManager::get().loadNow("GamePlay").ok()) return nullptr;
        frames(2);
        return World::get().findWithTag("Player");
    }
    // Runs up to `seconds`; the longest time the car stood still (below 2 km/h) on the way.
    static float drive(float seconds) {
        float still = 0.f, longest = 0.f;
        for (int i = 0; i < static_cast<int>(seconds * 60.f); ++i) {
            frames(1);
            Object* car = World::get().findWithTag("Player");
            auto* v = car ? car->getComponent<VehicleController>() : nullptr;
            if (!v || SceneManager::get().activeScene() != "GamePlay") break;
            if (!v->rigidbody() || v->rigidbody()->isKinematic) continue;  // frozen at the finish
            still = std::fabs(v->speed()) < 2.f / 3.6f ? still + 1.f / 60.f : 0.f;
            longest = std::max(longest, still);
        }
        return longest;
    }
};

TEST_F(StuntRoadTest, GasHeldAndNoSteeringTheRailsCarryTheCarToTheFinish) {
    ASSERT_TRUE(load());
    frames(60 * 4);  // the countdown
    Input::setKey("up", true);
    const float stuck = drive(60.f);
    EXPECT_LT(stuck, 1.f) << "seconds at a standstill with the gas held";
    EXPECT_EQ(SceneManager::get().activeScene(), "Game Over");
    EXPECT_EQ(keys::GameOver.read(), keys::GameOverKey::levelComplete);
}

TEST_F(StuntRoadTest, TheJumpLandsOnTheRoadAtAnySpeedAPlayerBringsToIt) {
    // Speeds on the last 10 m before the ramp: a cautious player coasting, one holding the gas.
    struct Case {
        float kmh;
        bool gas;
    };
    for (const Case c : {Case{50.f, false}, Case{80.f, false}, Case{100.f, true}, Case{130.f, true}}) {
        Object* car = load();
        ASSERT_TRUE(car);
        const float yaw = glm::radians(60.f);
        const vec3 dir(std::sin(yaw), 0.f, std::cos(yaw));
        const vec3 foot(118.138f - 6.f * dir.x, 0.6f, 218.622f - 6.f * dir.z);
        car->setPosition(foot - dir * 10.f);
        car->setEulerAngles(vec3(0.f, 60.f, 0.f));
        car->getComponent<Rigidbody>()->setVelocity(dir * (c.kmh / 3.6f));
        Input::setKey("up", c.gas);
        drive(6.f);
        ASSERT_EQ(SceneManager::get().activeScene(), "GamePlay") << c.kmh << " km/h: the car fell";
        EXPECT_GT(glm::dot(car->position() - foot, dir), 40.f) << c.kmh << " km/h";
        EXPECT_GT(car->position().y, -0.5f) << c.kmh << " km/h";
        Input::setKey("up", false);
    }
}

}  // namespace
}  // namespace kerb::test
