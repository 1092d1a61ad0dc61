/*
 * Drives a kinematic car with WayPointsLumo in a small physics world and checks its speed, braking
 * and route following frame by frame. On a frame the driver scans ahead with rays, then speeds up
 * or brakes and moves the car. Trigger zones tagged "signal" advance the waypoint index, and the
 * car turns towards the current waypoint when smoothRotation is on. Expected values are worked out
 * per 1/60 s frame, so the tests depend on that fixed step and on exact frame counts.
 */
#include "world/WayPointsLumo.h"

#include <gtest/gtest.h>

#include "../platform/physics/PhysicsFixture.h"

namespace kerb::test {
namespace {

constexpr float kFrame = 1.f / 60.f;

class WayPointsLumoTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Physics::setGravity(vec3(0.f));
        car = world().createObject("TrafficCar");
        car->setPosition(vec3(0, 0, 0));
        auto* rb = car->addComponent<Rigidbody>();
        // Kinematic, so forces and contacts do not push the car and its measured movement comes
        // from the driver.
        rb->isKinematic = true;
        car->addComponent<BoxCollider>()->size = vec3(1.8f, 1.4f, 4.f);
        driver = car->addComponent<WayPointsLumo>();
    }
    // A solid obstacle in front of the car (which faces +z).
    Object* obstacle(const char* tag, vec3 pos, vec3 size) {
        Object* o = staticBox(std::string(tag) + "Block", pos, size);
        o->setTag(tag);
        return o;
    }
    static void run(int n) { frames(n, kFrame); }
    Object* car = nullptr;
    WayPointsLumo* driver = nullptr;
};

// A frame adds 0.64 to the speed, moves the car at that raised speed, and then cuts the speed back
// to the limit of 10. Frame 16 goes from 9.6 to 10.24, moves at 10.24 and ends at 10; later frames
// move at 10.64 and end at 10 again.
TEST_F(WayPointsLumoTest, ReachesTheLimitInSixteenFramesAndMovesFasterThanItWhileAccelerating) {
    struct Case {
        int frame;
        float speedAfter, movedThisFrame;
    };
    const Case cases[] = {
        {1, 0.64f, 0.64f * kFrame},   {2, 1.28f, 1.28f * kFrame},     {15, 9.6f, 9.6f * kFrame},
        {16, 10.f, 10.24f * kFrame},  {17, 10.f, 10.64f * kFrame},    {40, 10.f, 10.64f * kFrame},
    };
    int done = 0;
    for (const auto& c : cases) {
        // Stops one frame short of the case, so that the single run below measures that frame's
        // movement alone.
        run(c.frame - 1 - done);
        const float z0 = car->position().z;
        run(1);
        done = c.frame;
        EXPECT_NEAR(driver->currentSpeed, c.speedAfter, 1e-4f) << "frame " << c.frame;
        EXPECT_NEAR(car->position().z - z0, c.movedThisFrame, 1e-4f) << "frame " << c.frame;
    }
    EXPECT_NEAR(car->position().x, 0.f, 1e-5f);  // no waypoints: straight on, no turning
}

TEST_F(WayPointsLumoTest, OnlyTheThirdRayCanKeepABrakeOrder) {
    // Reached by the first ray only (x = +0.6): ordered and withdrawn in the same scan.
    obstacle("Truck", vec3(0.7f, 0.5f, 5.f), vec3(0.4f, 1.f, 1.f));
    run(10);
    EXPECT_EQ(driver->functionState, WayPointsLumo::kAccelerate);
    EXPECT_NEAR(driver->currentSpeed, 6.4f, 1e-4f);
    EXPECT_TRUE(driver->hit.object() && driver->hit.object()->compareTag("Truck"));

    // A "signal" zone orders a brake that the next scan cancels, with nothing ahead.
    Object* signal = staticBox("Signal", car->position(), vec3(1.f), true);
    signal->setTag("signal");
    // Two waypoints are needed to see the step: with one, the index would wrap straight back to 0.
    driver->waypoints = {world().createObject("A"), world().createObject("B")};
    run(1);
    EXPECT_EQ(driver->WPindexPointer, 1);
    run(1);
    EXPECT_EQ(driver->functionState, WayPointsLumo::kAccelerate);
}

TEST_F(WayPointsLumoTest, BrakesByTheInertiaFactorToAStopBehindAnObstacleAndGoesOnWhenItIsGone) {
    // The box is 1 m deep, so its near face is at z = 13.5. The 0.5 in the loop below accounts for
    // that half depth and ends the approach once the face is within 8 m.
    Object* block = obstacle("Hardle", vec3(-0.6f, 0.5f, 14.f), vec3(0.4f, 1.f, 1.f));  // third ray only
    driver->currentSpeed = 10.f;
    driver->speedLimit = 10.f;
    run(1);  // 14 m away: beyond the 8 m rays
    ASSERT_EQ(driver->functionState, WayPointsLumo::kAccelerate);
    while (block->position().z - car->position().z > 8.f + 0.5f) run(1);
    run(1);
    ASSERT_EQ(driver->functionState, WayPointsLumo::kBrake);
    float expect = driver->currentSpeed;
    // Starts at 1 because the frame that first saw the block has already braked, from 10 to 9. The
    // loop then adds 21 frames.
    int braking = 1;
    while (driver->currentSpeed > 0.f) {
        run(1);
        expect *= 0.9f;
        // At 1 or below the driver drops the speed to zero; multiplying by 0.9 alone would never
        // reach it.
        if (expect <= 1.f) expect = 0.f;
        ASSERT_NEAR(driver->currentSpeed, expect, 1e-3f) << "braking frame " << braking;
        ++braking;
    }
    EXPECT_EQ(braking, 22);  // 10 x 0.9^21 = 1.09, 0.9^22 = 0.98: stopped
    const float stoppedAt = car->position().z;
    // 2.5 m is half the car's 4 m length plus half the block's 1 m depth, so the two boxes do not
    // touch.
    EXPECT_LT(stoppedAt, block->position().z - 2.5f);
    run(30);
    EXPECT_FLOAT_EQ(car->position().z, stoppedAt);
    EXPECT_EQ(driver->currentSpeed, 0.f);

    block->setActive(false);
    run(1);
    // Pulls away from rest with the same first step of 0.64 as a fresh start.
    EXPECT_NEAR(driver->currentSpeed, 0.64f, 1e-4f);
}

TEST_F(WayPointsLumoTest, DrivesItsLoopAndWrapsTheRoute) {
    // A square of four waypoints, 40 m a side, each with a "signal" zone; the car starts at the
    // last corner looking at the first.
    Object* route = world().createObject("Route");
    const vec3 corners[4] = {{0, 0, 40}, {40, 0, 40}, {40, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        Object* wp = world().createObject("WP" + std::to_string(i), route);
        wp->setPosition(corners[i]);
        auto* zone = wp->addComponent<BoxCollider>();
        zone->size = vec3(6.f, 4.f, 6.f);
        zone->isTrigger = true;
        wp->setTag("signal");
    }
    car->setPosition(vec3(0, 0, 4));
    driver->targetPoints = route;
    // The slots are made before loadTargets runs; the check after it shows the last one holding
    // the route's last child.
    driver->waypoints.resize(4);
    driver->loadTargets();
    ASSERT_EQ(driver->waypoints[3].get(), route->child(3));

    std::vector<int> order;
    float farthest = 0.f;
    // 40 seconds at about 10 m/s is enough for more than two laps of the 160 m square.
    for (int i = 0; i < 60 * 40; ++i) {
        run(1);
        // Records the index only when it changes, so the list reads as the sequence of waypoints
        // aimed at.
        if (order.empty() || order.back() != driver->WPindexPointer) order.push_back(driver->WPindexPointer);
        const vec3 p = car->position();
        // Distance beyond the nearest crossed side of the square; negative while the car is inside
        // it, which leaves farthest at 0.
        const float outside = std::max({-p.x, p.x - 40.f, -p.z, p.z - 40.f});
        farthest = std::max(farthest, outside);
    }
    ASSERT_GE(order.size(), 6u);
    const std::vector<int> expected = {0, 1, 2, 3, 0, 1};
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6), expected);
    EXPECT_LT(farthest, 6.f);  // it turns at each corner and stays on its loop
}

TEST_F(WayPointsLumoTest, WithoutSmoothRotationItLeavesTheRouteAtTheFirstBend) {
    Object* wp = world().createObject("WP");
    wp->setPosition(vec3(30, 0, 30));
    driver->waypoints = {wp};
    driver->smoothRotation = false;
    // In two seconds the car covers nearly 20 m, yet x stays 0 although the waypoint lies 45
    // degrees to the right.
    run(120);
    EXPECT_NEAR(car->position().x, 0.f, 1e-5f);
    EXPECT_GT(car->position().z, 15.f);
}

TEST_F(WayPointsLumoTest, AnIndexOutsideTheRouteStartsItAgainWithOneLogLine) {
    Object* wp = world().createObject("WP");
    wp->setPosition(vec3(0, 0, 50));
    driver->waypoints = {wp};
    driver->WPindexPointer = 7;
    // Cleared so that the count below covers these three frames only. The first one resets the
    // index, so the next two have nothing to report.
    Log::clear();
    run(3);
    EXPECT_EQ(driver->WPindexPointer, 0);
    EXPECT_EQ(driver->waypoint.get(), wp);
    EXPECT_EQ(Log::captured().size(), 1u);
}

}  // namespace
}  // namespace kerb::test
