// Free roam driven with the keys on the shipped scene and real physics, steering only by the
// arrow as a player does: from beside the finish deck on either side, and from inside the town,
// the arrow's way leads up onto the deck and through the gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "FreeRoamKeys.h"
#include "freemode/FollowTarget.h"
#include "freemode/FreeModeFinish.h"
#include "freemode/FreeModeGameManager.h"
#include "freemode/GateRoute.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicles/VehicleController.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

struct Start {
    const char* name;
    vec3 at;        // flat position; the car stands on whatever is there
    float heading;  // degrees, 0 facing north (+z)
    float limit;    // seconds of driving allowed
    const char* first;          // what the arrow points at from there
    const char* via = nullptr;  // an object the way passes within 8 m of, when it matters
    bool toTheGate = true;      // false: the drive ends at `via`
};

class GateRouteDriveTest : public ShippedScenesTest, public ::testing::WithParamInterface<Start> {
protected:
    void SetUp() override {
        ShippedScenesTest::SetUp();
        car = loadFreeRoamForKeys();
        finish = world().findComponent<FreeModeFinish>();
        arrow = world().findByPath("Main Camera/EndPointArrow");
        ASSERT_TRUE(car && finish && arrow);
    }
    void TearDown() override {
        Input::reset();
        ShippedScenesTest::TearDown();
    }
    // Up held, Left or Right while the arrow points off to that side, off the throttle in a tight
    // turn at speed, and backing off with the wheels the other way when the car has stuck against
    // something: the way a player follows the arrow.
    void steer(float dt) {
        const Object* t = arrow->getComponent<FollowTarget>()->target.get();
        if (!t) return;
        const vec3 flat(1.f, 0.f, 1.f);
        const vec3 to = (t->position() - car->position()) * flat;
        const float off =
            glm::degrees(std::atan2(glm::dot(to, car->right() * flat), glm::dot(to, car->forward() * flat)));
        const float speed = std::abs(car->getComponent<VehicleController>()->currentSpeed);
        if (backing > 0.f) {  // back off, then round it to one side, the other side next time
            backing -= dt;
            const bool back = backing > 1.2f;
            Input::setKey("up", !back);
            Input::setKey("down", back);
            Input::setKey("right", back == (dodges % 2 == 0));
            Input::setKey("left", back != (dodges % 2 == 0));
            return;
        }
        stuck = speed < 1.f ? stuck + dt : 0.f;
        if (stuck > 1.5f) {
            stuck = 0.f;
            backing = 2.7f;
            ++dodges;
        }
        // On its side, or carried along on a knocked-over prop: the reset key, as a player does.
        tipped = car->up().y < 0.5f || car->position().y - ground() > 0.3f ? tipped + dt : 0.f;
        Input::setKey("r", tipped > 1.f);
        if (tipped > 1.f) tipped = 0.f;
        const float cap = std::abs(off) < 10.f ? 22.f : std::abs(off) < 35.f ? 14.f : 8.f;  // metres a second
        Input::setKey("down", speed > cap + 4.f);
        Input::setKey("right", off > 4.f);
        Input::setKey("left", off < -4.f);
        Input::setKey("up", speed < cap);
    }
    /// At rest at `at` facing `heading` degrees (0 north), then let settle.
    void standAt(vec3 at, float heading) {
        car->setPosition(at);
        car->setEulerAngles({0.f, heading, 0.f});
        auto* rb = car->getComponent<Rigidbody>();
        rb->setVelocity(vec3(0.f));
        rb->setAngularVelocity(vec3(0.f));
        frames(20);
    }
    float ground() const {
        RaycastHit hit;
        const vec3 p = car->position();
        const bool found =
            Physics::raycast({p.x, p.y + 0.5f, p.z}, vec3(0.f, -1.f, 0.f), 5.f, hit, layers::Kinematic | layers::Static);
        return found ? hit.point.y : p.y - 0.2f;
    }
    float stuck = 0.f, backing = 0.f, tipped = 0.f;
    int dodges = 0;
    Object* car = nullptr;
    Object* arrow = nullptr;
    FreeModeFinish* finish = nullptr;
};

// Up onto the deck, through the gate and on to the result screen; or, from the town's main road,
// out of the town by the link road.
TEST_P(GateRouteDriveTest, FollowingTheArrowGetsThere) {
    const Start& s = GetParam();
    RaycastHit hit;
    vec3 at = s.at;
    ASSERT_TRUE(
        Physics::raycast({at.x, 60.f, at.z}, vec3(0.f, -1.f, 0.f), 80.f, hit, layers::Kinematic | layers::Static));
    at.y = hit.point.y + 0.6f;
    standAt(at, s.heading);
    EXPECT_EQ(arrow->getComponent<FollowTarget>()->target.get(), world().findByPath(s.first)) << "from the start";
    const Object* via = s.via ? world().findByPath(s.via) : nullptr;
    ASSERT_TRUE(via || !s.via) << s.via;
    float t = 0.f, closest = 1e9f;
    for (; t < s.limit && !finish->passed && (s.toTheGate || closest >= 8.f); t += 1.f / 60.f) {
        steer(1.f / 60.f);
        frames(1);
        if (via) closest = std::min(closest, glm::length((car->position() - via->position()) * vec3(1.f, 0.f, 1.f)));
    }
    if (!s.toTheGate) {
        EXPECT_LT(closest, 8.f) << s.name << ": out of the town by " << s.via << ", still at x " << car->position().x
                                << " z " << car->position().z;
        return;
    }
    ASSERT_TRUE(finish->passed) << s.name << ": still at x " << car->position().x << " z " << car->position().z
                                << " after " << t << " s";
    EXPECT_GT(car->position().y, 3.5f) << "at the top";
    if (via) {
        EXPECT_LT(closest, 8.f) << "by " << s.via;
    }
    Input::reset();
    frames(150);
    EXPECT_EQ(keys::GameOver.read(), "LevelComplete");
}

INSTANTIATE_TEST_SUITE_P(
    FreeRoam, GateRouteDriveTest,
    ::testing::Values(
        Start{"EastOfTheDeckFacingNorth", {182.f, 0.f, 400.f}, 0.f, 25.f, "GateRoute/EastTop"},
        Start{"WestOfTheDeckFacingNorth", {98.f, 0.f, 400.f}, 0.f, 25.f, "GateRoute/WestTop"},
        Start{"OnTheEastRampFacingSouth", {166.f, 0.f, 432.f}, 180.f, 25.f, "GateRoute/EastTop"},
        Start{"NorthWestCornerFacingWest", {114.f, 0.f, 452.f}, -90.f, 25.f, "FinishPoint"},
        Start{"TownMainRoadFacingSouth", {3.f, 0.f, 250.f}, 180.f, 30.f, "GateRoute/TownSouth", "GateRoute/LinkWest", false},
        Start{"TownSquareFacingWest", {-100.f, 0.f, 120.f}, -90.f, 90.f, "GateRoute/TownSouth", "GateRoute/LinkWest"}),
    [](const auto& info) { return std::string(info.param.name); });

// A car driven at the stunt lane's kickers, tables and landings square from the grass beside them,
// at town speed, goes up their sloped sides and over: none stops it dead.
TEST_F(GateRouteDriveTest, ACarMeetingAKickerFromTheSideDrivesOverIt) {
    const Object* lane = world().findByPath("Park/Road/StuntLane");
    ASSERT_TRUE(lane);
    // The tallest set's three parts and the lowest table, east and west sides in turn (they are
    // mirror images, and every side slopes 1:3).
    int n = 0;
    for (const char* name : {"Kicker3", "Table3", "Landing3", "Table1"}) {
        const float side = n++ % 2 ? 1.f : -1.f;
        const char* from = side < 0.f ? " from the west" : " from the east";
        const Object* o = world().findByPath(std::string("Park/Stunts/") + name);
        ASSERT_TRUE(o) << name;
        // Below 0 once past the lane's middle.
        const auto across = [&] { return side * (car->position().x - lane->position().x); };
        standAt({lane->position().x + side * 16.f, 0.6f, o->position().z}, side < 0.f ? 90.f : -90.f);
        float slowest = 1e9f;
        for (int f = 0; f < 6 * 60 && across() > -10.5f; ++f) {
            const float speed = car->getComponent<VehicleController>()->currentSpeed;
            Input::setKey("up", speed < 8.f);
            frames(1);
            if (f > 90 && across() > 0.f) slowest = std::min(slowest, speed);
        }
        Input::reset();
        EXPECT_LT(across(), -10.f) << name << from << ": got across";
        EXPECT_GT(slowest, 2.f) << name << from << ": never stopped dead";
    }
}

// The half-pipe's walls and the wall ride slope down at their ends and backs too: a car driven at
// one from the field at town speed goes up the slope, slowing as it climbs, and is never stopped
// short.
TEST_F(GateRouteDriveTest, ACarMeetingTheHalfPipeOrTheWallRideFromOutsideIsNeverStoppedShort) {
    struct Approach {
        const char* name;
        vec3 from;
        float heading;
    } approaches[] = {
        // One of each kind of face (the others are mirror images of these).
        {"the west wall's back", {150.f, 0.6f, 70.f}, 90.f},
        {"the east wall's north end", {220.f, 0.6f, 122.f}, 180.f},
        {"the west wall's back corner", {150.f, 0.6f, 24.f}, 45.f},
        {"the wall ride's back", {58.f, 0.6f, 300.f}, 90.f},
        {"the wall ride's south end", {81.f, 0.6f, 255.f}, 0.f},
    };
    for (const Approach& a : approaches) {
        standAt(a.from, a.heading);
        float last = 0.f, worst = 0.f, highest = 0.f;
        // Up to the top (the way down inside is the half-pipe's own business).
        for (int f = 0; f < 5 * 60 && car->position().y > highest - 0.5f; ++f) {
            const float speed = car->getComponent<VehicleController>()->currentSpeed;
            Input::setKey("up", speed < 8.f);
            frames(1);
            const float now = car->getComponent<VehicleController>()->currentSpeed;
            if (f > 60) worst = std::max(worst, (last - now) * 60.f);  // m/s lost per second
            last = now;
            highest = std::max(highest, car->position().y);
        }
        Input::reset();
        EXPECT_GT(highest, 3.f) << a.name << ": went up it";
        // A wall stops a car at 30 km/h within a frame or two: hundreds of m/s lost per second; the
        // foot of a 1:2 slope takes some 45.
        EXPECT_LT(worst, 80.f) << a.name << ": stopped short";
    }
}

}  // namespace
}  // namespace kerb::test
