// Kinematic bodies (traffic cars moved by code) as obstacles and as pushers.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "TestEngine.h"

namespace kerb::test {
namespace {

class KinematicCollisionTest : public PhysicsTest {
public:
    static constexpr vec3 kCarSize{2.f, 1.5f, 4.5f};
    // A kinematic body keeps the default 1 kg, as traffic does: its mass must not matter.
    static Object* carBox(const std::string& name, vec3 pos, bool kinematic, float mass = 1000.f) {
        Object* o = staticBox(name, pos, kCarSize);
        auto* rb = o->addComponent<Rigidbody>();
        if (!kinematic) rb->mass = mass;
        rb->useGravity = false;
        rb->isKinematic = kinematic;
        return o;
    }
};

// A 1000 kg box at 30 m/s into a car-sized obstacle: a static one and a kinematic one must both
// stop it, whichever detection the moving body uses.
TEST_F(KinematicCollisionTest, FastBoxStopsAtAKinematicCarAsItDoesAtAStaticOne) {
    struct Case {
        const char* name;
        bool rigidObstacle;  // false: a plain static collider
        CollisionDetection detection;
    };
    const Case cases[] = {
        {"static, discrete", false, CollisionDetection::Discrete},
        {"kinematic, discrete", true, CollisionDetection::Discrete},
        {"kinematic, continuous", true, CollisionDetection::Continuous},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::engine().reset();
        Object* obstacle = c.rigidObstacle ? carBox("Traffic", {0, 0, 10}, true) : staticBox("Traffic", {0, 0, 10}, kCarSize);
        auto* obstacleLog = obstacle->addComponent<HookLog>();
        Object* car = carBox("Player", {0, 0, 0}, false);
        auto* carLog = car->addComponent<HookLog>();
        Rigidbody* rb = rbOf(car);
        rb->collisionDetection = c.detection;
        steps(1);
        rb->setVelocity({0, 0, 30});
        steps(40);

        EXPECT_LT(rb->velocity().z, 1.f) << "stopped or bounced back";
        EXPECT_LT(car->position().z, 10.f - kCarSize.z + 0.1f) << "still in front of the obstacle";
        EXPECT_EQ(obstacle->position(), vec3(0, 0, 10)) << "the obstacle is not pushed";
        ASSERT_EQ(carLog->contacts, 1);
        EXPECT_EQ(obstacleLog->contacts, 1);
        EXPECT_EQ(carLog->lastContact.object(), obstacle);
        EXPECT_EQ(obstacleLog->lastContact.object(), car);
        EXPECT_EQ(carLog->lastContact.rigidbody, c.rigidObstacle ? rbOf(obstacle) : nullptr);
        // Seen from the car the obstacle comes at it at about 30 m/s, along the normal into it.
        const Collision& hit = carLog->lastContact;
        ASSERT_FALSE(hit.contacts.empty());
        EXPECT_NEAR(hit.contacts[0].normal.z, -1.f, 1e-3f);
        EXPECT_NEAR(hit.relativeVelocity.z, -30.f, 1.5f);
    }
}

// A kinematic car moved through its transform every step drives into a resting box: the box is
// pushed ahead of it, and the contact sees the car's motion.
TEST_F(KinematicCollisionTest, KinematicCarMovedByItsTransformPushesARestingBox) {
    constexpr float kSpeed = 5.f;  // m/s
    Object* traffic = carBox("Traffic", {0, 0, 0}, true);
    auto* trafficLog = traffic->addComponent<HookLog>();
    Object* box = carBox("Box", {0, 0, 6}, false, 200.f);
    auto* boxLog = box->addComponent<HookLog>();
    steps(1);
    for (int i = 0; i < 60; ++i) {
        traffic->setPosition(traffic->position() + vec3(0, 0, kSpeed * kStep));
        steps(1);
    }
    EXPECT_NEAR(traffic->position().z, 60 * kSpeed * kStep, 1e-3f) << "the kinematic body goes where it is put";
    EXPECT_GT(box->position().z - traffic->position().z, kCarSize.z - 0.1f) << "pushed ahead, not passed through";
    EXPECT_GT(rbOf(box)->velocity().z, kSpeed * 0.8f);
    ASSERT_EQ(boxLog->contacts, 1);
    EXPECT_EQ(trafficLog->contacts, 1);
    EXPECT_EQ(boxLog->lastContact.rigidbody, rbOf(traffic));
    // The box was at rest: the car closes in on it at the car's own speed.
    EXPECT_NEAR(boxLog->lastContact.relativeVelocity.z, kSpeed, 0.5f);
    EXPECT_NEAR(trafficLog->lastContact.relativeVelocity.z, -kSpeed, 0.5f);
    EXPECT_EQ(rbOf(traffic)->velocity(), vec3(0.f)) << "a kinematic body still reports no velocity of its own";

    // A jump far beyond any driving speed is a teleport, not a blow: the box keeps its pace.
    traffic->setPosition({0, 0, -100});
    steps(1);
    const float before = rbOf(box)->velocity().z;
    traffic->setPosition(box->position() - vec3(0, 0, kCarSize.z * 0.9f));
    steps(1);
    EXPECT_LT(rbOf(box)->velocity().z, before + 5.f);
}

}  // namespace
}  // namespace kerb::test
