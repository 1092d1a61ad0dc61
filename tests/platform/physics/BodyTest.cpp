// Rigid bodies, contacts and ray casts.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "platform/core/Mesh.h"
#include "platform/physics/MeshCollider.h"
#include "TestEngine.h"

namespace kerb::test {
namespace {

class BodyTest : public PhysicsTest {};

TEST_F(BodyTest, FallingBallReportsContactWithApproachVelocityAndNormalsTowardEachReceiver) {
    Object* ground = staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
    auto* groundLog = ground->addComponent<HookLog>();
    Object* b = ball("Ball", {0, 5, 0});
    auto* ballLog = b->addComponent<HookLog>();
    steps(150);

    ASSERT_EQ(ballLog->contacts, 1) << "one contact that then lasts";
    EXPECT_GT(ballLog->stays, 10);
    EXPECT_EQ(groundLog->contacts, 1);
    const Collision& c = ballLog->lastContact;
    EXPECT_EQ(c.object(), ground);
    EXPECT_EQ(c.rigidbody, nullptr);
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].normal.y, 1.f, 1e-3f) << "points from the ground into the ball";
    EXPECT_NEAR(c.contacts[0].point.y, 0.f, 0.05f);
    // Free fall from 4.75 m: about 9.65 m/s when it lands, seen as the ground coming up.
    EXPECT_NEAR(c.relativeVelocity.y, std::sqrt(2.f * 9.81f * 4.75f), 0.4f);
    EXPECT_GT(glm::dot(c.relativeVelocity, c.contacts[0].normal), 0.f);

    const Collision& g = groundLog->lastContact;
    EXPECT_EQ(g.object(), b);
    EXPECT_EQ(g.rigidbody, rbOf(b));
    EXPECT_NEAR(g.contacts[0].normal.y, -1.f, 1e-3f);
    EXPECT_NEAR(g.relativeVelocity.y, -c.relativeVelocity.y, 1e-4f);
    // The ball rests on the ground, written back to its object.
    EXPECT_NEAR(b->position().y, 0.25f, 0.03f);
}

TEST_F(BodyTest, RaycastReturnsTheFirstSolidHitAndSkipsTriggersAndMisses) {
    staticBox("Near", {0, 0, 5}, {2, 2, 1});
    staticBox("Far", {0, 0, 10}, {2, 2, 1});
    staticBox("Zone", {0, 0, 2}, {2, 2, 1}, true);
    Object* moving = ball("Moving", {0, 0, 20}, 0.5f);
    rbOf(moving)->useGravity = false;

    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 2}, 100.f, hit));
    EXPECT_EQ(hit.object()->name(), "Near");
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);
    EXPECT_EQ(hit.rigidbody, nullptr);

    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 4.f, hit)) << "short of the first box";
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {1, 0, 0}, 100.f, hit)) << "nothing that way";
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 100.f, hit, layers::Trigger | layers::Static));
    EXPECT_EQ(hit.object()->name(), "Zone") << "asked for, triggers are hit";
    ASSERT_TRUE(Physics::raycast({0, 0, 15}, {0, 0, 1}, 100.f, hit));
    EXPECT_EQ(hit.object(), moving);
    EXPECT_EQ(hit.rigidbody, rbOf(moving));
    // A body told to be ignored is seen through, from outside as from inside.
    ASSERT_TRUE(Physics::raycast({0, 0, 25}, {0, 0, -1}, 100.f, hit, layers::DefaultRaycast, rbOf(moving)));
    EXPECT_EQ(hit.object()->name(), "Far");
    EXPECT_FALSE(Physics::raycast({0, 0, 20}, {0, 0, 1}, 100.f, hit, layers::DefaultRaycast, rbOf(moving)));
    // From inside a box the ray goes out through it to the next one.
    ASSERT_TRUE(Physics::raycast({0, 0, 5}, {0, 0, 1}, 100.f, hit));
    EXPECT_EQ(hit.object()->name(), "Far");
    // Degenerate rays find nothing.
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 0}, 100.f, hit));
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, -1.f, hit));
}

TEST_F(BodyTest, FreezeKeepsThePoseAndReleaseGivesBackSavedVelocity) {
    Object* b = ball("Ball", {0, 10, 0});
    Rigidbody* rb = rbOf(b);
    rb->useGravity = false;
    steps(1);
    rb->setVelocity({3, 0, 4});
    rb->setAngularVelocity({0, 2, 0});
    steps(10);
    const vec3 saved = rb->velocity(), savedSpin = rb->angularVelocity();
    rb->setKinematic(true);
    const vec3 at = b->position();
    const quat facing = b->rotation();
    EXPECT_EQ(rb->velocity(), vec3(0.f));
    steps(25);
    EXPECT_EQ(b->position(), at) << "frozen exactly where it was";
    EXPECT_EQ(b->rotation(), facing);

    rb->setKinematic(false);
    EXPECT_EQ(rb->velocity(), vec3(0.f)) << "released from rest";
    rb->addForce(saved, ForceMode::VelocityChange);
    rb->addTorque(savedSpin, ForceMode::VelocityChange);
    EXPECT_NEAR(glm::length(rb->velocity() - saved), 0.f, 1e-5f);
    EXPECT_NEAR(glm::length(rb->angularVelocity() - savedSpin), 0.f, 1e-5f);
    EXPECT_EQ(b->position(), at);
    steps(1);
    EXPECT_NEAR(b->position().x, at.x + saved.x * kStep, 1e-4f);
}

TEST_F(BodyTest, ForceModesScaleByMassAndTimeAsNamed) {
    struct Case {
        ForceMode mode;
        float expectedDv;  // m/s after one step, 10 units pushed on a 2 kg body
    };
    for (const Case& c : {Case{ForceMode::Force, 10.f / 2.f * kStep}, Case{ForceMode::Acceleration, 10.f * kStep},
                          Case{ForceMode::Impulse, 10.f / 2.f}, Case{ForceMode::VelocityChange, 10.f}}) {
        test::engine().reset();
        Object* b = ball("Ball", {0, 0, 0}, 0.25f, 2.f);
        rbOf(b)->useGravity = false;
        b->setEulerAngles({0, 90, 0});  // local forward is world +x
        steps(1);
        rbOf(b)->addRelativeForce({0, 0, 10}, c.mode);
        steps(1);
        const vec3 v = rbOf(b)->velocity();
        EXPECT_NEAR(v.x, c.expectedDv, 1e-4f) << static_cast<int>(c.mode);
        EXPECT_NEAR(v.z, 0.f, 1e-4f);
    }
}

TEST_F(BodyTest, ContinuousDetectionStopsAFastBodyAtAThinWall) {
    for (auto mode : {CollisionDetection::Discrete, CollisionDetection::Continuous}) {
        test::engine().reset();
        staticBox("Wall", {0, 0, 10}, {4, 4, 0.5f});
        Object* b = ball("Bullet", {0, 0, 0.5f}, 0.1f);  // lands either side of the wall
        rbOf(b)->useGravity = false;
        rbOf(b)->collisionDetection = mode;
        steps(1);
        rbOf(b)->setVelocity({0, 0, 50});
        steps(30);
        if (mode == CollisionDetection::Continuous)
            EXPECT_LT(b->position().z, 10.f) << "stopped by the wall";
        else
            EXPECT_GT(b->position().z, 10.f) << "a 1 m step skips a 0.5 m wall: the case the sweep is for";
    }
}

// A car-sized body at 42 m/s (150 km/h) meets something lying just ahead of its nose. What it can
// push aside it drives through, knocking it away; what it cannot it must not tunnel through.
TEST_F(BodyTest, AFastBodyStopsAtWhatItCannotPushAsideAndKnocksLightPropsAway) {
    enum class Ahead { LightProp, StaticWall, KinematicWall, HeavyBlock };
    struct Case {
        const char* name;
        Ahead ahead;
        bool passes;  // the car ends beyond the obstacle's start
    };
    const Case cases[] = {
        {"4 kg prop", Ahead::LightProp, true},
        {"thin static wall", Ahead::StaticWall, false},
        {"thin kinematic wall", Ahead::KinematicWall, false},
        {"block 50 times the car's mass", Ahead::HeavyBlock, false},
    };
    constexpr float kSpeed = 42.f, kFace = 3.f;  // the obstacle's near face, 0.9 m ahead of the nose
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::engine().reset();
        Object* car = staticBox("Car", {0, 0.8f, 0}, {1.8f, 1.2f, 4.2f});  // nose at z = 2.1
        Rigidbody* rb = car->addComponent<Rigidbody>();
        rb->mass = 1200.f;
        rb->useGravity = false;
        rb->collisionDetection = CollisionDetection::Continuous;
        const vec3 size = c.ahead == Ahead::LightProp ? vec3{0.2f, 0.3f, 0.2f}
                          : c.ahead == Ahead::HeavyBlock ? vec3{6, 4, 3}
                                                         : vec3{6, 4, 0.3f};
        const vec3 start{0, 0.8f, kFace + size.z / 2};
        Object* obstacle = staticBox("Obstacle", start, size);
        if (c.ahead != Ahead::StaticWall) {
            Rigidbody* orb = obstacle->addComponent<Rigidbody>();
            orb->useGravity = false;
            orb->isKinematic = c.ahead == Ahead::KinematicWall;
            orb->mass = c.ahead == Ahead::HeavyBlock ? 60000.f : 4.f;
        }
        steps(1);
        rb->setVelocity({0, 0, kSpeed});
        steps(50);  // one second
        const float nose = car->position().z + 2.1f;
        if (c.passes) {
            EXPECT_GT(nose, kFace + 20.f) << "drove on past it";
            EXPECT_GT(rb->velocity().z, 0.8f * kSpeed) << "a light prop hardly slows a car";
            EXPECT_GT(glm::length(obstacle->position() - start), 1.f) << "knocked away";
        } else {
            EXPECT_LT(nose, obstacle->position().z - size.z / 2 + 0.2f) << "did not tunnel through";
            EXPECT_LT(rb->velocity().z, 0.5f * kSpeed) << "not held in place with its speed kept";
        }
    }
}

TEST_F(BodyTest, ContinuousDetectionLetsAFastBodySlideAlongTheGround) {
    staticBox("Ground", {0, -0.5f, 0}, {400, 1, 400});
    Object* sled = staticBox("Sled", {0, 0.25f, 0}, {1, 0.5f, 2});
    Rigidbody* rb = sled->addComponent<Rigidbody>();
    rb->collisionDetection = CollisionDetection::Continuous;
    steps(20);
    rb->setVelocity({0, 0, 40});
    steps(10);
    EXPECT_GT(sled->position().z, 6.f) << "touching the ground is not a wall in the way";
}

TEST_F(BodyTest, TeleportMovesTheBodyAndKeepsItsMotion) {
    Object* b = ball("Ball", {0, 100, 0});
    steps(10);
    const float vy = rbOf(b)->velocity().y;
    b->setPosition({5, 50, 5});
    steps(1);
    EXPECT_NEAR(b->position().x, 5.f, 1e-4f);
    EXPECT_NEAR(b->position().y, 50.f + (vy - 9.81f * kStep) * kStep, 1e-3f);
    EXPECT_LT(rbOf(b)->velocity().y, vy);
}

TEST_F(BodyTest, ChildCollidersJoinTheirParentsBody) {
    Object* car = world().createObject("Car");
    car->setPosition({0, 0.5f, 0});
    car->addComponent<Rigidbody>()->mass = 100.f;
    Object* front = world().createObject("Front", car);
    front->setLocalPosition({0, 0, 1.5f});
    front->addComponent<BoxCollider>();
    Object* back = world().createObject("Back", car);
    back->setLocalPosition({0, 0, -1.5f});
    back->addComponent<BoxCollider>();
    staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
    EXPECT_EQ(Physics::bodyCount(), 2) << "one body for the car, one for the ground";
    steps(100);
    // Resting on both boxes, level.
    EXPECT_NEAR(car->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(glm::dot(car->up(), kUp), 1.f, 1e-3f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0.5f, -10}, {0, 0, 1}, 20.f, hit));
    EXPECT_EQ(hit.object(), back);
    ASSERT_TRUE(Physics::raycast({0, 0.5f, 10}, {0, 0, -1}, 20.f, hit));
    EXPECT_EQ(hit.object(), front);
    EXPECT_EQ(hit.collider->attachedRigidbody(), car->getComponent<Rigidbody>());
    const Bounds b = hit.collider->bounds();
    EXPECT_NEAR(b.center.z, car->position().z + 1.5f, 1e-3f);
    EXPECT_NEAR(b.extents.x, 0.5f, 1e-3f);
}

TEST_F(BodyTest, MeshColliderFollowsTheMeshWhenItChanges) {
    Object* o = world().createObject("Bumper");
    auto* mf = o->addComponent<MeshFilter>();
    mf->primitive = "box";
    mf->size = {2, 2, 2};
    auto* mc = o->addComponent<MeshCollider>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, -10}, {0, 0, 1}, 20.f, hit));
    EXPECT_EQ(hit.collider, mc);
    EXPECT_NEAR(hit.point.z, -1.f, 1e-3f);
    // A dent: push the whole front face back by half a metre.
    Mesh& m = mf->editableMesh();
    for (vec3& v : m.vertices)
        if (v.z < 0.f) v.z += 0.5f;
    m.markChanged();
    ASSERT_TRUE(Physics::raycast({0, 0, -10}, {0, 0, 1}, 20.f, hit));
    EXPECT_NEAR(hit.point.z, -0.5f, 1e-3f);
}

TEST_F(BodyTest, WorldResetDropsEveryBody) {
    staticBox("Ground", {0, 0, 0}, {10, 1, 10});
    ball("Ball", {0, 3, 0});
    steps(1);
    EXPECT_EQ(Physics::bodyCount(), 2);
    test::engine().reset();
    EXPECT_EQ(Physics::bodyCount(), 0);
    // And the next world works as the first did.
    Object* b = ball("Ball", {0, 3, 0});
    steps(1);
    EXPECT_LT(b->position().y, 3.f);
}

}  // namespace
}  // namespace kerb::test

namespace kerb::test {
namespace {

// A contact's normal must point out of the wall it touches. Bullet turns a normal round when it
// points against the line between the two shapes' box centres, and along a long wall that line
// runs down the wall: a body backing off a wall was then held by a contact that pulled it in.
TEST_F(BodyTest, ABodyPushedOffALongWallLeavesItAtOnce) {
    staticBox("Ground", {0, -0.5f, 0}, {800, 1, 800});
    staticBox("Wall", {3, 3, 300}, {2, 6, 644});  // its centre 300 m down the wall
    for (float yaw : {0.f, 15.f, 30.f, 45.f}) {
        Object* o = world().createObject("Hull");
        auto* mf = o->addComponent<MeshFilter>();
        mf->primitive = "cylinder";
        mf->size = {1.5f, 1.f, 1.5f};
        o->addComponent<MeshCollider>()->convex = true;
        auto* rb = o->addComponent<Rigidbody>();
        rb->mass = 100.f;
        o->setPosition({1.f, 0.5f, 0.f});
        o->setEulerAngles({0.f, yaw, 0.f});
        for (int i = 0; i < 50; ++i) {  // pressed into the wall
            rb->addForce({2000.f, 0.f, 0.f});
            steps(1);
        }
        const float x0 = o->position().x;
        for (int i = 0; i < 15; ++i) {  // 0.3 s pulled away at 10 m/s²
            rb->addForce({-1000.f, 0.f, 0.f});
            steps(1);
        }
        EXPECT_GT(x0 - o->position().x, 0.3f) << "yaw " << yaw;
        world().destroy(o);
        steps(1);
    }
}

}  // namespace
}  // namespace kerb::test
