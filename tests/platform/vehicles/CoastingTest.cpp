// How the default car slows: off the gas, on the handbrake and on the brakes, as speed after a
// time from a given speed on flat ground.
#include <gtest/gtest.h>

#include <cstdio>

#include "VehicleFixture.h"
#include "TestEngine.h"
#include "platform/physics/WheelCollider.h"

namespace kerb::test {
namespace {

constexpr float kMetresPerSecondPerKmh = 1.f / 3.6f;

struct Slowing {
    const char* name;
    float fromKmh;
    float race;       // the pedal held: 1 gas, 0 none, -1 brake
    float handbrake;  // 0..1
    float seconds;
    float minKmh, maxKmh;  // speed after `seconds`
};

class CoastingTest : public VehicleTest, public ::testing::WithParamInterface<Slowing> {};

TEST_P(CoastingTest, SpeedAfter) {
    const Slowing& c = GetParam();
    loadFlat();
    Object* o = car(1);
    VehicleStandardInput* in = input(1);
    o->getComponent<Rigidbody>()->setVelocity(o->forward() * c.fromKmh * kMetresPerSecondPerKmh);
    in->SetRaceInput(c.race);
    in->myhandbrakeinput = c.handbrake;
    steps(static_cast<int>(c.seconds / kStep + 0.5f));
    const float kmh = controller(1)->speed() / kMetresPerSecondPerKmh;
    std::printf("%s: %.0f -> %.1f km/h in %.1f s\n", c.name, c.fromKmh, kmh, c.seconds);
    EXPECT_GE(kmh, c.minKmh);
    EXPECT_LE(kmh, c.maxKmh);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CoastingTest,
    ::testing::Values(
        // Off the gas a car slows clearly, and more at speed, yet it coasts rather than brakes.
        Slowing{"CoastsFromFiftyForThreeSeconds", 50.f, 0.f, 0.f, 3.f, 25.f, 38.f},
        Slowing{"CoastsToANearStopFromFiftyInTenSeconds", 50.f, 0.f, 0.f, 10.f, -0.5f, 8.f},
        Slowing{"CoastsFromHundredForThreeSeconds", 100.f, 0.f, 0.f, 3.f, 65.f, 85.f},
        // From half throttle on nothing holds the car back but the air.
        Slowing{"HalfThrottleStillGains", 50.f, 0.5f, 0.f, 3.f, 55.f, 90.f},
        Slowing{"HandbrakeBitesHard", 63.f, 0.f, 1.f, 1.5f, 15.f, 35.f},
        // The brakes stop it from 100 in well under three seconds (after two it crawls).
        Slowing{"BrakesFromHundredForTwoSeconds", 100.f, -1.f, 0.f, 2.f, 3.f, 30.f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VehicleTest, TheHandbrakeLocksTheRearWheelsAndTheFrontOnesRollOn) {
    loadFlat();
    Object* o = car(1);
    o->getComponent<Rigidbody>()->setVelocity(o->forward() * 60.f * kMetresPerSecondPerKmh);
    input(1)->myhandbrakeinput = 1.f;
    steps(2);
    auto wheel = [&](const char* name) { return World::get().findByPath(std::string("Cars/Car1/") + name)->getComponent<WheelCollider>(); };
    auto pivot = [&](const char* name) { return World::get().findByPath(std::string("Cars/Car1/") + name + "/Pivot")->rotation(); };
    const quat rearWas = pivot("WheelRL"), frontWas = pivot("WheelFL");
    steps(10);
    EXPECT_EQ(wheel("WheelRL")->rpm(), 0.f);
    EXPECT_EQ(wheel("WheelRR")->rpm(), 0.f);
    EXPECT_GT(wheel("WheelFL")->rpm(), 100.f);
    EXPECT_GT(std::fabs(glm::dot(pivot("WheelRL"), rearWas)), 0.9999f) << "the rear wheel model stands still";
    EXPECT_LT(std::fabs(glm::dot(pivot("WheelFL"), frontWas)), 0.999f) << "the front one turns";
    input(1)->myhandbrakeinput = 0.f;
    steps(5);
    EXPECT_GT(wheel("WheelRL")->rpm(), 100.f) << "released, it rolls again";
}

}  // namespace
}  // namespace kerb::test
