// The free-roam car against what it meets, on the shipped scene with real physics and the keys:
// a car at rest reverses at once, a car nose-on at a wall or a building backs off at once, and a
// glancing hit slides along instead of stopping dead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "FreeRoamKeys.h"
#include "freemode/FreeModeGameManager.h"
#include "freemode/GetPoints.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Text.h"
#include "platform/vehicles/VehicleController.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

constexpr float kKmh = 1.f / 3.6f;

class FreeRoamContactTest : public FreeRoamCarTest {
protected:
    // At rest on its wheels at `at` facing `heading` degrees, then moving forward at `kmh`.
    void place(vec3 at, float heading, float kmh) {
        car->setPosition(at);
        car->setEulerAngles({0.f, heading, 0.f});
        rb->setVelocity(vec3(0.f));
        rb->setAngularVelocity(vec3(0.f));
        run(0.6f);
        rb->setVelocity(car->forward() * kmh * kKmh);
    }
    static void run(float seconds) {
        for (float t = 0.f; t < seconds; t += 0.02f) test::engine().frame(0.02f);
    }
    // Seconds until done(), at most `limit` (returned as such when it never happens).
    static float until(const std::function<bool()>& done, float limit) {
        float t = 0.f;
        for (; t < limit && !done(); t += 0.02f) test::engine().frame(0.02f);
        return t;
    }
    static void hold(const char* key, bool down) { Input::setKey(key, down); }
};

// Nitro to top speed on open grass, then the keys' full lock: the car turns, it does not roll.
TEST_F(FreeRoamContactTest, NitroOnFlatGrassWithFullLockStaysOnItsWheels) {
    for (const char* key : {"left", "right"}) {
        load();  // a full nitro bar
        place({-250.f, 0.6f, -130.f}, 0.f, 0.f);
        hold("up", true);
        Component* nitro = car->getComponent("VehicleNitro");
        ASSERT_TRUE(nitro && nitro->callMethod("NitroButtonClickedDown1"));
        float lowest = 1.f, fastest = 0.f, turned = 0.f, last = car->eulerAngles().y;
        for (float t = 0.f; t < 7.f; t += 0.02f) {
            if (t > 4.f) hold(key, true);
            test::engine().frame(0.02f);
            lowest = std::min(lowest, car->up().y);
            fastest = std::max(fastest, v->speed());
            turned += std::fabs(deltaAngle(last, car->eulerAngles().y));
            last = car->eulerAngles().y;
        }
        hold(key, false);
        hold("up", false);
        EXPECT_GT(fastest, 150.f * kKmh) << key << ": the nitro pushed";
        EXPECT_GT(turned, 20.f) << key << ": it turned";
        EXPECT_GT(lowest, 0.9f) << key << ": on its wheels";
    }
}

TEST_F(FreeRoamContactTest, AtRestDownReversesWithinAFewTenths) {
    place({200.f, 0.6f, 100.f}, 90.f, 0.f);
    hold("down", true);
    const float t = until([&] { return v->speed() < -0.5f; }, 3.f);
    EXPECT_LT(t, 0.4f) << "seconds of Down before the car rolls back at 0.5 m/s";
}

// At 150 km/h up the boulevard into a loose 4 kg bottle: the car drives on and knocks it away.
TEST_F(FreeRoamContactTest, AtSpeedALooseBottleIsKnockedAwayNotAWall) {
    Object* bottle = world().findByPath("Park/Props/Bottle1");
    ASSERT_TRUE(bottle && bottle->getComponent<Rigidbody>());
    const vec3 lying{139.3f, 0.02f, 346.f};
    bottle->setPosition(lying);
    place({140.f, 0.6f, 316.f}, 0.f, 150.f);
    hold("up", true);
    run(2.f);
    hold("up", false);
    EXPECT_GT(car->position().z, lying.z + 20.f) << "drove on past it";
    EXPECT_GT(v->speed(), 120.f * kKmh);
    EXPECT_GT(glm::length(bottle->position() - lying), 1.f) << "knocked away";
}

// At 50 km/h, coasting, square into a prop held until hit (a target, a barrier, the card stack, a
// football): it gives way at the first touch and the car drives on at most of its speed; the
// prop still scores, the barrier still tips.
struct GiveWay {
    const char* name;
    const char* prop;  // under Park/Props
    vec3 from;         // the car heads north (+z) from here
    int points;        // what GetPoints adds for it (at least, when more props of it fall)
    bool exact;
};

class FreeRoamGiveWayTest : public FreeRoamContactTest, public ::testing::WithParamInterface<GiveWay> {};

TEST_P(FreeRoamGiveWayTest, APropGivesWayAndTheCarDrivesOn) {
    const GiveWay& c = GetParam();
    const std::string path = std::string("Park/Props/") + c.prop;
    // The car's speed 4 m past where the prop stands, and the seconds it took to get there.
    const auto coast = [&](Object* prop, float& seconds) {
        const float z = prop->position().z + 4.f;
        place(c.from, 0.f, 50.f);
        seconds = until([&] { return car->position().z > z; }, 4.f);
        return v->speed();
    };
    Object* prop = world().findByPath(path);
    ASSERT_TRUE(prop);
    float t = 0.f;
    prop->setActive(false);
    const float clear = coast(prop, t);  // the same run with nothing in the way
    ASSERT_LT(t, 4.f);

    load();
    prop = world().findByPath(path);
    ASSERT_TRUE(prop);
    const vec3 stood = prop->position();
    const std::string tag = prop->tag();
    const GetPoints* points = car->getComponent<GetPoints>();
    ASSERT_TRUE(points);
    const int scoreBefore = points->score;
    Log::clear();
    const float after = coast(prop, t);
    std::printf("%s: %.0f km/h 4 m past it, %.0f km/h with nothing there (%.2f s)\n", c.name, after / kKmh, clear / kKmh, t);
    ASSERT_LT(t, 4.f) << "the car got past it";
    EXPECT_GT(after, 0.7f * clear) << "kept most of its speed";
    EXPECT_EQ(prop->tag(), "Untagged") << "scored (or broken) once";
    if (c.exact)
        EXPECT_EQ(points->score, scoreBefore + c.points);
    else
        EXPECT_GE(points->score, scoreBefore + c.points);
    if (tag == "target") {
        EXPECT_FALSE(prop->activeSelf()) << "a hit target goes";
        Object* tri = world().findByPath("CareerHUD/Popups/tri");
        ASSERT_TRUE(tri);
        EXPECT_TRUE(tri->activeSelf());
        Object* what = tri->findChild("What");
        ASSERT_TRUE(what && what->getComponent<Text>());
        EXPECT_EQ(what->getComponent<Text>()->text, "TARGET HIT!");
    } else {
        EXPECT_GT(glm::length(prop->position() - stood), 1.f) << "knocked away";
    }
    if (tag == "barrier") {
        const auto& lines = Log::captured();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "breeeeaaaaaak"), lines.end());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FreeRoamGiveWayTest,
                         ::testing::Values(GiveWay{"Target1", "Target1", {149.f, 0.6f, 310.f}, GetPoints::kPropPoints, true},
                                           GiveWay{"Target2", "Target2", {246.f, 0.6f, 100.f}, GetPoints::kPropPoints, true},
                                           GiveWay{"Barrier2", "Barrier2", {108.f, 0.6f, 280.f}, 0, true},
                                           GiveWay{"EastBarrier2", "EastBarrier2", {246.f, 0.6f, 180.f}, 0, true},
                                           GiveWay{"CardStack", "CardStack1/Card", {246.f, 0.6f, 15.f}, GetPoints::kFootballPoints, false},
                                           GiveWay{"Football3", "Football3", {199.f, 0.6f, 40.f}, GetPoints::kFootballPoints, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Into the obstacle at 72 km/h with Up held, pressed against it for a second, then Down.
struct NoseOn {
    const char* name;
    vec3 from;
    float heading;  // degrees; 90 drives toward +x
};

class FreeRoamNoseOnTest : public FreeRoamContactTest, public ::testing::WithParamInterface<NoseOn> {};

TEST_P(FreeRoamNoseOnTest, DownBacksTheCarOffAtOnce) {
    const NoseOn& c = GetParam();
    place(c.from, c.heading, 72.f);
    hold("up", true);
    const float hit = until([&] { return v->speed() < 1.f; }, 5.f);
    ASSERT_LT(hit, 5.f) << "the car never met the obstacle";
    run(1.f);
    hold("up", false);
    hold("down", true);
    const vec3 at = car->position();
    const float t = until([&] { return glm::length(car->position() - at) > 0.5f; }, 4.f);
    std::printf("%s: 0.5 m back after %.2f s of Down\n", c.name, t);
    // Reversing from rest covers 0.5 m in about 0.6 s: nothing may hold the car at the wall.
    EXPECT_LT(t, 0.8f) << c.name;
    EXPECT_LT(v->speed(), -1.f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, FreeRoamNoseOnTest,
                         ::testing::Values(NoseOn{"EdgeWallSquare", {300.f, 0.6f, 0.f}, 90.f},
                                           NoseOn{"EdgeWallSquareFurtherNorth", {300.f, 0.6f, 300.f}, 90.f},
                                           NoseOn{"EdgeWallAtEighty", {300.f, 0.6f, 300.f}, 80.f},
                                           NoseOn{"EdgeWallNorth", {-100.f, 0.6f, 440.f}, 0.f},
                                           NoseOn{"BuildingSquare", {20.f, 0.6f, 20.f}, 90.f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A glancing hit at 72 km/h, no keys held: the car keeps most of its speed along the face.
struct Glancing {
    const char* name;
    vec3 from;
    float heading;
    vec3 along;  // the face's direction the car should slide along
};

class FreeRoamGlancingTest : public FreeRoamContactTest, public ::testing::WithParamInterface<Glancing> {};

TEST_P(FreeRoamGlancingTest, AGlancingHitSlidesAlongTheFace) {
    const Glancing& c = GetParam();
    place(c.from, c.heading, 72.f);
    const float before = glm::dot(rb->velocity(), c.along);
    const vec3 start = car->position();
    const float hit = until([&] { return std::fabs(glm::dot(rb->velocity(), c.along) - before) > 0.5f ||
                                         glm::length(car->position() - start) > 60.f; }, 4.f);
    run(0.5f);
    const float after = glm::dot(rb->velocity(), c.along);
    std::printf("%s: along the face %.0f km/h before, %.0f km/h 0.5 s after the hit (%.2f s)\n", c.name, before / kKmh,
                after / kKmh, hit);
    EXPECT_GT(after, 0.88f * before) << c.name;
    EXPECT_GT(glm::dot(car->up(), vec3(0.f, 1.f, 0.f)), 0.9f) << c.name << ": on its wheels";
}

INSTANTIATE_TEST_SUITE_P(
    Table, FreeRoamGlancingTest,
    ::testing::Values(Glancing{"EdgeWallAtThirty", {320.f, 0.6f, 100.f}, 30.f, {0.f, 0.f, 1.f}},
                      Glancing{"EdgeWallAtFortyFive", {325.f, 0.6f, 100.f}, 45.f, {0.f, 0.f, 1.f}},
                      Glancing{"BuildingAtThirty", {28.f, 0.6f, 2.f}, 30.f, {0.f, 0.f, 1.f}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kerb::test
