// The autopilot on the flat test scene with real physics: it finds the route by tags, follows
// hint waypoints and their speeds, backs off walls, rights a car on its roof, yields to crossing
// traffic, and drives only through the vehicle's input component.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../vehicles/VehicleFixture.h"
#include "platform/automation/Autopilot.h"
#include "platform/automation/AutopilotHint.h"
#include "platform/automation/Console.h"
#include "platform/core/SceneLoader.h"
#include "TestEngine.h"

namespace kerb::test {
namespace {

// What a game's route does with the volumes the vehicle drives into: a checkpoint goes out and
// the next one of the chain shows; a finish volume ends the run; a fail volume is remembered.
class ChainRoute : public Component {
public:
    std::vector<ObjectRef> chain;  // checkpoints in order, then the finish
    int passed = 0;
    bool finished = false;
    bool failed = false;
    void onZoneEnter(Collider& other) override {
        Object& o = other.object();
        if (o.compareTag("Fail")) failed = true;
        if (o.compareTag("Finish")) finished = true;
        if (!o.compareTag("CheckPoint")) return;
        o.setActive(false);
        ++passed;
        if (passed < static_cast<int>(chain.size()))
            if (Object* next = chain[passed].get()) next->setActive(true);
    }
};

// Moves its object along +X at a fixed speed, the way the game's traffic is driven (transform
// moves on a kinematic body).
class Slider : public Component {
public:
    float speed = 10.f;
    void onFrame() override { object().translate(vec3(speed * Time::delta(), 0.f, 0.f)); }
};

// Sends steering 0 every frame, as the on-screen wheel does while nobody touches it.
class IdleWheel : public Component {
public:
    Ref<VehicleStandardInput> input;
    void onFrame() override {
        if (VehicleStandardInput* in = input.get()) in->SetSteerInput(0.f);
    }
};

class AutopilotTest : public VehicleTest {
protected:
    void SetUp() override {
        VehicleTest::SetUp();
        Autopilot::get().tuning = AutopilotTuning{};
        loadFlat();
        route = car(1)->addComponent<ChainRoute>();
    }
    void TearDown() override {
        Autopilot::get().setOn(false);
        VehicleTest::TearDown();
    }
    // A trigger volume standing on the ground, 14 m across like the game's gates.
    static Object* gate(const std::string& name, const std::string& tag, vec3 at, bool active = true, float yaw = 0.f) {
        Object* o = staticBox(name, at + vec3(0, 2, 0), {14, 4, 2}, true);
        o->setTag(tag);
        o->setEulerAngles({0, yaw, 0});
        o->setActive(active);
        return o;
    }
    void chain(std::vector<Object*> gates) {
        for (Object* g : gates) route->chain.emplace_back(g);
    }
    // Runs headless-style frames (1/60 s) until the finish or `seconds` run out; true on finish.
    bool driveUntilFinished(float seconds, const std::function<void()>& eachFrame = {}) {
        for (int i = 0; i < static_cast<int>(seconds * 60.f); ++i) {
            test::engine().frame(1.f / 60.f);
            if (eachFrame) eachFrame();
            if (route->finished) return true;
        }
        return false;
    }
    static AutopilotHint* hint(Object* target, std::vector<AutopilotWaypoint> wps, float arrive = 0.f) {
        auto* h = world().createObject("Hint" + target->name())->addComponent<AutopilotHint>();
        h->target = target;
        h->waypoints = std::move(wps);
        h->arriveSpeed = arrive;
        return h;
    }
    ChainRoute* route = nullptr;
};

TEST_F(AutopilotTest, DrivesThroughTheActiveCheckpointsInTurnToTheFinish) {
    Object* a = gate("A", "CheckPoint", {0, 0, 50});
    Object* b = gate("B", "CheckPoint", {40, 0, 110}, false, 40);
    Object* c = gate("C", "CheckPoint", {10, 0, 170}, false, -30);
    Object* end = gate("End", "Finish", {-20, 0, 220}, false);
    chain({a, b, c, end});
    Autopilot::get().setOn(true);
    ASSERT_TRUE(driveUntilFinished(40.f));
    EXPECT_EQ(route->passed, 3);
    EXPECT_EQ(Autopilot::get().status().checkpointsPassed, 3);
    EXPECT_EQ(Autopilot::get().status().resets, 0);
    EXPECT_EQ(Autopilot::get().status().target, "End");
    int passedLines = 0;
    for (const auto& l : Log::captured()) passedLines += l.starts_with("autopilot: checkpoint ") ? 1 : 0;
    EXPECT_EQ(passedLines, 3);
}

TEST_F(AutopilotTest, AHintLeadsRoundWhatTheStraightLineWouldCross) {
    // A fail volume sits on the straight line to the target; the hint goes round it on the left.
    struct Case {
        bool withHint;
        bool entersFail;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.withHint ? "with the hint" : "without a hint");
        TearDown();
        SetUp();
        Object* pit = staticBox("Pit", {0, 1, 60}, {10, 2, 20}, true);
        pit->setTag("Fail");
        Object* end = gate("End", "Finish", {0, 0, 110});
        chain({end});
        if (k.withHint) {
            // Built from scene text, the way a level file carries it.
            auto b = SceneBuild::fromText(R"({"objects": [{"name": "Hints", "children": [{"name": "ToEnd",
                "components": [{"type": "AutopilotHint", "target": "End",
                  "waypoints": [{"position": [-14, 0, 45], "radius": 10}, {"position": [-14, 0, 75], "speed": 14}]}]}]}]})",
                                          "hint");
            b->allowWorldRefs();
            ASSERT_TRUE(b->run()) << b->error();
            b->commit();
        }
        Autopilot::get().setOn(true);
        ASSERT_TRUE(driveUntilFinished(30.f));
        EXPECT_EQ(route->failed, k.entersFail);
    }
}

TEST_F(AutopilotTest, SlowsToTheHintSpeedAtAWaypointAndPicksUpAfter) {
    Object* end = gate("End", "Finish", {0, 0, 260});
    chain({end});
    hint(end, {{vec3(0, 0, 150), 8.f, 0.f}});
    Autopilot::get().setOn(true);
    float before = 0.f, at = -1.f, after = 0.f;
    ASSERT_TRUE(driveUntilFinished(40.f, [&] {
        const float z = car(1)->position().z, v = controller(1)->currentSpeed;
        if (z < 100.f) before = std::max(before, v);
        if (at < 0.f && z >= 150.f) at = v;
        if (z > 150.f) after = std::max(after, v);
    }));
    EXPECT_GT(before, 16.f);
    EXPECT_NEAR(at, 8.f, 1.5f);
    EXPECT_GT(after, 14.f);
}

TEST_F(AutopilotTest, BacksOffAWallItIsPushingAgainstThenAsksForAReset) {
    // A wall right across the road: pushing on gets nowhere, so it reverses out, tries again, and
    // after the set number of tries has the kit reset the car.
    staticBox("Wall", {0, 1.5f, 8.f}, {40, 3, 1});
    Object* end = gate("End", "Finish", {0, 0, 40});
    chain({end});
    Autopilot::get().setOn(true);
    float slowest = 0.f;
    driveUntilFinished(30.f, [&] { slowest = std::min(slowest, controller(1)->currentSpeed); });
    int backOffs = 0, resets = 0;
    for (const auto& l : Log::captured()) {
        backOffs += l == "autopilot: backing off";
        resets += l == "autopilot: vehicle reset (stuck)";
    }
    const AutopilotTuning t;
    EXPECT_GE(backOffs, t.backOffsBeforeReset);
    EXPECT_GE(resets, 1);
    EXPECT_LT(slowest, -1.f);  // it did reverse
    EXPECT_LT(car(1)->position().z, 8.f);  // and never got through
}

TEST_F(AutopilotTest, RightsAVehicleLeftOnItsRoof) {
    Object* end = gate("End", "Finish", {0, 0, 60});
    chain({end});
    car(1)->setPosition({0, 1.5f, 0});
    car(1)->setEulerAngles({0, 0, 180});
    steps(30);
    ASSERT_LT(car(1)->up().y, 0.f);
    Autopilot::get().setOn(true);
    ASSERT_TRUE(driveUntilFinished(20.f));
    EXPECT_GE(Autopilot::get().status().resets, 1);
}

TEST_F(AutopilotTest, WaitsForCrossingTrafficInsteadOfDrivingIntoIt) {
    // A kinematic car crosses the road at 10 m/s, timed to meet the autopilot at z = 70.
    Object* end = gate("End", "Finish", {0, 0, 130});
    chain({end});
    Object* traffic = staticBox("Traffic", {-60, 0.9f, 70}, {4.2f, 1.5f, 1.8f});
    auto* rb = traffic->addComponent<Rigidbody>();
    rb->isKinematic = true;
    rb->mass = 1200.f;
    traffic->addComponent<Slider>()->speed = 10.f;
    auto* hits = traffic->addComponent<HookLog>();
    Autopilot::get().setOn(true);
    float closest = 1e9f, slowest = 1e9f;
    ASSERT_TRUE(driveUntilFinished(40.f, [&] {
        const vec3 d = car(1)->position() - traffic->position();
        closest = std::min(closest, std::sqrt(d.x * d.x + d.z * d.z));
        if (car(1)->position().z > 30.f && car(1)->position().z < 65.f)
            slowest = std::min(slowest, controller(1)->currentSpeed);

    }));
    EXPECT_EQ(hits->contacts, 0);
    EXPECT_GT(closest, 3.f);
    EXPECT_LT(slowest, 6.f);  // it did wait
}

TEST_F(AutopilotTest, DrivesThroughTheInputComponentEvenWithTheWheelResetEveryFrame) {
    Object* end = gate("End", "Finish", {45, 0, 60}, true, 90);
    chain({end});
    world().createObject("Wheel")->addComponent<IdleWheel>()->input = input(1);
    Autopilot::get().setOn(true);
    frames(60);
    EXPECT_GT(input(1)->MyRaceInput, 0.f);
    EXPECT_GT(input(1)->lastReading().steer, 0.2f);  // the kit saw the autopilot's steering
    ASSERT_TRUE(driveUntilFinished(20.f));
    Autopilot::get().setOn(false);
    EXPECT_EQ(input(1)->MyRaceInput, 0.f);
    EXPECT_EQ(input(1)->MySteerInput, 0.f);
}

TEST_F(AutopilotTest, TheSameRunRepeatsExactly) {
    auto run = [&] {
        Object* a = gate("A", "CheckPoint", {20, 0, 60}, true, 30);
        Object* end = gate("End", "Finish", {-10, 0, 140}, false);
        chain({a, end});
        Autopilot::get().setOn(true);
        int frame = 0;
        while (!route->finished && frame < 60 * 30) {
            test::engine().frame(1.f / 60.f);
            ++frame;
        }
        return std::make_pair(frame, car(1)->position());
    };
    const auto first = run();
    TearDown();
    SetUp();
    const auto second = run();
    EXPECT_LT(first.first, 60 * 30);
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
}

TEST_F(AutopilotTest, PathDropsWaypointsBehindAndRoundsCorners) {
    Object* end = gate("End", "Finish", {60, 0, 60});
    chain({end});
    hint(end, {{vec3(0, 0, -30), 0.f, 0.f}, {vec3(0, 0, 60), 0.f, 12.f}});
    Autopilot::get().setOn(true);
    frames(2);
    const std::vector<vec3>& p = Autopilot::get().path();
    ASSERT_GE(p.size(), 4u);
    for (const vec3& q : p) EXPECT_GT(q.z, -1.f);  // the waypoint behind the car is gone
    // The right-angle corner at (0, 60) is cut on an arc of 12 m: no point reaches the corner.
    for (const vec3& q : p) EXPECT_GT(glm::length(vec3(q.x, 0, q.z) - vec3(0, 0, 60)), 3.f);
    EXPECT_NEAR(p.back().x, 60.f, 0.01f);
}

TEST_F(AutopilotTest, ConsoleTurnsItOnAndOffAndReportsIt) {
    gate("End", "Finish", {0, 0, 80});
    Console c(test::consoleHost());
    std::ostringstream out;
    c.setOutput(out);
    std::istringstream in("autopilot on\nframes 30\nautopilot status\nautopilot off\nautopilot sideways\nautopilot\n");
    EXPECT_NE(c.run(in, "test"), 0);
    const std::string text = out.str();
    EXPECT_NE(text.find("autopilot = on driving, target \"End\""), std::string::npos) << text;
    EXPECT_NE(text.find("FAIL line 5: autopilot sideways: unknown argument 'sideways'"), std::string::npos) << text;
    EXPECT_NE(text.find("FAIL line 6: autopilot: usage: autopilot on|off|status"), std::string::npos) << text;
    EXPECT_NE(text.find("4 passed, 2 failed"), std::string::npos) << text;
    EXPECT_FALSE(Autopilot::get().on());
}

}  // namespace
}  // namespace kerb::test
