// The shipped free roam: the arrows lead a car along a way it can drive to the gate, one
// waypoint at a time, while the label keeps counting the metres to the gate itself.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../platform/core/CoreFixture.h"
#include "freemode/FollowTarget.h"
#include "freemode/FreeModeGameManager.h"
#include "freemode/GateRoute.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

class GateRouteTest : public ShippedScenesTest {
protected:
    void SetUp() override {
        ShippedScenesTest::SetUp();
        keys::TutorialDone.write(1);
        ASSERT_TRUE(SceneManager::get().loadNow("FreeMode").ok());
        frames(2);
        route = world().findComponent<GateRoute>();
        const FreeModeGameManager* m = FreeModeGameManager::instance.get();
        car = m ? m->target.get() : nullptr;
        gate = world().findByPath("FinishPoint");
        ASSERT_TRUE(route && car && gate);
        ASSERT_EQ(route->arrows.size(), 2u);  // the chase view's and the dashboard's (now in the car)
        chase = route->arrows[0].get();
        dash = route->arrows[1].get();
        ASSERT_TRUE(chase && dash);
        ASSERT_EQ(chase->path(), "Main Camera/EndPointArrow");
        ASSERT_GE(route->waypoints.size(), 3u);
        ASSERT_EQ(route->waypoints.back().get(), gate);
    }
    void place(vec3 at) {
        car->setPosition({at.x, car->position().y, at.z});
        if (Rigidbody* rb = car->getComponent<Rigidbody>()) rb->setVelocity(vec3(0.f));
        frames(2);
    }
    void expectPointedAt(const Object* w, const std::string& why) {
        for (const Object* a : {chase, dash}) EXPECT_EQ(a->getComponent<FollowTarget>()->target.get(), w) << why;
        const vec3 f = chase->forward();
        const vec3 d = w->position() - chase->position();
        const float off = glm::degrees(std::atan2(f.x, f.z) - std::atan2(d.x, d.z));
        EXPECT_NEAR(std::remainder(off, 360.f), 0.f, 1.f) << why;
    }
    std::string label() const {
        return world().findByPath("CareerHUD/GateDistance")->getComponent<Text>()->text;
    }
    /// The start point, then every waypoint up to the gate.
    std::vector<vec3> way() const {
        std::vector<vec3> w{world().findByPath("levelstart")->position()};
        for (const ObjectRef& o : route->waypoints) w.push_back(o.get()->position());
        return w;
    }
    /// Every leg the arrows lead along: the way's, and the far ramp's up to the gate.
    std::vector<std::pair<vec3, vec3>> legs() const {
        const std::vector<vec3> w = way();
        std::vector<std::pair<vec3, vec3>> l;
        for (std::size_t i = 0; i + 1 < w.size(); ++i) l.emplace_back(w[i], w[i + 1]);
        if (const Object* back = route->backFoot.get()) l.emplace_back(back->position(), gate->position());
        return l;
    }
    std::string gateMetres() const {
        return "GATE " + std::to_string(std::lround(glm::length(gate->position() - car->position()))) + " m";
    }
    GateRoute* route = nullptr;
    Object* car = nullptr;
    Object* chase = nullptr;
    Object* dash = nullptr;
    Object* gate = nullptr;
};

TEST_F(GateRouteTest, FromTheStartEachWaypointNearedHandsOnToTheNextUpToTheGate) {
    expectPointedAt(route->waypoints.front().get(), "at the start");
    const vec3 ahead = route->waypoints.front().get()->position() - car->position();
    const float turn = glm::degrees(std::atan2(car->forward().x, car->forward().z) - std::atan2(ahead.x, ahead.z));
    EXPECT_NEAR(std::remainder(turn, 360.f), 0.f, 5.f) << "the car starts facing the way the arrow points";
    EXPECT_EQ(label(), gateMetres()) << "the label counts to the gate, not to the waypoint";

    place(car->position() + vec3(0.f, 0.f, 5.f));
    expectPointedAt(route->waypoints.front().get(), "a few metres on, still far from the first");

    for (std::size_t i = 0; i + 1 < route->waypoints.size(); ++i) {
        const Object* w = route->waypoints[i].get();
        place(w->position() + vec3(route->reach * 0.6f, 0.f, 0.f));
        expectPointedAt(route->waypoints[i + 1].get(), "near " + w->name());
        EXPECT_EQ(label(), gateMetres()) << "near " << w->name();
    }
    place(gate->position() + vec3(0.f, 0.f, -30.f));
    expectPointedAt(gate, "the gate is never passed");
}

TEST_F(GateRouteTest, ACarThatFindsItsOwnWayOnIsNotSentBack) {
    const vec3 a = route->waypoints[0].get()->position();
    const vec3 b = route->waypoints[1].get()->position();
    place(glm::mix(a, b, 0.5f) + vec3(0.f, 0.f, -route->reach * 0.5f));
    expectPointedAt(route->waypoints[1].get(), "turned off early, beside the first leg");
    route->current = 0;  // back at the start of the route
    place(a + vec3(20.f, 0.f, 0.f) + glm::normalize(b - a) * 10.f);  // 8 m past the boulevard's edge
    expectPointedAt(route->waypoints[1].get(), "went round the first waypoint wide, on the grass beside the way");

    const std::size_t last = route->waypoints.size() - 1;
    const Object* foot = route->waypoints[last - 1].get();
    place(foot->position());
    expectPointedAt(gate, "near the last waypoint before the gate");
    place(route->waypoints.front().get()->position());
    expectPointedAt(foot, "driving back to the start: on to the ramp's foot, which lies the same way");
}

// Past the ramp's foot the arrow points at the gate only from the legs of the deck's two ramps
// or from the deck: from beside the deck a straight line to the gate would end at its side.
TEST_F(GateRouteTest, TheGateIsPointedAtOnlyFromItsRampsOrItsDeck) {
    ASSERT_TRUE(route->backFoot.get()) << "the deck has a ramp beyond the gate too";
    const std::size_t last = route->waypoints.size() - 1;
    const Object* foot = route->waypoints[last - 1].get();
    const vec3 g = gate->position(), f = foot->position();
    const vec3 along = glm::normalize(vec3(g.x - f.x, 0.f, g.z - f.z)), across(along.z, 0.f, -along.x);
    struct Case {
        vec3 at;
        const Object* pointed;
        const char* why;
    } cases[] = {
        {glm::mix(f, g, 0.5f), gate, "half way up the ramp"},
        {g + along * 5.f, gate, "on the deck past the gate line"},
        {glm::mix(f, g, 0.6f) + across * 20.f, foot, "in the corner beside the ramp, under the deck's side"},
        {glm::mix(f, g, 0.6f) - across * 20.f, foot, "in the corner on the other side"},
        {g + along * 40.f, gate, "behind the deck, at the foot of its far ramp"},
        {g + along * 30.f + across * 25.f, foot, "behind the deck, off to the side"},
        {g + along * 40.f + across * 30.f, route->backFoot.get(), "well beyond the deck: to the far ramp's foot"},
        {g + across * 13.f, foot, "by the deck's side wall, level with the gate"},
        {glm::mix(f, g, 0.5f) + across * 3.f, gate, "back on the ramp, a little off its middle"},
    };
    place(f);
    expectPointedAt(gate, "at the ramp's foot");
    for (const Case& c : cases) {
        place(c.at);
        expectPointedAt(c.pointed, c.why);
    }
}

// Each leg, from the start point through the waypoints, keeps a car's width clear of every
// building of the town, so a player who follows the arrow does not meet one.
TEST_F(GateRouteTest, NoLegCrossesABuilding) {
    const std::vector<vec3> way = this->way();
    int buildings = 0;
    for (Object* b : world().findByPath("Town/Props")->children()) {
        if (b->name().rfind("Building", 0) != 0) continue;
        ++buildings;
        const vec3 c = b->position();
        const vec3 half = b->localScale() * 0.5f + vec3(2.5f);  // half a car and some room
        for (std::size_t i = 0; i + 1 < way.size(); ++i)
            for (float t = 0.f; t <= 1.f; t += 0.002f) {
                const vec3 p = glm::mix(way[i], way[i + 1], t);
                const bool inside = std::abs(p.x - c.x) < half.x && std::abs(p.z - c.z) < half.z;
                ASSERT_FALSE(inside) << "leg " << i << " meets " << b->name() << " at x " << p.x << " z " << p.z;
            }
    }
    EXPECT_GT(buildings, 20);
}

namespace {
// A surface with grass on it is the open field, not a road.
bool grass(const Object& o) {
    for (const Object* c : o.children())
        if (const MeshRenderer* r = c->getComponent<MeshRenderer>(); r && r->texture == "grass") return true;
    return false;
}

// Where a car driven straight from `from` to `to` would leave the road or meet something that
// stops it, seen by rays from above across a strip a car wide with some room on either side;
// empty when nowhere. The surface may rise or fall only as a ramp does, so a kerb, kicker side,
// post, lamp, wall or fixed prop in the strip is found. Props a car knocks aside (dynamic bodies)
// are not in the rays' way.
std::string blockedBetween(vec3 from, vec3 to) {
    constexpr float kHalfWidth = 2.5f, kStep = 0.5f, kMaxRise = 0.15f;  // metres; a ramp climbs 0.09 a step
    const vec3 a(from.x, 0.f, from.z), b(to.x, 0.f, to.z);
    const float length = glm::length(b - a);
    const vec3 along = (b - a) / length, across(along.z, 0.f, -along.x);
    for (float side = -kHalfWidth; side <= kHalfWidth + 1e-3f; side += kStep) {
        float last = 0.f;
        for (float s = 0.f; s <= length; s += kStep) {
            const vec3 p = a + along * s + across * side;
            const std::string at = " at x " + std::to_string(p.x) + " z " + std::to_string(p.z);
            RaycastHit hit;
            if (!Physics::raycast(p + vec3(0.f, 60.f, 0.f), vec3(0.f, -1.f, 0.f), 80.f, hit,
                                  layers::Kinematic | layers::Static) || !hit.object())
                return "nothing under it" + at;
            if (grass(*hit.object())) return "leaves the road" + at;
            if (s > 0.f && std::abs(hit.point.y - last) > kMaxRise) return "meets " + hit.object()->path() + at;
            last = hit.point.y;
        }
    }
    return {};
}
}  // namespace

// Facing away from where the arrow points, the label says to turn back, in its own colour; facing
// the way again, it counts to the gate as before.
TEST_F(GateRouteTest, TheLabelSaysTurnBackWhileTheArrowPointsBehindTheCar) {
    const std::string ahead = label();
    ASSERT_EQ(ahead.rfind("GATE ", 0), 0u) << ahead;
    const quat facing = car->rotation();
    car->setRotation(glm::angleAxis(glm::pi<float>(), vec3(0.f, 1.f, 0.f)) * facing);
    frames(2);
    EXPECT_EQ(label().rfind("TURN BACK ", 0), 0u) << label();
    EXPECT_TRUE(label().ends_with(" m"));
    car->setRotation(facing);
    frames(2);
    EXPECT_EQ(label().rfind("GATE ", 0), 0u) << label();
}

// A car that holds to the arrow stays on road the whole way and meets nothing that stops it.
TEST_F(GateRouteTest, EveryLegIsPavedAndClearACarWideOnEitherSide) {
    const std::vector<std::pair<vec3, vec3>> legs = this->legs();
    EXPECT_GE(legs.size(), 4u);
    for (std::size_t i = 0; i < legs.size(); ++i)
        EXPECT_EQ(blockedBetween(legs[i].first, legs[i].second), "") << "leg " << i;
}

// The stunt lane beside the boulevard, driven straight up its middle at any speed, goes up each
// kicker, over a table as high and down the landing: no gap whose far wall stops a slow car.
TEST_F(GateRouteTest, TheStuntLaneRisesAndFallsOnlyAsRampsDo) {
    const Object* lane = world().findByPath("Park/Road/StuntLane");
    ASSERT_TRUE(lane);
    const vec3 half(0.f, 0.f, lane->localScale().z * 0.5f - 1.f);
    EXPECT_EQ(blockedBetween(lane->position() - half, lane->position() + half), "");
}

// The tutorial's course, driven from the start line through each marker, round the corner and to
// the gate, is road the whole way with nothing standing in it.
class TutorialCourseTest : public ShippedScenesTest {};

TEST_F(TutorialCourseTest, TheWayThroughTheMarkersIsPavedAndClear) {
    ASSERT_TRUE(SceneManager::get().loadNow("Tutorial").ok());
    frames(2);
    std::vector<vec3> way;
    for (const char* name : {"levelstart", "Markers/BrakeGate", "Markers/SteerGate", "Course/Corner",
                             "Markers/NitroGate", "FinishGate"}) {
        const Object* o = world().findByPath(name);
        ASSERT_TRUE(o) << name;
        way.push_back(o->position());
    }
    for (std::size_t i = 0; i + 1 < way.size(); ++i) EXPECT_EQ(blockedBetween(way[i], way[i + 1]), "") << "leg " << i;
}

}  // namespace
}  // namespace kerb::test
