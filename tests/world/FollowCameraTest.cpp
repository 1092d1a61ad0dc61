#include <gtest/gtest.h>

#include <cmath>

#include "../platform/core/CoreFixture.h"
#include "platform/physics/BoxCollider.h"
#include "platform/store/Store.h"
#include "state/Keys.h"
#include "world/CameraTargetCue.h"
#include "world/SmoothFollowArrow.h"
#include "world/SmoothFollowLumo.h"
#include "world/SmoothFollowLumoVehicles.h"

namespace kerb::test {
namespace {

float horizontalDistance(vec3 a, vec3 b) { return glm::length(vec2(a.x - b.x, a.z - b.z)); }

TEST(FollowStep, TurnsTheShorterWayAndSnapsWhenTheFactorReachesOne) {
    struct Case {
        float targetYaw, cameraYaw, dt, expectHeading;
    };
    // rotationDamping 3: factor 0.3 at dt 0.1; 1 and more snaps without overshoot.
    const Case cases[] = {
        {350.f, 10.f, 0.1f, 4.f},    // through 0, 20 degrees away, not 340
        {10.f, 350.f, 0.1f, 356.f},  // the other way across 0
        {90.f, 0.f, 0.1f, 27.f},
        {350.f, 10.f, 0.5f, -10.f},  // factor 1.5 clamps to 1: exactly the wanted heading
        {90.f, 0.f, 0.f, 0.f},       // a paused frame changes nothing
    };
    for (const auto& c : cases) {
        auto p = SmoothFollow::step(vec3(0.f), c.targetYaw, c.cameraYaw, 0.f, 6.f, 1.5f, 2.f, 3.f, c.dt);
        EXPECT_NEAR(wrapAngle180(p.headingDeg - c.expectHeading), 0.f, 1e-3) << c.targetYaw << " from " << c.cameraYaw;
        const float h = glm::radians(p.headingDeg);
        EXPECT_NEAR(p.positionWS.x, -6.f * std::sin(h), 1e-4);
        EXPECT_NEAR(p.positionWS.z, -6.f * std::cos(h), 1e-4);
    }
    // Height: factor 2 * 0.1 = 0.2 of the gap; 2 * 0.6 snaps to target height + 1.5.
    EXPECT_NEAR(SmoothFollow::step(vec3(0, 10, 0), 0, 0, 0.f, 6, 1.5f, 2, 3, 0.1f).positionWS.y, 2.3f, 1e-4);
    EXPECT_NEAR(SmoothFollow::step(vec3(0, 10, 0), 0, 0, 0.f, 6, 1.5f, 2, 3, 0.6f).positionWS.y, 11.5f, 1e-4);
}

class FollowCameraTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Store::instance().clearMemory();
        car = world().createObject("Car");
        cam = world().createObject("Camera");
    }
    Object* car = nullptr;
    Object* cam = nullptr;
};

TEST_F(FollowCameraTest, ClimbingTargetKeepsExactDistanceWhileHeightLags) {
    auto* f = cam->addComponent<SmoothFollowLumoVehicles>();
    f->cameraTaget = {car};
    frames(1);
    ASSERT_EQ(f->target.get(), car);
    for (int i = 0; i < 180; ++i) {
        car->setPosition(vec3(0.f, 0.2f * i, 2.f * i));  // up a ramp
        frames(1);
        EXPECT_NEAR(horizontalDistance(cam->position(), car->position()), 6.f, 1e-3);
    }
    // Climbing 0.2 m a frame with heightDamping 2 (1/30 of the gap a frame) settles 5.8 m low.
    const float lag = car->position().y + 1.5f - cam->position().y;
    EXPECT_NEAR(lag, 5.8f, 0.05f);
    // The camera looks at the target.
    const vec3 toCar = glm::normalize(car->position() - cam->position());
    EXPECT_GT(glm::dot(cam->forward(), toCar), 0.999f);

    // A longer distance applies at once; a new height eases in.
    f->distance = 8.18f;
    f->height = 4.f;
    const float before = cam->position().y;
    frames(1);
    EXPECT_NEAR(horizontalDistance(cam->position(), car->position()), 8.18f, 1e-3);
    EXPECT_LT(cam->position().y - before, 1.f);
}

TEST_F(FollowCameraTest, LumoPicksTheStoredVehicleAndResetDropsBackFromAbove) {
    Object* other = world().createObject("Other");
    other->setPosition(vec3(50, 0, 0));
    keys::Vehicle.write(2);
    auto* f = cam->addComponent<SmoothFollowLumo>();
    f->vehicles = {other, car};
    EXPECT_EQ(SmoothFollowLumo::instance, f);
    frames(30);
    EXPECT_EQ(f->target.get(), car);
    f->ResetCar1();
    EXPECT_NEAR(cam->position().y, 3.f, 1e-4);
    frames(1);
    EXPECT_NEAR(horizontalDistance(cam->position(), car->position()), 6.f, 1e-3);
    EXPECT_GT(cam->position().y, 1.5f);
}

TEST_F(FollowCameraTest, UnknownVehicleOrIdOrDestroyedTargetLeavesTheCameraStill) {
    cam->setPosition(vec3(1, 2, 3));
    for (int v : {0, 3, -1}) {
        keys::Vehicle.write(v);
        Object* o = world().createObject("Cam");
        o->setPosition(vec3(1, 2, 3));
        auto* f = o->addComponent<SmoothFollowLumo>();
        f->vehicles = {car, car};
        frames(2);
        EXPECT_EQ(f->target.get(), nullptr) << v;
        EXPECT_EQ(o->position(), vec3(1, 2, 3)) << v;
    }

    auto* a = cam->addComponent<SmoothFollowArrow>();
    Object* second = world().createObject("Second");
    a->cameraTargets = {car, second};
    frames(1);
    EXPECT_EQ(a->CameraTarget.get(), car);
    for (int id : {0, 3}) {
        a->SwitchTarget(id);
        EXPECT_EQ(a->target.get(), car) << id;
    }
    a->SwitchTarget(2);
    EXPECT_EQ(a->CameraTarget.get(), second);
    frames(1);
    const vec3 last = cam->position();
    world().destroy(second);
    frames(3);
    EXPECT_EQ(cam->position(), last);
}

TEST_F(FollowCameraTest, CueSwitchesTheCameraWhenShownAndOnlyThen) {
    // The showroom's set-up: one viewpoint per model, a cue under each model, the browse code
    // showing one model at a time.
    Object* marks[2] = {world().createObject("Mark1"), world().createObject("Mark2")};
    marks[1]->setRotation(glm::angleAxis(glm::radians(40.f), vec3(0, 1, 0)));
    auto* f = cam->addComponent<SmoothFollowLumoVehicles>();
    f->cameraTaget = {marks[0], marks[1]};
    Object* models[3];
    for (int i = 0; i < 3; ++i) {
        models[i] = world().createObject("Model");
        Object* cueObject = world().createObject("Cue");
        cueObject->setParent(models[i], false);
        auto* cue = cueObject->addComponent<CameraTargetCue>();
        cue->camera = cam;
        cue->id = i + 1;  // the third has no viewpoint: the camera keeps its target
        models[i]->setActive(false);
    }
    frames(1);
    EXPECT_EQ(f->target.get(), marks[0]);
    models[1]->setActive(true);
    EXPECT_EQ(f->target.get(), marks[1]);
    frames(120);
    EXPECT_NEAR(wrapAngle180(cam->eulerAngles().y - 40.f), 0.f, 0.5f);  // swung round to it
    EXPECT_NEAR(horizontalDistance(cam->position(), marks[1]->position()), 6.f, 1e-3);
    models[1]->setActive(false);
    models[2]->setActive(true);
    EXPECT_EQ(f->target.get(), marks[1]);
    models[0]->setActive(true);
    EXPECT_EQ(f->target.get(), marks[0]);
}

TEST_F(FollowCameraTest, FirstStepStartsBehindAndASolidRoofPullsItInSteadily) {
    cam->setPosition(vec3(30.f, 0.f, 30.f));  // the scene's pose: no view to swing in from
    cam->setEulerAngles(vec3(0.f, 120.f, 0.f));
    auto* f = cam->addComponent<SmoothFollowLumoVehicles>();
    f->cameraTaget = {car};
    f->height = 4.f;
    f->collisionRadius = 0.3f;
    frames(1);
    EXPECT_NEAR(glm::distance(cam->position(), vec3(0.f, 4.f, -6.f)), 0.f, 1e-3f);

    // A deck over the way from the car's roof out to the camera (z -9..-3, y 2.5..3.5).
    Object* deck = world().createObject("Deck");
    deck->setPosition(vec3(0.f, 3.f, -6.f));
    deck->addComponent<BoxCollider>()->size = vec3(10.f, 1.f, 6.f);
    frames(1);
    auto outsideDeck = [&] {
        const vec3 p = cam->position() - deck->position();
        return std::abs(p.x) > 5.f || std::abs(p.y) > 0.5f || std::abs(p.z) > 3.f;
    };
    EXPECT_TRUE(outsideDeck()) << "in front of the deck at once";
    EXPECT_LT(glm::distance(cam->position(), vec3(0.f, 1.f, 0.f)), 4.f);
    const vec3 held = cam->position();
    for (int i = 0; i < 60; ++i) {
        frames(1);
        EXPECT_LT(glm::distance(cam->position(), held), 1e-3f) << "no creeping or jitter while pulled in";
    }

    world().destroy(deck);
    frames(2);  // it goes at the end of the first
    const float step = glm::distance(cam->position(), held);
    EXPECT_GT(step, 0.f);
    EXPECT_LT(step, SmoothFollow::kPullOutSpeed / 60.f + 1e-3f) << "out gently";
    frames(120);
    // Back at its place: being pulled in did not drag the height down.
    EXPECT_NEAR(glm::distance(cam->position(), vec3(0.f, 4.f, -6.f)), 0.f, 1e-3f);
}

}  // namespace
}  // namespace kerb::test
