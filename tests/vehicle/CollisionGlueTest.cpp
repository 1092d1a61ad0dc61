// Dents from real contacts, the collision log, and traffic colliders switched on one second in.
#include <gtest/gtest.h>

#include "../platform/physics/PhysicsFixture.h"
#include "platform/physics/MeshCollider.h"
#include "vehicle/CollisionDetection.h"
#include "vehicle/EnableTrafficColliders.h"
#include "vehicle/MeshDamage.h"
#include "TestEngine.h"

namespace kerb::test {
namespace {

// With gravity off, a body moves only by the velocity a test gives it or by what a contact does to
// it, so distances can be worked out as speed times steps of 0.02 s.
class CollisionGlueTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Physics::setGravity(vec3(0.f));
    }
    // A car whose "body" child carries a dense mesh, its mesh collider and the dents.
    Object* dentableCar(vec3 pos) {
        // The Rigidbody sits on the parent while mesh, collider and dents sit on the child, so a
        // contact on the child has to be matched with the parent's motion. The child must keep the
        // name "body", because vertsOf and the crash test look it up by that name.
        Object* car = world().createObject("Car");
        car->setPosition(pos);
        auto* rb = car->addComponent<Rigidbody>();
        rb->mass = 1000.f;
        Object* body = world().createObject("body", car);
        auto* mf = body->addComponent<MeshFilter>();
        mf->primitive = "subdividedBox";
        mf->size = vec3(1.8f, 1.f, 4.f);
        // A coarse box would have few vertices near the impact, and the crash test needs more than
        // ten of them to move.
        mf->segments = 16;
        body->addComponent<MeshCollider>();
        body->addComponent<MeshDamage>();
        return car;
    }
    // Returns a copy, so a list taken before the crash keeps the old positions when the mesh is
    // dented later.
    static std::vector<vec3> vertsOf(Object* car) {
        return car->findChild("body")->getComponent<MeshFilter>()->mesh()->vertices;
    }
};

TEST_F(CollisionGlueTest, ACrashDentsTheBodyAndRebuildsItsColliderButConcreteDoesNot) {
    for (const char* tag : {"Untagged", "Concrete"}) {
        // Both passes use the same object names and the same log, so the world and the captured
        // lines of the first pass must go before the second starts.
        test::engine().reset();
        Log::clear();
        Object* car = dentableCar(vec3(0, 1, 0));
        Object* wall = staticBox("Wall", vec3(0, 1, 4.f), vec3(6, 3, 1));
        wall->setTag(tag);
        // Lets the components begin and the mesh come to rest in its undented form before the
        // positions are taken.
        steps(1);
        const std::vector<vec3> before = vertsOf(car);
        auto* collider = car->findChild("body")->getComponent<MeshCollider>();
        rbOf(car)->setVelocity(vec3(0, 0, 25));
        // 15 steps are 0.3 s, in which a free car would travel 7.5 m; the wall's centre is only 4
        // m away, so the contact is certain to fall inside this run.
        steps(15);
        const std::vector<vec3> after = vertsOf(car);
        size_t moved = 0;
        // The comparison adds 0 or 1 per vertex. Using one index for both lists relies on a dent
        // moving vertices without adding or reordering them.
        for (size_t i = 0; i < before.size(); ++i) moved += glm::distance(before[i], after[i]) > 1e-4f;
        const bool concrete = std::string(tag) == "Concrete";
        if (concrete) {
            EXPECT_EQ(moved, 0u);
            EXPECT_TRUE(Log::captured().empty());
        } else {
            EXPECT_GT(moved, 10u);
            EXPECT_FALSE(Log::captured().empty());
            EXPECT_EQ(Log::captured().front(), "Collision Entered");
            // Dents are at the front (+z) face, pushed inward.
            for (size_t i = 0; i < before.size(); ++i)
                if (glm::distance(before[i], after[i]) > 1e-4f) {
                    ASSERT_LT(after[i].z, before[i].z + 1e-4f) << i;
                }
        }
        // The collider that was already there is refreshed in place; a dent must not leave a
        // second one beside it.
        EXPECT_EQ(car->findChild("body")->getComponents<MeshCollider>().size(), 1u) << tag;
        EXPECT_TRUE(collider->enabled());
        EXPECT_FALSE(collider->meshChanged()) << tag;  // the shape follows the dented mesh
    }
}

TEST_F(CollisionGlueTest, OnMeshForceFromElsewhereAddsAMeshColliderOnce) {
    Object* prop = world().createObject("Prop");
    auto* mf = prop->addComponent<MeshFilter>();
    mf->primitive = "subdividedBox";
    auto* dmg = prop->addComponent<MeshDamage>();
    steps(1);
    // Beginning alone adds no collider. It comes with the first call of OnMeshForce.
    EXPECT_EQ(prop->getComponent<MeshCollider>(), nullptr);
    const uint32_t version = mf->mesh()->version;
    dmg->OnMeshForce(vec4(0.5f, 0.5f, 0.5f, -1.f));  // moves nothing, still gets a collider
    EXPECT_EQ(mf->mesh()->version, version);
    ASSERT_NE(prop->getComponent<MeshCollider>(), nullptr);
    dmg->OnMeshForce(vec3(0.5f), 1.f);
    EXPECT_GT(mf->mesh()->version, version);
    EXPECT_EQ(prop->getComponents<MeshCollider>().size(), 1u);
}

TEST_F(CollisionGlueTest, CollisionDetectionLogsEveryCollision) {
    Object* b = ball("Ball", vec3(0, 0, 0));
    b->addComponent<vehicle::CollisionDetection>();
    staticBox("Wall", vec3(0, 0, 2), vec3(4, 4, 0.5f));
    rbOf(b)->setVelocity(vec3(0, 0, 10));
    steps(20);
    // The loop below would pass on an empty log, so a missed contact has to fail here.
    ASSERT_FALSE(Log::captured().empty());
    for (const auto& l : Log::captured()) EXPECT_EQ(l, "Colliding");
}

TEST_F(CollisionGlueTest, TrafficCollidesOnlyAfterOneSecondOfGameTime) {
    Object* traffic = staticBox("TrafficCar", vec3(0, 0, 5), vec3(2, 2, 4));
    auto* box = traffic->getComponent<BoxCollider>();
    box->setEnabled(false);
    auto* glue = world().createObject("Glue")->addComponent<EnableTrafficColliders>();
    glue->trafficCars = {box};
    Object* player = ball("Player", vec3(0, 0, -2), 0.5f);
    auto* hooks = player->addComponent<HookLog>();
    rbOf(player)->setVelocity(vec3(0, 0, 20));  // through the traffic car by 0.6 s
    // 40 steps are 0.8 s, still short of the delay. An unhindered player is then at z = -2 + 20 *
    // 0.8 = 14, beyond the traffic car.
    steps(40);
    EXPECT_EQ(hooks->contacts, 0);
    EXPECT_GT(player->position().z, 9.f);
    EXPECT_FALSE(box->enabled());
    // The component begins in frame 1 and a second is 50 steps, so the switch falls at frame 51,
    // which is 40 + 11.
    steps(11);  // one second after the component began, in the first frame
    EXPECT_TRUE(box->enabled());
    player->setPosition(vec3(0, 0, -2));
    rbOf(player)->setVelocity(vec3(0, 0, 20));
    // The same shot without an obstacle would reach z = 10 after 0.6 s. Ending below 3 means the
    // player was stopped at the near side of the box, which is centred at z = 5 and 4 long.
    steps(30);
    EXPECT_GT(hooks->contacts, 0);
    EXPECT_LT(player->position().z, 3.f);
}

TEST_F(CollisionGlueTest, WithTimeStoppedTheTrafficCollidersStayOff) {
    Object* traffic = staticBox("TrafficCar", vec3(0, 0, 5), vec3(2, 2, 4));
    auto* box = traffic->getComponent<BoxCollider>();
    box->setEnabled(false);
    world().createObject("Glue")->addComponent<EnableTrafficColliders>()->trafficCars = {box};
    Time::setTimeScale(0.f);
    steps(500);  // ten seconds of real time
    EXPECT_FALSE(box->enabled());
    Time::setTimeScale(1.f);
    // The delay counts game time only, so the 500 frozen steps contribute nothing: 49 steps make
    // 0.98 s, and two more make 1.02 s.
    steps(49);
    EXPECT_FALSE(box->enabled());
    steps(2);
    EXPECT_TRUE(box->enabled());
}

}  // namespace
}  // namespace kerb::test
