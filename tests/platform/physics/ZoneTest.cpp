// Trigger volumes: enter and exit exactly once per passage, whoever moves, and an exit for a
// collider that stops existing inside.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace kerb::test {
namespace {

class ZoneTest : public PhysicsTest {};

TEST_F(ZoneTest, DynamicBodyPassingThroughEntersAndExitsOnceOnBothSides) {
    Object* zone = staticBox("Zone", {0, 5, 0}, {4, 4, 1}, true);
    auto* zoneLog = zone->addComponent<HookLog>();
    // The collider sits on a child of the body: the body's object hears about it too.
    Object* car = world().createObject("Car");
    car->setPosition({0, 5, -5});
    auto* rb = car->addComponent<Rigidbody>();
    rb->useGravity = false;
    auto* carLog = car->addComponent<HookLog>();
    Object* shell = world().createObject("Shell", car);
    shell->addComponent<BoxCollider>()->size = {1, 1, 1};
    auto* shellLog = shell->addComponent<HookLog>();
    steps(1);
    rb->setVelocity({0, 0, 10});
    steps(100);  // 20 m: through and well past

    EXPECT_GT(car->position().z, 5.f);
    EXPECT_EQ(zoneLog->events, (std::vector<std::string>{"enter:Shell", "exit:Shell"}));
    EXPECT_EQ(shellLog->events, (std::vector<std::string>{"enter:Zone", "exit:Zone"}));
    EXPECT_EQ(carLog->events, (std::vector<std::string>{"enter:Zone", "exit:Zone"}));
    // A trigger does not push: the body kept its speed.
    EXPECT_NEAR(rb->velocity().z, 10.f, 1e-3f);
}

TEST_F(ZoneTest, KinematicBodyTeleportedInAndOut) {
    Object* zone = staticBox("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto* zoneLog = zone->addComponent<HookLog>();
    Object* traffic = staticBox("Traffic", {10, 0, 0}, {1, 1, 1});
    auto* rb = traffic->addComponent<Rigidbody>();
    rb->isKinematic = true;
    auto* log = traffic->addComponent<HookLog>();
    steps(3);
    EXPECT_EQ(zoneLog->enters, 0);

    traffic->setPosition({0.5f, 0, 0});
    steps(3);
    EXPECT_EQ(zoneLog->enters, 1);
    EXPECT_EQ(log->enters, 1);
    EXPECT_EQ(zoneLog->exits, 0);
    // Moving about inside is not a new entry; the body stays frozen where code put it.
    traffic->setPosition({-0.5f, 0, 0});
    steps(3);
    EXPECT_EQ(zoneLog->enters, 1);
    EXPECT_EQ(traffic->position(), vec3(-0.5f, 0, 0));

    traffic->setPosition({10, 0, 0});
    steps(3);
    EXPECT_EQ(zoneLog->enters, 1);
    EXPECT_EQ(zoneLog->exits, 1);
    EXPECT_EQ(log->exits, 1);
}

TEST_F(ZoneTest, StaticColliderTeleportedIntoAMovingTriggerIsSeenByTheTriggerSide) {
    // A trigger carried by a kinematic body, and a static wall: the trigger side still reports.
    Object* carrier = world().createObject("Carrier");
    carrier->addComponent<Rigidbody>()->isKinematic = true;
    Object* sensor = world().createObject("Sensor", carrier);
    auto* box = sensor->addComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {2, 2, 2};
    auto* carrierLog = carrier->addComponent<HookLog>();
    staticBox("Wall", {0, 0, 10}, {1, 1, 1});
    steps(2);
    carrier->setPosition({0, 0, 10});
    steps(2);
    EXPECT_EQ(carrierLog->events, (std::vector<std::string>{"enter:Wall"}));
}

struct GoneCase {
    const char* name;
    void (*remove)(Object* ball);
    void (*restore)(Object* ball);  // nullptr when the collider is gone for good
};

class ColliderGoneTest : public ZoneTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(ColliderGoneTest, ColliderThatStopsExistingInsideExitsOnce) {
    const GoneCase& gc = GetParam();
    Object* zone = staticBox("Zone", {0, 0, 0}, {4, 4, 4}, true);
    auto* zoneLog = zone->addComponent<HookLog>();
    Object* b = ball("Ball", {0, 0, 0});
    rbOf(b)->isKinematic = true;
    steps(2);
    ASSERT_EQ(zoneLog->enters, 1);

    gc.remove(b);
    EXPECT_EQ(zoneLog->exits, 1) << "the exit is reported at once";
    steps(5);
    EXPECT_EQ(zoneLog->exits, 1);
    EXPECT_EQ(zoneLog->enters, 1);
    if (gc.restore) {
        gc.restore(b);
        steps(2);
        EXPECT_EQ(zoneLog->enters, 2) << "back inside, it enters again";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ColliderGoneTest,
    ::testing::Values(
        GoneCase{"disabled", [](Object* b) { b->getComponent<SphereCollider>()->setEnabled(false); },
                 [](Object* b) { b->getComponent<SphereCollider>()->setEnabled(true); }},
        GoneCase{"deactivated", [](Object* b) { b->setActive(false); }, [](Object* b) { b->setActive(true); }},
        GoneCase{"destroyed", [](Object* b) { world().destroy(b); world().flushDestroyed(); }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A hook that turns the trigger off while it is being reported: later reports of the same
// step must not reach anyone, and the pair leaves exactly once.
class Vanisher : public Component {
public:
    int enters = 0, exits = 0;
    void onZoneEnter(Collider& other) override {
        ++enters;
        other.object().setActive(false);
    }
    void onZoneExit(Collider&) override { ++exits; }
};

TEST_F(ZoneTest, TriggerDeactivatedFromItsOwnEnterHookIsReportedOnce) {
    Object* checkpoint = staticBox("CheckPoint", {0, 0, 0}, {4, 4, 4}, true);
    Object* car = world().createObject("Car");
    car->setPosition({0, 0, -6});
    auto* rb = car->addComponent<Rigidbody>();
    rb->useGravity = false;
    // Two colliders on the car overlap the checkpoint in the same step.
    for (float x : {-0.6f, 0.6f}) {
        Object* part = world().createObject("Part", car);
        part->setLocalPosition({x, 0, 0});
        part->addComponent<BoxCollider>()->size = {1, 1, 2};
    }
    auto* v = car->addComponent<Vanisher>();
    steps(1);
    rb->setVelocity({0, 0, 10});
    steps(60);
    EXPECT_EQ(v->enters, 1);
    EXPECT_EQ(v->exits, 1);
    EXPECT_FALSE(checkpoint->activeSelf());
}

}  // namespace
}  // namespace kerb::test
