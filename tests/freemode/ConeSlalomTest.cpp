// The boulevard's cone slalom taken at 110-120 km/h, on the shipped scene with real physics and
// the keys: whatever the car meets there (a cone under it, a roll over one), once off the gas it
// loses speed every second until it stands, and the keys still drive it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FreeRoamKeys.h"
#include "freemode/FreeModeGameManager.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicles/VehicleController.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

struct SlalomRun {
    const char* name;
    float x;       // start on the boulevard at (x, z 170), heading north
    float kmh;
    int period;    // steps between left and right while Up is held; 0 drives straight
};

class ConeSlalomTest : public FreeRoamCarTest, public ::testing::WithParamInterface<SlalomRun> {
protected:
    static void step() { test::engine().frame(0.02f); }
    float ground() const {
        const vec3 u = rb->velocity();
        return std::sqrt(u.x * u.x + u.z * u.z);
    }
};

TEST_P(ConeSlalomTest, OffTheGasItSlowsToAStopAndTheKeysStillDrive) {
    const SlalomRun& c = GetParam();
    car->setPosition({c.x, 0.6f, 170.f});
    car->setEulerAngles({0.f, 0.f, 0.f});
    rb->setVelocity(vec3(0.f));
    for (int i = 0; i < 20; ++i) step();
    rb->setVelocity(car->forward() * c.kmh / 3.6f);
    Input::setKey("up", true);
    for (int i = 0; i < 150 && car->position().z < 240.f; ++i) {
        const bool left = c.period > 0 && (i / c.period) % 2 == 0;
        Input::setKey("left", left);
        Input::setKey("right", c.period > 0 && !left);
        step();
    }
    Input::reset();
    Input::setMode("keyboard");
    // Off the gas: every second costs speed until it stands (a steady slide never ends).
    float seconds = 0.f;
    for (float was = ground(); seconds < 30.f && was > 0.5f; seconds += 1.f) {
        for (int i = 0; i < 50; ++i) step();
        const float now = ground();
        ASSERT_LT(now, was - 0.3f) << "a steady slide at " << now << " m/s, " << seconds + 1.f << " s off the gas at "
                                   << car->position().x << ", " << car->position().y << ", " << car->position().z;
        was = now;
    }
    EXPECT_LT(seconds, 30.f);
    for (int i = 0; i < 50; ++i) step();
    // The keys: Down backs it away, Up drives it on.
    Input::setKey("down", true);
    for (int i = 0; i < 100; ++i) step();
    Input::setKey("down", false);
    EXPECT_LT(v->speed(), -1.f) << "reverses";
    for (int i = 0; i < 100; ++i) step();
    Input::setKey("up", true);
    for (int i = 0; i < 100; ++i) step();
    Input::setKey("up", false);
    EXPECT_GT(v->speed(), 3.f) << "drives on";
}

INSTANTIATE_TEST_SUITE_P(Table, ConeSlalomTest,
                         ::testing::Values(SlalomRun{"StraightOverTheEastCones", 150.f, 110.f, 0},
                                           SlalomRun{"StraightOverTheWestCones", 146.f, 120.f, 0},
                                           SlalomRun{"WeavingAt115", 148.f, 115.f, 15},
                                           SlalomRun{"WeavingAt118", 146.f, 118.f, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kerb::test
