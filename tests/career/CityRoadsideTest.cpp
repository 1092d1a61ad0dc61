// The roadside of the career's city levels as a driver meets it: a car that misses the turn at
// the end of a T is stopped by the rail behind the chevrons (it used to drive on through them),
// and the lamp posts stand back on the pavement, so a car running wide passes them instead of
// stopping dead against one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../platform/core/CoreFixture.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Breakable.h"
#include "platform/physics/Rigidbody.h"
#include "state/Keys.h"
#include "world/BreakawayProp.h"

namespace kerb::test {
namespace {

class CityRoadsideTest : public ShippedScenesTest {
protected:
    void TearDown() override {
        Input::reset();
        ShippedScenesTest::TearDown();
    }
    /// Career level `level` from its start, the count over.
    static Object* start(int level) {
        keys::modeSelect.write(1);
        keys::Level.write(level);
        keys::info.write(1);
        EXPECT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
        frames(60 * 4);
        return world().findByPath("Routes/Level" + std::to_string(level));
    }
    /// Children of `parent` whose names start with `prefix`.
    static std::vector<Object*> named(Object* parent, const std::string& prefix) {
        std::vector<Object*> out;
        if (parent)
            for (size_t k = 0; k < parent->childCount(); ++k)
                if (parent->child(k)->name().rfind(prefix, 0) == 0) out.push_back(parent->child(k));
        return out;
    }
    /// Ground distance (x, z) from `p` to the box collider of a road piece.
    static float distanceToPiece(const Object& piece, vec3 p) {
        const auto* box = piece.getComponent<BoxCollider>();
        if (!box) return 1e9f;
        const vec3 local = vec3(glm::inverse(piece.localToWorld()) * vec4(p, 1.f)) - box->center;
        const vec3 scale = piece.lossyScale();
        const float ox = std::max(std::abs(local.x) - box->size.x / 2.f, 0.f) * scale.x;
        const float oz = std::max(std::abs(local.z) - box->size.z / 2.f, 0.f) * scale.z;
        return std::hypot(ox, oz);
    }
    static void driveFrom(Object* car, vec3 at, vec3 along, float speed) {
        car->setPosition(at + vec3(0.f, 0.4f, 0.f));
        car->setEulerAngles({0.f, glm::degrees(std::atan2(along.x, along.z)), 0.f});
        car->getComponent<Rigidbody>()->setVelocity(along * speed);
        car->getComponent<Rigidbody>()->setAngularVelocity(vec3(0.f));
        Input::setKey("up", true);
    }
};

TEST_F(CityRoadsideTest, ACarThatMissesTheTurnAtTheEndOfATIsStoppedByTheRailBehindTheSigns) {
    for (int level : {2, 4, 7}) {
        SCOPED_TRACE("level " + std::to_string(level));
        Object* route = start(level);
        ASSERT_TRUE(route);
        const std::vector<Object*> rails = named(route->findChild("Guidance/Signs"), "Barrier");
        ASSERT_FALSE(rails.empty()) << "every city level here ends a T in its route";
        Object* car = world().findWithTag("Player");
        ASSERT_TRUE(car);
        for (Object* rail : rails) {
            SCOPED_TRACE(rail->name());
            // The rail runs across the way the route came in: that way is its left.
            const vec3 in = -rail->right();
            driveFrom(car, rail->position() - in * 25.f, in, 14.f);
            frames(60 * 3);
            Input::setKey("up", false);
            EXPECT_LT(glm::dot(car->position() - rail->position(), in), -1.f) << "stopped on the road's side";
            EXPECT_LT(glm::length(car->getComponent<Rigidbody>()->velocity()), 3.f);
        }
    }
}

TEST_F(CityRoadsideTest, LampPostsStandBackOnThePavementAndACarRunningWidePassesThem) {
    for (int level : {1, 2, 4, 7, 10}) {
        SCOPED_TRACE("level " + std::to_string(level));
        Object* route = start(level);
        ASSERT_TRUE(route);
        const std::vector<Object*> pieces = named(route->findChild("Road"), "");
        const std::vector<Object*> lamps = named(route->findChild("Props"), "Lamp");
        ASSERT_FALSE(lamps.empty());
        for (Object* lamp : lamps) {
            float nearest = 1e9f;
            for (Object* piece : pieces) nearest = std::min(nearest, distanceToPiece(*piece, lamp->position()));
            EXPECT_GT(nearest, 3.f) << lamp->name() << ": a car a metre off the road meets it";
        }
    }
    // Level 2's first street, the car a metre out on the pavement: past two lamps at speed.
    start(2);
    Object* car = world().findWithTag("Player");
    ASSERT_TRUE(car);
    driveFrom(car, {7.f, 0.f, -20.f}, {0.f, 0.f, 1.f}, 14.f);
    frames(60 * 4);
    Input::setKey("up", false);
    EXPECT_GT(car->position().z, 45.f) << "past the lamps at z 8 and 38";
    EXPECT_GT(glm::length(car->getComponent<Rigidbody>()->velocity()), 10.f) << "and not slowed by one";
}

// Square into a lamp post on level 2's first street, coasting: at 50 km/h it snaps off, the car
// drives on somewhat slowed, and the fallen post is cleared away within seconds; at 15 km/h it
// stands and stops the car. A restart stands it up again.
TEST_F(CityRoadsideTest, ALampPostHitHardSnapsOffAndIsClearedAwayAndARestartStandsItUp) {
    constexpr float kKmh = 1.f / 3.6f;
    const auto lamp5 = [] { return world().findByPath("Routes/Level2/Props/Lamp5"); };
    // The car 12 m short of the post, rolling at `kmh` straight at it; its speed once it is 4 m
    // past the post (or where it stands after 3 s).
    const auto runAt = [&](float kmh) {
        Object* car = world().findWithTag("Player");
        Object* lamp = lamp5();
        EXPECT_TRUE(car && lamp);
        if (!car || !lamp) return 0.f;
        const vec3 at = lamp->position();
        car->setPosition(at + vec3(0.f, 0.4f, -12.f));
        car->setEulerAngles({0.f, 0.f, 0.f});
        auto* rb = car->getComponent<Rigidbody>();
        rb->setVelocity(vec3(0.f, 0.f, kmh * kKmh));
        rb->setAngularVelocity(vec3(0.f));
        for (int i = 0; i < 60 * 3 && car->position().z < at.z + 4.f; ++i) frames(1);
        return glm::length(rb->velocity());
    };

    start(2);
    lamp5()->setActive(false);
    const float clear = runAt(50.f);
    start(2);
    Object* lamp = lamp5();
    ASSERT_TRUE(lamp);
    const vec3 stood = lamp->position();
    const float after = runAt(50.f);
    std::printf("50 km/h: %.0f km/h 4 m past the post, %.0f km/h with no post\n", after / kKmh, clear / kKmh);
    EXPECT_GT(after, 0.6f * clear) << "drives on";
    EXPECT_LT(after, 0.95f * clear) << "somewhat slowed";
    EXPECT_TRUE(lamp->getComponent<Breakable>()->broken);
    EXPECT_FALSE(lamp->getComponent<Rigidbody>()->isKinematic);
    frames(60);
    EXPECT_LT(lamp->up().y, 0.8f) << "falling or fallen";
    const BreakawayProp* prop = lamp->getComponent<BreakawayProp>();
    ASSERT_TRUE(prop);
    frames(static_cast<int>(60 * (prop->lieSeconds + prop->fadeSeconds)));
    EXPECT_FALSE(lamp->activeSelf()) << "cleared off the road";

    // A restart (the pause menu's) builds the level again: the post stands where it stood.
    Component* hud = world().findComponentByType("HudCameraScript");
    ASSERT_TRUE(hud && hud->callMethod("restart"));
    const ObjectRef fallen = lamp;
    for (int i = 0; i < 60 * 10 && fallen.get(); ++i) frames(1);
    ASSERT_FALSE(fallen.get()) << "the level was built again";
    frames(60 * 4);
    lamp = lamp5();
    ASSERT_TRUE(lamp && lamp->activeInHierarchy());
    EXPECT_LT(glm::length(lamp->position() - stood), 1e-4f);
    EXPECT_GT(lamp->up().y, 0.999f);
    EXPECT_FALSE(lamp->getComponent<Breakable>()->broken);
    EXPECT_TRUE(lamp->getComponent<Rigidbody>()->isKinematic);

    // At 15 km/h the post is a post.
    const float slow = runAt(15.f);
    EXPECT_LT(slow, 1.f) << "stopped";
    EXPECT_LT(world().findWithTag("Player")->position().z, stood.z) << "in front of it";
    EXPECT_FALSE(lamp->getComponent<Breakable>()->broken);
    EXPECT_LT(glm::length(lamp->position() - stood), 1e-4f);
}

}  // namespace
}  // namespace kerb::test
