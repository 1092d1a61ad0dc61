// The default car on flat ground, against what a player expects of a car: with the pedal and
// wheel fields, and with the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "VehicleFixture.h"
#include "TestEngine.h"

namespace kerb::test {
namespace {

// Drives the default car through manoeuvres and checks times, distances, angles and grip against
// limits. Each table case is a lambda that receives a Drive, which steps the engine in 0.02 s
// frames, keeps a clock and applies pedals or keys before a frame. The first table mostly sets the
// input fields directly, while the second holds keys, which must be set again or released as the
// clock passes. A final test repeats one drive from a reset engine and expects the identical pose.
class HandlingTest : public VehicleTest {};

// Multiplying km/h by this gives m/s, so 100 becomes about 27.8; dividing a speed in m/s by it
// gives km/h.
constexpr float kKmh = 1.f / 3.6f;

// Borrows the car's parts from the loaded scene and owns none of them, so it must not outlive that
// scene.
struct Drive {
    VehicleController* v;
    VehicleStandardInput* in;
    Object* o;
    float t = 0.f;
    // Steps until done() or the time runs out; false on time-out.
    bool until(const std::function<bool()>& done, float maxSeconds, const std::function<void()>& each = {}) {
        // The limit counts from the clock's value at the call, not from zero. The condition and
        // the callback both run before the frame, so they see the state the previous frame left.
        for (float end = t + maxSeconds; t < end; t += 0.02f) {
            if (done()) return true;
            if (each) each();
            test::engine().frame(0.02f);
        }
        // Looks once more, since the last frame may have met the condition.
        return done();
    }
    void holdSpeed(float target, float steer) {
        in->SetSteerInput(steer);
        // Full gas or none: above the target the car only coasts down, it is not braked.
        in->SetRaceInput(v->speed() < target ? 1.f : 0.f);
    }
    void step() {
        test::engine().frame(0.02f);
        t += 0.02f;
    }
    // Up until the speed is reached; the clock starts again from there.
    void speedUp(float kmh) {
        Input::setKey("up", true);
        // Gives up after 1000 frames, 20 s, without reporting a failure.
        for (int i = 0; i < 1000 && v->speed() < kmh * kKmh; ++i) step();
        Input::setKey("up", false);
        // Cases compare t with key times such as 0.2 s, so it must count from the end of the
        // run-up.
        t = 0.f;
    }
    // Keeps about that speed on the pedal field while the keys steer.
    void cruise(float kmh) { in->SetRaceInput(v->speed() < kmh * kKmh ? 0.6f : 0.f); }
    // Signed, in degrees per second; a right turn is positive, as it is for the euler yaw.
    float yawRate() const { return glm::degrees(o->getComponent<Rigidbody>()->angularVelocity().y); }
    // Degrees between where the car points and where it goes (0 below walking pace).
    float slipAngle() const {
        const vec3 vel = o->getComponent<Rigidbody>()->velocity();
        // Normalising a velocity near zero would give a meaningless direction or NaN.
        if (glm::length(vel) < 1.f) return 0.f;
        // Rounding can push the dot product just past 1, where acos gives NaN, hence the clamp.
        // The angle has no sign, so a slide to either side reads the same.
        return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(vel), o->forward()), -1.f, 1.f)));
    }
};

// The name becomes part of the gtest name, so it must be unique within its table and hold only
// letters, digits and underscores.
struct Case {
    const char* name;
    std::function<void(Drive&)> run;
};

class HandlingCase : public HandlingTest, public ::testing::WithParamInterface<Case> {};

TEST_P(HandlingCase, DefaultCarOnFlatGround) {
    loadFlat();
    Drive d{controller(1), input(1), car(1)};
    // A switched-off car would ignore the inputs and fail its case for a misleading reason.
    ASSERT_TRUE(d.v->isActiveAndEnabled());
    GetParam().run(d);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HandlingCase,
    ::testing::Values(
        Case{"ReachesHundredInFiveToTenSeconds",
             [](Drive& d) {
                 d.in->SetRaceInput(1.f);
                 // The clock started at zero with the car at rest, so t is the whole sprint time
                 // when this returns.
                 ASSERT_TRUE(d.until([&] { return d.v->speed() >= 100.f * kKmh; }, 15.f));
                 std::printf("0-100 km/h: %.2f s\n", d.t);
                 EXPECT_GE(d.t, 5.f);
                 EXPECT_LE(d.t, 10.f);
             }},
        Case{"StopsFromHundredWithinFortyMetres",
             [](Drive& d) {
                 d.in->SetRaceInput(1.f);
                 ASSERT_TRUE(d.until([&] { return d.v->speed() >= 100.f * kKmh; }, 15.f));
                 const vec3 from = d.o->position();
                 d.in->SetRaceInput(-1.f);
                 // Speed is signed, so a car that passes through zero within one frame still
                 // counts as stopped.
                 ASSERT_TRUE(d.until([&] { return d.v->speed() <= 0.05f; }, 10.f));
                 const float dist = glm::length(d.o->position() - from);
                 std::printf("100-0 km/h: %.1f m\n", dist);
                 EXPECT_LE(dist, 40.f);
             }},
        Case{"TurnsAFullCircleWithinTwelveMetres",
             [](Drive& d) {
                 // Up to walking pace, then full lock.
                 ASSERT_TRUE(d.until([&] { return d.v->speed() >= 4.f; }, 10.f, [&] { d.holdSpeed(4.f, 0.f); }));
                 // The corners start inverted, so the first position sets both.
                 vec3 lo(1e9f), hi(-1e9f);
                 float turned = 0.f, last = d.o->eulerAngles().y;
                 ASSERT_TRUE(d.until([&] { return std::fabs(turned) >= 360.f; }, 30.f, [&] {
                     d.holdSpeed(4.f, 1.f);
                     const float yaw = d.o->eulerAngles().y;
                     // Summing the change per frame lets the total pass 360, while the yaw itself
                     // wraps: from 359 to 1 adds 2, not -358.
                     turned += deltaAngle(last, yaw);
                     last = yaw;
                     lo = glm::min(lo, d.o->position());
                     hi = glm::max(hi, d.o->position());
                 }));
                 // Half the wider side of the box around the path: a circle 20 m across gives 10.
                 const float radius = std::max(hi.x - lo.x, hi.z - lo.z) * 0.5f;
                 std::printf("turning radius at 4 m/s: %.1f m\n", radius);
                 EXPECT_LE(radius, 12.f);
                 // The loop accepts a full turn either way, so the direction is checked
                 // separately.
                 EXPECT_GT(turned, 0.f) << "steer +1 turns right";
             }},
        Case{"StaysUprightInAFullLockTurnAtSixty",
             [](Drive& d) {
                 ASSERT_TRUE(d.until([&] { return d.v->speed() >= 60.f * kKmh; }, 15.f, [&] { d.holdSpeed(60.f * kKmh, 0.f); }));
                 float minUp = 1.f, turned = 0.f, last = d.o->eulerAngles().y;
                 // The condition is never true, so this simply runs for 5 s and its false result
                 // is ignored.
                 d.until([] { return false; }, 5.f, [&] {
                     d.holdSpeed(60.f * kKmh, -1.f);
                     // The dot product is the cosine of the tilt, so the 0.8 limit below allows
                     // about 37 degrees.
                     minUp = std::min(minUp, glm::dot(d.o->up(), kUp));
                     turned += deltaAngle(last, d.o->eulerAngles().y);
                     last = d.o->eulerAngles().y;
                 });
                 std::printf("lowest up at 60 km/h full lock: %.3f, turned %.0f degrees, %.1f m/s\n", minUp, turned,
                             d.v->speed());
                 EXPECT_GT(minUp, 0.8f);
                 EXPECT_LT(turned, -180.f) << "it really turned (left)";
             }},
        Case{"DoesNotTunnelThroughAThinWallAtFiftyMetresPerSecond",
             [](Drive& d) {
                 // The wall is 0.5 m thick around z = 40, so its near face is at 39.75.
                 auto* wall = PhysicsTest::staticBox("Wall", {0, 1.5f, 40}, {12, 3, 0.5f});
                 (void)wall;
                 // At 50 m/s the car covers 1 m in a 0.02 s frame, twice the wall's thickness, so
                 // checking only its position after each frame could miss the wall.
                 d.o->getComponent<Rigidbody>()->setVelocity(d.o->forward() * 50.f);
                 float maxZ = -1e9f;
                 d.until([] { return false; }, 2.f, [&] { maxZ = std::max(maxZ, d.o->position().z); });
                 std::printf("furthest at the wall: %.2f (wall face at 39.75)\n", maxZ);
                 // The nose is taken as 2.1 m ahead of the car's position, so that position must
                 // stay below 37.7.
                 EXPECT_LT(maxZ + 2.1f, 39.8f) << "the nose stays in front of the wall";
                 EXPECT_LT(d.o->position().z, 39.75f);
             }}),
    [](const auto& info) { return std::string(info.param.name); });

// The same car with the keys, as a first-time player drives it.
INSTANTIATE_TEST_SUITE_P(
    Keys, HandlingCase,
    ::testing::Values(
        Case{"DownAtSixtyStopsAndWaitsBeforeReversing",
             [](Drive& d) {
                 d.speedUp(60.f);
                 Input::setKey("down", true);
                 // -1 marks a moment that has not come yet.
                 float stoppedAt = -1.f, backAt = -1.f, crept = 0.f;
                 for (int i = 0; i < 300 && backAt < 0.f; ++i) {
                     d.step();
                     if (stoppedAt < 0.f && std::fabs(d.v->speed()) < 0.1f) stoppedAt = d.t;
                     // Keeps the lowest speed in the first 0.2 s after the stop, a window shorter
                     // than the pedal rule's default wait of 0.25 s.
                     if (stoppedAt >= 0.f && d.t <= stoppedAt + 0.2f) crept = std::min(crept, d.v->speed());
                     if (d.v->speed() < -0.5f) backAt = d.t;
                 }
                 std::printf("Down at 60 km/h: stopped after %.2f s, backing at 0.5 m/s %.2f s after that\n", stoppedAt,
                             backAt - stoppedAt);
                 // Asserted first, since the time difference below means nothing while stoppedAt
                 // is still -1.
                 ASSERT_GE(stoppedAt, 0.f) << "it stops";
                 EXPECT_GT(crept, -0.1f) << "no reversing in the first 0.2 s at rest";
                 ASSERT_GE(backAt, 0.f) << "Down still held: it reverses";
                 EXPECT_LT(backAt - stoppedAt, 0.8f) << "and not long after";
             }},
        Case{"TapAtFiftyChangesLaneWithoutSwerving",
             [](Drive& d) {
                 d.speedUp(50.f);
                 const vec3 from = d.o->position(), ahead = d.o->forward();
                 const float heading = d.o->eulerAngles().y;
                 float fastestYaw = 0.f;
                 d.until([] { return false; }, 2.f, [&] {
                     // speedUp has just zeroed the clock, so the key is down for the first 0.2 s
                     // and released by the same line afterwards.
                     Input::setKey("right", d.t < 0.2f);
                     d.cruise(50.f);
                     fastestYaw = std::max(fastestYaw, std::fabs(d.yawRate()));
                 });
                 const vec3 moved = d.o->position() - from;
                 // Taking away the part along the starting heading leaves the sideways part: 28 m
                 // ahead and 1.5 m aside gives 1.5.
                 const float drift = glm::length(moved - ahead * glm::dot(moved, ahead));
                 const float turned = deltaAngle(heading, d.o->eulerAngles().y);
                 std::printf("0.2 s tap of Right at 50 km/h: %.1f degrees, %.2f m aside after 2 s, yaw at most %.0f deg/s\n",
                             turned, drift, fastestYaw);
                 EXPECT_GT(turned, 1.f) << "the tap steers";
                 EXPECT_LT(turned, 6.f);
                 EXPECT_GT(drift, 0.5f);
                 EXPECT_LT(drift, 3.f) << "about a lane";
                 EXPECT_LT(fastestYaw, 32.f);
             }},
        Case{"RightHeldAtFiftyTurnsWithinTheTyresGrip",
             [](Drive& d) {
                 d.speedUp(50.f);
                 float most = 0.f, slip = 0.f, lowest = 1.f;
                 d.until([] { return false; }, 1.5f, [&] {
                     Input::setKey("right", true);
                     d.cruise(50.f);
                     // Yaw rate in radians times speed is the sideways acceleration in a turn: 40
                     // degrees per second at 13.9 m/s is about 9.7 m/s².
                     most = std::max(most, glm::radians(std::fabs(d.yawRate())) * std::fabs(d.v->speed()));
                     slip = std::max(slip, d.slipAngle());
                     lowest = std::min(lowest, d.o->up().y);
                 });
                 std::printf("Right held at 50 km/h: %.1f m/s² sideways at most, slip %.1f degrees\n", most, slip);
                 EXPECT_GT(most, 7.f) << "it turns briskly";
                 EXPECT_LT(most, 12.5f) << "within the grip: no spin";
                 EXPECT_LT(slip, 5.f);
                 EXPECT_GT(lowest, 0.95f);
             }},
        Case{"FullLockAtTenStillTurnsATightCircle",
             [](Drive& d) {
                 d.speedUp(10.f);
                 vec3 lo(1e9f), hi(-1e9f);
                 float turned = 0.f, last = d.o->eulerAngles().y;
                 // No absolute value here: only a turn to the right can end the loop.
                 ASSERT_TRUE(d.until([&] { return turned >= 360.f; }, 30.f, [&] {
                     Input::setKey("right", true);
                     d.cruise(10.f);
                     turned += deltaAngle(last, d.o->eulerAngles().y);
                     last = d.o->eulerAngles().y;
                     lo = glm::min(lo, d.o->position());
                     hi = glm::max(hi, d.o->position());
                 }));
                 const float radius = std::max(hi.x - lo.x, hi.z - lo.z) * 0.5f;
                 std::printf("Right held at 10 km/h: a circle of %.1f m radius\n", radius);
                 EXPECT_LE(radius, 6.f);
             }},
        Case{"HandbrakeWithRightAtSixtySlidesThenGripsAgain",
             [](Drive& d) {
                 // Right for 0.8 s at 60 km/h, then again with Space: the tail steps out, the car
                 // turns much further, lines up with its course once let go and drives on upright.
                 struct Turn {
                     // Fields that keep a maximum start at 0 and those that keep a minimum start
                     // at 1, so the first sample can replace them.
                     float turned = 0.f, yaw = 0.f, slip = 0.f, slipLate = 0.f, lowest = 1.f, gripHeld = 1.f, gripAfter = 0.f, speed = 0.f;
                 };
                 auto turn = [&](bool handbrake) {
                     Turn r;
                     d.speedUp(60.f);
                     float last = d.o->eulerAngles().y;
                     // The keys are held for 0.8 s, the car then has a second to settle, and
                     // slipLate covers the rest from 1.8 s to 2.5 s.
                     d.until([] { return false; }, 2.5f, [&] {
                         Input::setKey("right", d.t < 0.8f);
                         Input::setKey("space", handbrake && d.t < 0.8f);
                         r.turned += deltaAngle(last, d.o->eulerAngles().y);
                         last = d.o->eulerAngles().y;
                         r.yaw = std::max(r.yaw, d.yawRate());
                         // This is the controller's own slip angle, not the one Drive works out.
                         r.slip = std::max(r.slip, d.v->slipAngle());
                         if (d.t > 1.8f) r.slipLate = std::max(r.slipLate, d.v->slipAngle());
                         r.lowest = std::min(r.lowest, d.o->up().y);
                         if (d.t < 0.8f) r.gripHeld = std::min(r.gripHeld, d.v->rearGrip());
                     });
                     r.speed = d.v->speed() / kKmh;
                     r.gripAfter = d.v->rearGrip();
                     return r;
                 };
                 const Turn plain = turn(false);
                 // Both runs share one car, so its pose and both velocities are put back; leftover
                 // spin or speed would spoil the comparison.
                 d.o->setPosition({0.f, 0.6f, 0.f});
                 d.o->setEulerAngles(vec3(0.f));
                 d.o->getComponent<Rigidbody>()->setVelocity(vec3(0.f));
                 d.o->getComponent<Rigidbody>()->setAngularVelocity(vec3(0.f));
                 // A second without keys lets the car settle on its wheels before the next run-up.
                 d.until([] { return false; }, 1.f);
                 const Turn slide = turn(true);
                 std::printf("Right 0.8 s at 60 km/h: turned %.0f degrees, yaw %.0f deg/s; with Space %.0f degrees, yaw %.0f "
                             "deg/s, slip %.0f degrees, %.0f km/h after\n",
                             plain.turned, plain.yaw, slide.turned, slide.yaw, slide.slip, slide.speed);
                 // Measured against the plain turn, so the check follows changes in steering: 30
                 // degrees per second without the handbrake demands more than 48 with it.
                 EXPECT_GT(slide.yaw, 1.6f * plain.yaw) << "the handbrake swings the car round";
                 EXPECT_GT(slide.turned, plain.turned + 25.f);
                 EXPECT_GT(slide.slip, 8.f) << "the tail steps out";
                 EXPECT_LT(slide.slip, 45.f) << "a slide, not a spin";
                 EXPECT_LT(slide.slipLate, 3.f) << "let go, it lines up with its course";
                 EXPECT_LT(slide.gripHeld, 0.6f) << "rear grip reduced while held";
                 EXPECT_FLOAT_EQ(slide.gripAfter, 1.f) << "and restored";
                 EXPECT_GT(slide.speed, 10.f) << "and drives on forward";
                 EXPECT_GT(slide.lowest, 0.95f) << "upright";
             }},
        Case{"HandbrakeHeldLongWithRightNeverSpinsRound",
             [](Drive& d) {
                 d.speedUp(60.f);
                 float slip = 0.f, lowest = 1.f, turned = 0.f, last = d.o->eulerAngles().y;
                 d.until([] { return false; }, 3.f, [&] {
                     Input::setKey("right", true);
                     Input::setKey("space", true);
                     // The gas stays on as well, so the slide is tested under power.
                     Input::setKey("up", true);
                     turned += deltaAngle(last, d.o->eulerAngles().y);
                     last = d.o->eulerAngles().y;
                     slip = std::max(slip, d.v->slipAngle());
                     lowest = std::min(lowest, d.o->up().y);
                 });
                 std::printf("Right, Space and Up held 3 s from 60 km/h: turned %.0f degrees, slip at most %.0f\n", turned, slip);
                 EXPECT_LT(slip, 50.f);
                 EXPECT_GT(lowest, 0.95f);
             }},
        Case{"DownLetGoAtRestThenPressedReversesAtOnce",
             [](Drive& d) {
                 d.speedUp(40.f);
                 Input::setKey("down", true);
                 for (int i = 0; i < 300 && std::fabs(d.v->speed()) > 0.1f; ++i) d.step();
                 Input::setKey("down", false);
                 // One frame must run with the key up. Without it the press would still count as
                 // the one that braked the car, and the wait before reversing would apply.
                 d.step();
                 Input::setKey("down", true);
                 const float from = d.t;
                 for (int i = 0; i < 100 && d.v->speed() > -0.5f; ++i) d.step();
                 // Covers both the reaction and the time to reach 0.5 m/s backwards.
                 EXPECT_LT(d.t - from, 0.4f) << "a fresh press at rest reverses as from rest";
             }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kerb::test

namespace kerb::test {
namespace {

TEST_F(HandlingTest, ADriveRepeatsExactly) {
    auto drive = [&] {
        // Reset and load come first in each run, and the input is fetched after them because the
        // scene's objects are new.
        test::engine().reset();
        loadFlat();
        VehicleStandardInput* in = input(1);
        in->SetRaceInput(1.f);
        steps(150);
        in->SetSteerInput(-0.7f);
        in->myhandbrakeinput = 1.f;
        steps(100);
        // Steering and handbrake stay as set above, so this stretch brakes in the middle of a
        // slide.
        in->SetRaceInput(-1.f);
        steps(100);
        return std::make_pair(car(1)->position(), car(1)->rotation());
    };
    const auto first = drive();
    const auto second = drive();
    // Compared exactly, without a tolerance, so that even a tiny difference left over from the
    // first run fails.
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
}

}  // namespace
}  // namespace kerb::test
