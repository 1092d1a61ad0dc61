// Props held until they are hit hard: a car-sized body against a held post, below and above the
// post's threshold, and against one that gives way at the first touch.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "TestEngine.h"
#include "platform/physics/Breakable.h"

namespace kerb::test {
namespace {

// What the post's own hooks see when the hit reaches them.
class PostLog : public Component {
public:
    int contacts = 0;
    bool kinematicAtHit = true, brokenAtHit = false;
    void onContact(const Collision&) override {
        ++contacts;
        kinematicAtHit = object().getComponent<Rigidbody>()->isKinematic;
        brokenAtHit = object().getComponent<Breakable>()->broken;
    }
};

class BreakableTest : public PhysicsTest {
public:
    static constexpr vec3 kCarSize{2.f, 1.5f, 4.5f};
    static Object* post(vec3 at, float breakMomentum, float absorbedSpeed) {
        Object* o = staticBox("Post", at, {0.3f, 6.f, 0.3f});
        auto* rb = o->addComponent<Rigidbody>();
        rb->mass = 150.f;
        rb->isKinematic = true;
        auto* bk = o->addComponent<Breakable>();
        bk->breakMomentum = breakMomentum;
        bk->absorbedSpeed = absorbedSpeed;
        return o;
    }
    static Object* car(float mass, CollisionDetection detection) {
        Object* o = staticBox("Car", {0.f, 0.f, 0.f}, kCarSize);
        auto* rb = o->addComponent<Rigidbody>();
        rb->mass = mass;
        rb->useGravity = false;
        rb->collisionDetection = detection;
        return o;
    }
};

TEST_F(BreakableTest, AHeldPostStopsASlowHitAndGivesWayToAHardOne) {
    struct Case {
        const char* name;
        float mass, speed;  // the hitter: kg, m/s
        float breakMomentum, absorbedSpeed;
        CollisionDetection detection;
        bool breaks;
        float minAfter, maxAfter;  // the hitter's speed a second after the hit, m/s
    };
    const Case cases[] = {
        // 1200 kg at 4 m/s is 4800 kg·m/s, under 9000: a wall.
        {"slow car", 1200.f, 4.f, 9000.f, 2.5f, CollisionDetection::Discrete, false, -1.f, 0.5f},
        {"slow car, swept", 1200.f, 4.f, 9000.f, 2.5f, CollisionDetection::Continuous, false, -1.f, 0.5f},
        // At 14 m/s (50 km/h) it breaks: 2.5 m/s absorbed, then the loose 150 kg post, struck at
        // its middle, takes its share: (14 - 2.5) x 1200 / 1350 = 10.2 m/s.
        {"fast car", 1200.f, 14.f, 9000.f, 2.5f, CollisionDetection::Discrete, true, 9.8f, 10.6f},
        {"fast car, swept", 1200.f, 14.f, 9000.f, 2.5f, CollisionDetection::Continuous, true, 9.8f, 10.6f},
        {"very fast car, swept", 1200.f, 40.f, 9000.f, 2.5f, CollisionDetection::Continuous, true, 32.5f, 34.f},
        // As fast, but light: the momentum decides, not the speed.
        {"flying crate", 10.f, 14.f, 9000.f, 2.5f, CollisionDetection::Discrete, false, -1.f, 0.5f},
        // Held only until touched: even a crawl knocks it loose, at almost no cost.
        {"first touch", 1200.f, 1.f, 0.f, 0.f, CollisionDetection::Discrete, true, 0.85f, 1.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::engine().reset();
        Object* p = post({0.f, 0.f, 3.f}, c.breakMomentum, c.absorbedSpeed);
        auto* log = p->addComponent<PostLog>();
        Object* hitter = car(c.mass, c.detection);
        auto* hitterLog = hitter->addComponent<HookLog>();
        steps(150);  // long enough for the still post to fall asleep
        rbOf(hitter)->setVelocity({0.f, 0.f, c.speed});
        steps(50);
        const float after = rbOf(hitter)->velocity().z;
        EXPECT_GE(after, c.minAfter);
        EXPECT_LE(after, c.maxAfter);
        const Breakable* bk = p->getComponent<Breakable>();
        EXPECT_EQ(bk->broken, c.breaks);
        EXPECT_EQ(rbOf(p)->isKinematic, !c.breaks);
        // The hit is a contact on both sides, whether or not it broke the post.
        EXPECT_GE(hitterLog->contacts, 1);
        ASSERT_GE(log->contacts, 1);
        EXPECT_EQ(log->kinematicAtHit, !c.breaks) << "the hooks find a broken post loose";
        EXPECT_EQ(log->brokenAtHit, c.breaks);
        if (c.breaks) {
            EXPECT_GT(hitter->position().z, 3.f - kCarSize.z / 2.f) << "on past where it would have stopped";
            EXPECT_GT(glm::length(p->position() - vec3(0.f, 0.f, 3.f)), 0.3f) << "knocked away";
        } else {
            EXPECT_LT(hitter->position().z, 3.f - kCarSize.z / 2.f) << "stopped in front of it";
            EXPECT_EQ(p->position(), vec3(0.f, 0.f, 3.f));
        }
    }
}

// Broken once is broken for good: a second body pushes the loose post, the threshold is gone.
// Cleared (and held again), it stands firm again.
TEST_F(BreakableTest, ABrokenPostStaysLooseUntilMadeWholeAgain) {
    Object* p = post({0.f, 0.f, 3.f}, 9000.f, 2.5f);
    Object* hitter = car(1200.f, CollisionDetection::Discrete);
    steps(1);
    rbOf(hitter)->setVelocity({0.f, 0.f, 14.f});
    steps(50);
    ASSERT_TRUE(p->getComponent<Breakable>()->broken);

    test::engine().reset();
    p = post({0.f, 0.f, 3.f}, 9000.f, 2.5f);
    hitter = car(1200.f, CollisionDetection::Discrete);
    p->getComponent<Breakable>()->broken = true;
    rbOf(p)->setKinematic(false);
    rbOf(p)->useGravity = false;
    steps(1);
    rbOf(hitter)->setVelocity({0.f, 0.f, 3.f});
    steps(50);
    EXPECT_GT(p->position().z, 4.f) << "a loose post is pushed along, whatever the speed";
    EXPECT_GT(rbOf(hitter)->velocity().z, 2.f);

    p->setPosition({0.f, 0.f, 12.f});
    p->setRotation(quat(1.f, 0.f, 0.f, 0.f));
    rbOf(p)->setKinematic(true);
    p->getComponent<Breakable>()->broken = false;
    steps(250);
    EXPECT_LT(hitter->position().z, 12.f - kCarSize.z / 2.f) << "whole again: 1200 kg at 3 m/s is stopped";
    EXPECT_LT(rbOf(hitter)->velocity().z, 0.5f);
    EXPECT_EQ(p->position(), vec3(0.f, 0.f, 12.f));
    EXPECT_FALSE(p->getComponent<Breakable>()->broken);
}

}  // namespace
}  // namespace kerb::test
