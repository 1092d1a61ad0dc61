// The vehicle kit on its own: the pedal rule, selection, the chase camera and the waypoint mover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "VehicleFixture.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/WheelCollider.h"
#include "platform/vehicles/VehicleCameraController.h"
#include "platform/vehicles/VehicleKit.h"
#include "platform/vehicles/WaypointMover.h"
#include "TestEngine.h"

namespace kerb::test {
namespace {

// The kit without the game's additions.
class KitTest : public VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        saved_ = vehicleKit::extension();
        vehicleKit::setExtension(nullptr);
    }
    void TearDown() override {
        VehicleTest::TearDown();
        vehicleKit::setExtension(saved_);
    }
    VehicleKitExtension* saved_ = nullptr;
};

// Keys held for a while at 50 Hz steps, then let go for a while: where the steer value is.
TEST(KeyboardSteeringRule, BuildsUpAndRecentres) {
    // 0.3 s to full lock up to 10 m/s, 0.5 s from 30 m/s, 0.1 s back.
    const KeyboardSteering k;
    struct Case {
        float speed, first, firstFor, then, thenFor, expected;
    };
    const Case cases[] = {
        {0.f, 1.f, 0.1f, 0.f, 0.f, 0.3333f},    // a short tap turns a share, not full lock
        {0.f, 1.f, 0.2f, 0.f, 0.f, 0.6667f},
        {8.f, -1.f, 0.3f, 0.f, 0.f, -1.f},      // full lock after 0.3 s at city speed
        {0.f, 1.f, 1.0f, 0.f, 0.f, 1.f},        // and no further
        {20.f, 1.f, 0.2f, 0.f, 0.f, 0.5f},      // 0.4 s to full lock at 72 km/h
        {30.f, 1.f, 0.2f, 0.f, 0.f, 0.4f},      // 0.5 s from 108 km/h
        {40.f, 1.f, 0.2f, 0.f, 0.f, 0.4f},
        {0.f, 1.f, 1.0f, 0.f, 0.06f, 0.4f},     // released: back toward the centre
        {0.f, 1.f, 1.0f, 0.f, 0.12f, 0.f},      // and exactly centred within 0.1 s
        {25.f, 1.f, 1.0f, 0.f, 0.12f, 0.f},     // at any speed
        {0.f, 1.f, 1.0f, -1.f, 0.06f, 0.4f},    // the other key: back at the release rate
        {0.f, 1.f, 1.0f, -1.f, 0.3f, -0.6667f}, // through the centre at 0.1 s, then builds up
    };
    for (const Case& c : cases) {
        float v = 0.f;
        for (int i = 0; i < static_cast<int>(std::lround(c.firstFor / 0.02f)); ++i) v = keyboardSteerStep(v, c.first, 0.02f, k, c.speed);
        for (int i = 0; i < static_cast<int>(std::lround(c.thenFor / 0.02f)); ++i) v = keyboardSteerStep(v, c.then, 0.02f, k, c.speed);
        EXPECT_NEAR(v, c.expected, 1e-3f) << c.first << " for " << c.firstFor << " s, then " << c.then << " for " << c.thenFor
                                          << " s at " << c.speed << " m/s";
        if (c.expected == 0.f) {
            EXPECT_EQ(v, 0.f) << "no residue after recentring";
        }
    }
}

TEST(PedalRule, ForwardAndReverseBecomeThrottleAndBrakeBySpeed) {
    struct Case {
        float forward, reverse, speed;
        bool continuous, reversingBefore;
        float throttle, brake;
        bool reversingAfter;
    };
    const Case cases[] = {
        {1, 0, 0, true, false, 1, 0, false},       // drive off
        {0, 1, 20, true, false, 0, 1, false},      // reverse pedal while rolling forward: brakes
        {0, 1, 0.2f, true, false, -1, 0, true},    // stopped: it reverses
        {0, 0.5f, -3, true, true, -0.5f, 0, true}, // keeps reversing
        {1, 0, -3, true, true, 0, 1, true},        // forward pedal while rolling back: brakes
        {1, 0, -0.2f, true, true, 1, 0, false},    // stopped: forward again
        {0, 1, 0, false, false, -1, 0, true},      // stop-then-reverse from a standstill
        {0, 1, 5, false, false, 0, 1, false},      // ... but not while moving
        {1, 1, 0, false, false, 1, 1, false},      // ... nor with forward held
        {2, -1, 0, true, false, 1, 0, false},      // out-of-range pedals are clamped
    };
    for (const Case& c : cases) {
        VehicleTuning t;
        t.continuousForwardAndReverse = c.continuous;
        PedalState state;
        state.reversing = c.reversingBefore;
        const bool& reversing = state.reversing;
        const Pedals p = pedalsFor(c.forward, c.reverse, c.speed, t, state, 0.02f);
        EXPECT_FLOAT_EQ(p.throttle, c.throttle) << c.forward << " " << c.reverse << " " << c.speed;
        EXPECT_FLOAT_EQ(p.brake, c.brake) << c.forward << " " << c.reverse << " " << c.speed;
        EXPECT_EQ(reversing, c.reversingAfter) << c.forward << " " << c.reverse << " " << c.speed;
    }
}

// Pedals held through a run of speeds, one 0.02 s step each: a pedal that braked the car to a
// stop holds it there for reverseDelay before it drives the other way; a fresh press at rest, a
// car already rolling that way or a raw driver turns the drive about at once.
TEST(PedalRule, BrakingToAStopWaitsBeforeDrivingTheOtherWay) {
    struct Phase {
        float forward, reverse, speed;
        int steps;
    };
    struct Case {
        const char* name;
        std::vector<Phase> phases;
        bool raw;
        float throttle, brake;  // after the last step
    };
    // 0.25 s is 13 steps of 0.02 s: 12 still wait.
    const Case cases[] = {
        {"braked to a stop: holds", {{0, 1, 10, 20}, {0, 1, 0.1f, 12}}, false, 0, 1},
        {"then reverses", {{0, 1, 10, 20}, {0, 1, 0.1f, 13}}, false, -1, 0},
        {"moving again restarts the wait", {{0, 1, 10, 20}, {0, 1, 0.1f, 10}, {0, 1, 1, 1}, {0, 1, 0.1f, 10}}, false, 0, 1},
        {"a fresh press at rest reverses at once", {{0, 1, 10, 20}, {0, 1, 0.1f, 3}, {0, 0, 0, 2}, {0, 1, 0, 1}}, false, -1, 0},
        {"from rest at once", {{0, 0, 0, 5}, {0, 1, 0.2f, 1}}, false, -1, 0},
        {"rolling back already: reverses at once", {{0, 1, 10, 20}, {0, 1, -0.8f, 1}}, false, -1, 0},
        {"raw: reverses at once", {{0, 1, 10, 20}, {0, 1, 0.1f, 1}}, true, -1, 0},
        {"the same from reverse: holds", {{0, 1, 0, 1}, {1, 0, -5, 20}, {1, 0, -0.1f, 12}}, false, 0, 1},
        {"then drives forward", {{0, 1, 0, 1}, {1, 0, -5, 20}, {1, 0, -0.1f, 13}}, false, 1, 0},
    };
    const VehicleTuning t;
    ASSERT_FLOAT_EQ(t.reverseDelay, 0.25f);
    for (const Case& c : cases) {
        PedalState state;
        Pedals p;
        for (const Phase& ph : c.phases)
            for (int i = 0; i < ph.steps; ++i) p = pedalsFor(ph.forward, ph.reverse, ph.speed, t, state, 0.02f, c.raw);
        EXPECT_FLOAT_EQ(p.throttle, c.throttle) << c.name;
        EXPECT_FLOAT_EQ(p.brake, c.brake) << c.name;
    }
}

// The lock at a speed: full at parking pace, held to the sideways pull the aid allows at speed,
// the plain narrowing for a raw driver.
TEST_F(KitTest, SteerReachKeepsFullLockSlowAndHoldsTheGripAtSpeed) {
    loadFlat();
    VehicleController* v = controller(1);
    ASSERT_NEAR(v->wheelbase(), 2.6f, 1e-3f);
    const VehicleTuning& t = v->tuning;
    auto plain = [&](float speed) { return t.maxSteerAngle + (t.highSpeedSteerAngle - t.maxSteerAngle) * std::min(speed / t.steerFadeSpeed, 1.f); };
    EXPECT_FLOAT_EQ(v->steerReach(0.f), t.maxSteerAngle);
    EXPECT_FLOAT_EQ(v->steerReach(10.f / 3.6f), plain(10.f / 3.6f)) << "10 km/h: the full lock";
    for (float kmh : {50.f, 100.f, -50.f}) {
        const float speed = std::fabs(kmh / 3.6f);
        const float reach = v->steerReach(kmh / 3.6f);
        const float pull = speed * speed * std::tan(glm::radians(reach)) / v->wheelbase();
        EXPECT_NEAR(pull, t.steerLateralAccel, 0.01f) << kmh << " km/h";
    }
    v->rawInputs = true;
    EXPECT_FLOAT_EQ(v->steerReach(50.f / 3.6f), plain(50.f / 3.6f)) << "raw: no aid";
}

TEST_F(KitTest, SelectionSwitchesOneVehicleOnAndIgnoresIndexesPastTheEnd) {
    loadFlat();
    auto* m = World::get().findComponent<VehicleManager>();
    ASSERT_NE(m, nullptr);
    auto* cam = World::get().find("Main Camera")->getComponent<VehicleCameraController>();
    EXPECT_EQ(m->currentVehicleIndex(), 0);
    EXPECT_FALSE(car(2)->activeSelf());

    m->selectVehicle(1);
    EXPECT_FALSE(car(1)->activeSelf());
    EXPECT_TRUE(car(2)->activeSelf());
    EXPECT_EQ(cam->target.get(), car(2));
    EXPECT_TRUE(controller(2)->isActiveAndEnabled());
    EXPECT_FALSE(car(2)->getComponent<Rigidbody>()->isKinematic) << "released";
    EXPECT_EQ(input(2)->target.get(), controller(2));

    m->selectVehicle(2);  // past the end: nothing changes
    EXPECT_EQ(m->currentVehicleIndex(), 1);
    EXPECT_TRUE(car(2)->activeSelf());

    m->selectVehicle(-1);  // none: the current one is switched off
    EXPECT_EQ(m->currentVehicle(), nullptr);
    EXPECT_FALSE(car(2)->activeSelf());
    EXPECT_EQ(cam->target.get(), nullptr);
}

TEST_F(KitTest, KeyboardDrivesAndOnScreenControlsTakeOverWhileKeysAreIdle) {
    loadFlat();
    VehicleStandardInput* in = input(1);
    Input::setKey("up", true);
    Input::setKey("left", true);
    Input::setKey("space", true);
    steps(1);
    EXPECT_FLOAT_EQ(in->lastReading().forward, 1.f);
    EXPECT_LT(in->lastReading().steer, 0.f) << "the keys steer, building up from the centre";
    EXPECT_GT(in->lastReading().steer, -0.1f);
    EXPECT_FLOAT_EQ(in->lastReading().handbrake, 1.f);
    Input::reset();
    steps(20);  // the keys recentre, then the on-screen controls take over
    in->SetRaceInput(0.4f);
    in->SetSteerInput(0.25f);
    steps(1);
    EXPECT_FLOAT_EQ(in->lastReading().forward, 0.4f);
    EXPECT_FLOAT_EQ(in->lastReading().steer, 0.25f);
    // On a touch device the keys are not read at all.
    Input::setMode("touch");
    Input::setKey("down", true);
    steps(1);
    EXPECT_FLOAT_EQ(in->lastReading().forward, 0.4f);
    EXPECT_FLOAT_EQ(in->lastReading().reverse, 0.f);
}

TEST_F(KitTest, ASteeringTapReachesTheCarEvenInAFrameWithoutAPhysicsStep) {
    loadFlat();
    VehicleStandardInput* in = input(1);
    // At 120 frames a second most frames have no 50 Hz step; each tap goes down and up between
    // two frames, at a different phase of the steps each time.
    for (int tap = 0; tap < 8; ++tap) {
        Input::setKey("right", true);
        Input::setKey("right", false);
        float most = 0.f;
        for (int i = 0; i < 31; ++i) {
            test::engine().frame(1.f / 120.f);
            most = std::max(most, in->lastReading().steer);
        }
        EXPECT_GT(most, 0.f) << "tap " << tap << " was lost";
    }
}

TEST_F(KitTest, WheelCollidersCanBeSwitchedOffAndOnAgain) {
    loadFlat();
    const float onWheels = car(1)->position().y;
    const auto wheels = car(1)->getComponentsInChildren<WheelCollider>();
    ASSERT_EQ(wheels.size(), 4u);
    EXPECT_TRUE(wheels[0]->isGrounded());
    for (WheelCollider* w : wheels) w->setEnabled(false);
    steps(100);
    EXPECT_LT(car(1)->position().y, onWheels - 0.3f) << "down on its body";
    EXPECT_FALSE(wheels[0]->isGrounded() && wheels[0]->enabled());
    for (WheelCollider* w : wheels) w->setEnabled(true);
    steps(100);
    EXPECT_NEAR(car(1)->position().y, onWheels, 0.05f) << "back on its springs";
    EXPECT_TRUE(wheels[0]->isGrounded());
}

TEST_F(KitTest, ChaseCameraFollowsBehindAndStopsWithoutATarget) {
    loadFlat();
    Object* camObj = World::get().find("Main Camera");
    auto* cam = camObj->getComponent<VehicleCameraController>();
    ASSERT_EQ(cam->target.get(), car(1));
    input(1)->SetRaceInput(1.f);
    for (int i = 0; i < 200; ++i) test::engine().frame(1.f / 60.f);
    // The camera follows the car where the frame showed it, between its last two step poses.
    PhysicsWorld::get().showInterpolated(World::get().stepFraction());
    const vec3 behind = car(1)->position() - camObj->position();
    EXPECT_NEAR(glm::length(vec3(behind.x, 0, behind.z)), cam->smoothFollow.distance, 0.05f);
    EXPECT_GT(glm::dot(glm::normalize(behind), car(1)->forward()), 0.9f) << "behind the car, looking at it";
    EXPECT_GT(glm::dot(camObj->forward(), car(1)->forward()), 0.9f);
    PhysicsWorld::get().restoreStepPoses();

    cam->target = ObjectRef();
    const vec3 at = camObj->position();
    for (int i = 0; i < 30; ++i) test::engine().frame(1.f / 60.f);
    EXPECT_EQ(camObj->position(), at);
}

TEST_F(KitTest, WaypointMoverWalksThePathWhenEnabledAndStopsAtTheEnd) {
    Object* path = world().createObject("Path");
    for (int i = 0; i < 3; ++i) world().createObject("P" + std::to_string(i), path)->setPosition({0, 0, 2.f * (i + 1)});
    Object* walker = world().createObject("Passenger");
    auto* mover = walker->addComponent<WaypointMover>();
    mover->path = path;
    mover->speed = 2.f;
    mover->setEnabled(false);
    frames(60);
    EXPECT_EQ(walker->position(), vec3(0.f)) << "waits until enabled";

    mover->setEnabled(true);
    frames(60);  // one second: 2 m, at the first waypoint
    EXPECT_NEAR(walker->position().z, 2.f, 0.05f);
    EXPECT_FALSE(mover->reachedEnd());
    frames(150);
    EXPECT_TRUE(mover->reachedEnd());
    EXPECT_EQ(walker->position(), vec3(0, 0, 6));
    EXPECT_NEAR(walker->eulerAngles().y, 0.f, 1e-3f) << "faces the way it walked";

    mover->loop = true;
    mover->restart();
    frames(400);
    EXPECT_FALSE(mover->reachedEnd()) << "a loop never ends";
}

}  // namespace
}  // namespace kerb::test
