// Rendered poses between the 50 Hz steps: a moving body's object is shown between its last two
// step poses for the late hooks and the picture, and is back at its step pose for everything else.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PhysicsFixture.h"
#include "platform/physics/PhysicsWorld.h"

namespace kerb::test {
namespace {

// Records where its object stands when the cameras would look at it.
class LateProbe : public Component {
public:
    std::vector<vec3> seen;
    vec3 moveTo{0.f};
    bool move = false;
    void onLateFrame() override {
        seen.push_back(object().position());
        if (move) object().setPosition(moveTo);
        move = false;
    }
};

class InterpolationTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        TypeRegistry::instance().add<LateProbe>("LateProbe");
        PhysicsWorld::get().setInterpolation(true);
    }
    void TearDown() override {
        PhysicsWorld::get().setInterpolation(true);
        PhysicsTest::TearDown();
    }
    // A ball gliding along x at 10 m/s with nothing in its way.
    static Object* glider() {
        Object* o = ball("Glider", {0, 10, 0});
        rbOf(o)->useGravity = false;
        o->addComponent<LateProbe>();
        steps(1);
        rbOf(o)->setVelocity({10, 0, 0});
        steps(1);
        return o;
    }
};

TEST_F(InterpolationTest, AGlidingBodyIsShownBetweenItsLastTwoStepPoses) {
    Object* o = glider();
    auto* probe = o->getComponent<LateProbe>();
    const float dt = 1.f / 144.f;  // frames well apart from the steps: every fraction of a step
    for (int i = 0; i < 60; ++i) {
        const float before = o->position().x;  // the step pose, as the game sees it
        test::engine().frame(dt);
        const float after = o->position().x;
        const float shown = probe->seen.back().x;
        const float fraction = world().stepFraction();
        if (after != before) {
            // A step ran: shown on the way from the previous step pose to this one.
            EXPECT_GE(shown, before - 1e-4f);
            EXPECT_LE(shown, after + 1e-4f);
            EXPECT_NEAR(shown, before + (after - before) * fraction, 1e-3f) << "frame " << i;
        } else {
            // No step this frame: further along the same last step.
            EXPECT_NEAR(shown, after - 10.f * kStep * (1.f - fraction), 1e-3f) << "frame " << i;
        }
        EXPECT_LE(shown, after + 1e-4f) << "never ahead of the physics";
    }
    // The gliding body keeps its speed: showing it in between never counted as a teleport.
    EXPECT_NEAR(rbOf(o)->velocity().x, 10.f, 1e-3f);
}

TEST_F(InterpolationTest, ShowingPosesChangesNothingTheGameComputes) {
    // The same drops and collisions with and without interpolation end in identical poses.
    auto run = [](bool on) {
        test::engine().reset();
        world().reset();
        Time::setFixedDelta(kStep);
        PhysicsWorld::get().setInterpolation(on);
        staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
        std::vector<Object*> balls;
        for (int i = 0; i < 4; ++i) balls.push_back(ball("B" + std::to_string(i), {i * 0.2f, 2.f + i * 0.7f, 0.1f * i}));
        for (Object* b : balls) b->addComponent<LateProbe>();
        for (int i = 0; i < 200; ++i) test::engine().frame(1.f / 75.f);
        std::vector<vec3> out;
        for (Object* b : balls) out.push_back(b->position());
        return out;
    };
    const auto with = run(true);
    const auto without = run(false);
    ASSERT_EQ(with.size(), without.size());
    for (size_t i = 0; i < with.size(); ++i) {
        EXPECT_EQ(with[i], without[i]) << "ball " << i;
    }
}

TEST_F(InterpolationTest, AMoveWhileShownIsATeleportTheNextStepTakes) {
    Object* o = glider();
    auto* probe = o->getComponent<LateProbe>();
    test::engine().frame(0.01f);
    probe->moveTo = vec3(50.f, 10.f, 0.f);
    probe->move = true;  // a late hook puts it elsewhere while its pose is shown
    test::engine().frame(0.01f);
    EXPECT_NEAR(o->position().x, 50.f, 1e-4f) << "kept where it was put, not put back";
    steps(1);
    EXPECT_NEAR(o->position().x, 50.f + 10.f * kStep, 1e-3f) << "the step took the move and glides on from there";
}

// Frames come faster than steps, so a body can be drawn before its first step, or after a
// teleport made between steps: it is shown where it stands (a new body was drawn on the way from
// the world's origin, 30 m off for a car placed at the free-roam start).
TEST_F(InterpolationTest, ABodyNewOrTeleportedBetweenStepsIsShownWhereItStands) {
    Object* o = ball("Late", {40, 10, -30});
    rbOf(o)->useGravity = false;
    auto* probe = o->addComponent<LateProbe>();
    RaycastHit hit;
    Physics::raycast({40, 20, -30}, {0, -1, 0}, 20.f, hit);  // a query builds the body at once
    test::engine().frame(0.01f);  // half a step: no step yet
    ASSERT_FALSE(probe->seen.empty());
    EXPECT_NEAR(glm::length(probe->seen.back() - vec3(40, 10, -30)), 0.f, 1e-4f) << "new";

    steps(2);
    test::engine().frame(0.01f);
    o->setPosition({-20, 10, 5});
    PhysicsWorld::get().teleport(*PhysicsWorld::get().bodyOf(*o->getComponent<Collider>()));
    test::engine().frame(0.005f);  // no step in this frame either
    EXPECT_NEAR(glm::length(probe->seen.back() - vec3(-20, 10, 5)), 0.f, 1e-4f) << "teleported";
}

}  // namespace
}  // namespace kerb::test
