// Every gate of the career levels a first-time player meets (1 to 3), driven through with the keys
// across the width of the road: each counts the moment the car goes through it, and R then puts
// the car back at that gate, not before it.
#include <gtest/gtest.h>

#include <cmath>

#include "../platform/core/CoreFixture.h"
#include "career/HudCameraScript.h"
#include "career/LookAtCheckPoint.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

class GateDriveTest : public ShippedScenesTest {
protected:
    // Keys set through Input stay down until released, and a failed ASSERT leaves the test body
    // with "up" still held. The reset here stops such a key from driving the car in the next test.
    void TearDown() override {
        Input::reset();
        ShippedScenesTest::TearDown();
    }
    // Holds R for exactly one frame. The release is set after that frame, so the game sees it from
    // the next frame on.
    static void tapR() {
        Input::setKey("r", true);
        frames(1);
        Input::setKey("r", false);
    }
};

// Nine runs, three levels by three offsets, each on a freshly loaded scene so that the gate count
// starts again from zero.
TEST_F(GateDriveTest, EachGateCountsWhereverTheCarCrossesItAndResetReturnsToIt) {
    for (int level = 1; level <= 3; ++level) {
        for (float side : {-5.f, 0.f, 5.f}) {
            SCOPED_TRACE("level " + std::to_string(level) + ", " + std::to_string(side) + " m across");
            keys::modeSelect.write(1);
            keys::Level.write(level);
            keys::info.write(1);
            ASSERT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
            frames(60 * 5);  // through the count
            HudCameraScript* hud = HudCameraScript::instance.get();
            Object* car = world().findWithTag("Player");
            ASSERT_TRUE(hud && car);
            const LevelInfo* route = hud->currentLevel();
            ASSERT_TRUE(route);
            auto* trigger = car->getComponent<LookAtCheckPoint>();
            for (size_t i = 0; i < route->checkPoints.size(); ++i) {
                Object* gate = route->checkPoints[i].get();
                ASSERT_TRUE(gate && gate->activeInHierarchy()) << "gate " << i + 1 << " showing";
                const float yaw = glm::radians(gate->eulerAngles().y);
                // Ground-plane axes of the gate: along is its heading, across is square to it. A
                // yaw of 90 degrees gives along (1, 0, 0) and across (0, 0, -1).
                const vec3 along(std::sin(yaw), 0.f, std::cos(yaw)), across(along.z, 0.f, -along.x);
                const vec3 at = gate->position() + across * side;
                car->setPosition(at - along * 12.f + vec3(0.f, 0.4f, 0.f));
                car->setEulerAngles({0.f, gate->eulerAngles().y, 0.f});
                car->getComponent<Rigidbody>()->setVelocity(along * 12.f);
                // Spin left over from the previous gate would turn the car off its line.
                car->getComponent<Rigidbody>()->setAngularVelocity(vec3(0.f));
                Input::setKey("up", true);
                // The car starts 12 m short at 12 m/s, so it needs about 60 frames; 120 is the
                // limit. Stopping on the frame the count changes leaves the car where it was
                // counted, which the distance check relies on.
                for (int f = 0; f < 120 && trigger->count == static_cast<int>(i); ++f) frames(1);
                Input::setKey("up", false);
                ASSERT_EQ(trigger->count, static_cast<int>(i) + 1) << "gate " << i + 1 << " did not count";
                EXPECT_LT(glm::dot(car->position() - gate->position(), along), 3.f) << "counted late";
                // Lets the car roll on past the gate, so the reset has a distance to undo.
                frames(20);
                tapR();
                frames(60);
                EXPECT_NEAR(glm::dot(car->position() - gate->position(), along), 0.f, 0.6f) << "gate " << i + 1;
                // The reset returns to the middle of the gate, even for a car that crossed 5 m to
                // one side, and does not count the gate again.
                EXPECT_NEAR(glm::dot(car->position() - gate->position(), across), 0.f, 0.6f) << "gate " << i + 1;
                EXPECT_EQ(trigger->count, static_cast<int>(i) + 1);
            }
        }
    }
}

}  // namespace
}  // namespace kerb::test
