// The shipped free roam: the arrows lead a car along a way it can drive to the gate, one
// waypoint at a time, while the label keeps counting the metres to the gate itself.
#include <gtest/gtest.h>

#include <algorithm>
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
    /// The car at rest at `at`, standing on whatever surface is there.
    void place(vec3 at) {
        car->setPosition(onSurface(at));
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
    /// Every leg the arrows lead along: the way's, each other ramp's up onto the deck, and the
    /// town's way out to the first waypoint.
    std::vector<std::pair<vec3, vec3>> legs() const {
        const std::vector<vec3> w = way();
        std::vector<std::pair<vec3, vec3>> l;
        for (std::size_t i = 0; i + 1 < w.size(); ++i) l.emplace_back(w[i], w[i + 1]);
        for (std::size_t i = 0; i < route->ramps.size(); ++i) {
            const Object* top = i < route->rampTops.size() ? route->rampTops[i].get() : gate;
            l.emplace_back(route->ramps[i].get()->position(), top->position());
        }
        std::vector<vec3> town;
        for (const ObjectRef& o : route->townWay) town.push_back(o.get()->position());
        town.push_back(route->waypoints.front().get()->position());
        for (std::size_t i = 0; i + 1 < town.size(); ++i) l.emplace_back(town[i], town[i + 1]);
        return l;
    }
    /// `at` raised onto whatever surface is under it, so a car placed there stands on it.
    static vec3 onSurface(vec3 at) {
        RaycastHit hit;
        if (Physics::raycast({at.x, 60.f, at.z}, vec3(0.f, -1.f, 0.f), 80.f, hit, layers::Kinematic | layers::Static))
            at.y = hit.point.y + 0.6f;
        return at;
    }
    const Object* pointedAt() const { return chase->getComponent<FollowTarget>()->target.get(); }
    /// Where the arrows point with the car at `at`: the route asked once, no frame run (for
    /// sweeps over many places).
    const Object* aimFrom(vec3 at) {
        car->setPosition(onSurface(at));
        route->onFrame();
        return pointedAt();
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

// The deck stands in a mound with a ramp on each side and sloped corners between them: near it
// the arrow points straight up the nearest ramp (at the gate from the south and north ones, at
// the deck's middle from the east and west ones, clear of the gate's posts); well off every ramp
// it points at the nearest ramp's foot, never at the gate across the field.
TEST_F(GateRouteTest, TheGateIsPointedAtOnlyFromItsRampsOrItsDeck) {
    ASSERT_EQ(route->ramps.size(), 3u) << "ramps up onto the deck from the north, east and west too";
    ASSERT_EQ(route->rampTops.size(), 3u);
    const std::size_t last = route->waypoints.size() - 1;
    const Object* foot = route->waypoints[last - 1].get();
    const Object *backFoot = route->ramps[0].get(), *eastFoot = route->ramps[1].get(), *westFoot = route->ramps[2].get();
    const Object *east = route->rampTops[1].get(), *west = route->rampTops[2].get();
    ASSERT_EQ(route->rampTops[0].get(), gate) << "the north ramp leads to the gate";
    const vec3 g = gate->position(), f = foot->position();
    const vec3 along = glm::normalize(vec3(g.x - f.x, 0.f, g.z - f.z)), across(along.z, 0.f, -along.x);
    struct Case {
        vec3 at;
        const Object* pointed;
        const char* why;
    } cases[] = {
        {glm::mix(f, g, 0.5f), gate, "half way up the south ramp"},
        {g + along * 5.f, gate, "on the deck past the gate line"},
        {glm::mix(f, g, 0.6f) + across * 20.f, gate, "in the corner beside the south ramp: up its sloped side"},
        {glm::mix(f, g, 0.6f) - across * 20.f, gate, "in the corner on the other side"},
        {g + along * 45.f, gate, "behind the deck, on its north ramp"},
        {g + along * 11.f + across * 25.f, east, "beside the deck on the east, level with its middle"},
        {g + along * 17.f + across * 40.f, east, "out on the grass east of the deck"},
        {g + along * 11.f - across * 25.f, west, "beside the deck on the west"},
        {g + along * 2.f + across * 30.f, east, "by the south-east corner, nearer the east ramp"},
        {g + along * 55.f + across * 50.f, eastFoot, "well beyond the deck to the north-east: to the east ramp's foot"},
        {g + along * 55.f - across * 55.f, westFoot, "well beyond it to the north-west: to the west ramp's foot"},
        {g + along * 57.f + across * 5.f, gate, "on the apron behind the north ramp"},
        {g - along * 110.f + across * 5.f, foot, "back down the park: to the south ramp's foot"},
        {g - along * 30.f + across * 75.f, eastFoot, "south-east of the deck on the grass: the east ramp is nearer"},
    };
    place(f);
    expectPointedAt(gate, "at the ramp's foot");
    for (const Case& c : cases) {
        place(c.at);
        expectPointedAt(c.pointed, c.why);
    }
    place(backFoot->position() + vec3(0.f, 0.f, 3.f));
    expectPointedAt(gate, "at the north ramp's foot");
}

// Each leg, from the start point through the waypoints, up the other ramps and out of the town,
// keeps a car's width clear of every building of the town, so a player who follows the arrow does
// not meet one.
TEST_F(GateRouteTest, NoLegCrossesABuilding) {
    const std::vector<std::pair<vec3, vec3>> legs = this->legs();
    int buildings = 0;
    for (Object* b : world().findByPath("Town/Props")->children()) {
        if (b->name().rfind("Building", 0) != 0) continue;
        ++buildings;
        const vec3 c = b->position();
        const vec3 half = b->localScale() * 0.5f + vec3(2.5f);  // half a car and some room
        for (std::size_t i = 0; i < legs.size(); ++i)
            for (float t = 0.f; t <= 1.f; t += 0.002f) {
                const vec3 p = glm::mix(legs[i].first, legs[i].second, t);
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
struct Strip {
    float halfWidth = 2.5f;  // metres: a car and some room on either side
    float maxRise = 0.15f;   // metres a step of half a metre: a ramp climbs 0.09, a kicker's side 0.17
    bool paved = true;       // grass counts as leaving the road
};

std::string blockedBetween(vec3 from, vec3 to, const Strip& strip = {}) {
    constexpr float kStep = 0.5f;
    const vec3 a(from.x, 0.f, from.z), b(to.x, 0.f, to.z);
    const float length = glm::length(b - a);
    const vec3 along = (b - a) / length, across(along.z, 0.f, -along.x);
    for (float side = -strip.halfWidth; side <= strip.halfWidth + 1e-3f; side += kStep) {
        float last = 0.f;
        for (float s = 0.f; s <= length; s += kStep) {
            const vec3 p = a + along * s + across * side;
            const std::string at = " at x " + std::to_string(p.x) + " z " + std::to_string(p.z);
            RaycastHit hit;
            if (!Physics::raycast(p + vec3(0.f, 60.f, 0.f), vec3(0.f, -1.f, 0.f), 80.f, hit,
                                  layers::Kinematic | layers::Static) || !hit.object())
                return "nothing under it" + at;
            if (strip.paved && grass(*hit.object())) return "leaves the road" + at;
            if (s > 0.f && std::abs(hit.point.y - last) > strip.maxRise) return "meets " + hit.object()->path() + at;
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

// Each kicker, table and landing of the stunt lane, driven across from the grass on one side to
// the other, slopes up from the grass and down again: no side stops a car dead.
TEST_F(GateRouteTest, TheKickersSlopeUpFromEitherSide) {
    const Object* lane = world().findByPath("Park/Road/StuntLane");
    ASSERT_TRUE(lane);
    const float x = lane->position().x;
    int crossed = 0;
    for (const char* part : {"Kicker", "Table", "Landing"})
        for (int i = 1; i <= 3; ++i) {
            const std::string name = "Park/Stunts/" + std::string(part) + std::to_string(i);
            const Object* o = world().findByPath(name);
            ASSERT_TRUE(o) << name;
            const float z = o->position().z;
            EXPECT_EQ(blockedBetween({x - 14.f, 0.f, z}, {x + 14.f, 0.f, z}, {1.f, 0.18f, false}), "") << name;
            ++crossed;
        }
    EXPECT_EQ(crossed, 9);
}

// From anywhere around the deck the arrow points along a way a car can drive up: every way up
// that the arrow shows from there rises only as a ramp or a sloped side does, with nothing in it,
// and from on the mound it never points back down to a ramp's foot.
TEST_F(GateRouteTest, AroundTheDeckTheArrowPointsUpASlopeACarCanDrive) {
    const Object* deck = world().findByPath("Park/Stunts/FinishDeck");
    ASSERT_TRUE(deck);
    const vec3 c = deck->position();
    int up = 0;
    for (float dx = -48.f; dx <= 48.f; dx += 8.f)
        for (float dz = -44.f; dz <= 48.f; dz += 8.f) {
            if (std::abs(dx) < 18.f && std::abs(dz) < 18.f) continue;  // on the deck: the run is over
            const vec3 at = onSurface(c + vec3(dx, 0.f, dz));
            const Object* t = aimFrom(at);
            ASSERT_TRUE(t);
            const std::string where = "from x " + std::to_string(at.x) + " z " + std::to_string(at.z);
            const bool onMound = std::abs(dx) <= 36.f && std::abs(dz) <= 36.f;
            if (t->position().y < 3.f) {
                EXPECT_FALSE(onMound) << where << ": pointed down to " << t->path();
                continue;
            }
            ++up;
            EXPECT_EQ(blockedBetween(at, t->position(), {1.2f, 0.18f, false}), "") << where << " to " << t->path();
        }
    EXPECT_GT(up, 100);
}

// Inside the town, and on the road out of it, the arrow leads along the town's way out (to the
// end of the town leg nearest the car) and never points through a building at the park.
TEST_F(GateRouteTest, FromTheTownTheArrowLeadsOutByTheRoadNotThroughTheBuildings) {
    ASSERT_EQ(route->townWay.size(), 4u);
    std::vector<const Object*> buildings, way;
    for (const Object* b : world().findByPath("Town/Props")->children())
        if (b->name().rfind("Building", 0) == 0) buildings.push_back(b);
    for (const ObjectRef& o : route->townWay) way.push_back(o.get());
    way.push_back(route->waypoints.front().get());
    const auto inside = [&](vec3 p, float room) -> const Object* {
        for (const Object* b : buildings) {
            const vec3 half = b->localScale() * 0.5f + vec3(room);
            if (std::abs(p.x - b->position().x) < half.x && std::abs(p.z - b->position().z) < half.z) return b;
        }
        return nullptr;
    };
    int checked = 0;
    // The first building the flat segment from `a` to `b` passes within `room` of, if any.
    const auto crossed = [&](vec3 a, vec3 b, float room) -> const Object* {
        for (const Object* o : buildings) {
            const vec3 half = o->localScale() * 0.5f + vec3(room), c = o->position();
            float t0 = 0.f, t1 = 1.f;  // the part of the segment inside the box, by slabs
            for (const int k : {0, 2}) {
                const float d = b[k] - a[k], lo = c[k] - half[k] - a[k], hi = c[k] + half[k] - a[k];
                if (std::abs(d) < 1e-6f) {
                    if (lo > 0.f || hi < 0.f) t1 = -1.f;
                    continue;
                }
                t0 = std::max(t0, std::min(lo / d, hi / d));
                t1 = std::min(t1, std::max(lo / d, hi / d));
            }
            if (t0 <= t1) return o;
        }
        return nullptr;
    };
    const auto check = [&](vec3 at) {
        if (inside(at, 3.f)) return;
        at = onSurface(at);
        const Object* t = aimFrom(at);
        const std::string where = "from x " + std::to_string(at.x) + " z " + std::to_string(at.z);
        ASSERT_TRUE(t) << where;
        const bool between = at.x > -176.f && at.x < 38.f && at.z > -32.f && at.z < 322.f;  // the building rows
        if (between) {
            EXPECT_NE(std::find(way.begin(), way.end(), t), way.end()) << where << ": " << t->path();
        }
        if (const Object* b = crossed(at, t->position(), 0.5f))
            ADD_FAILURE() << where << " the arrow points at " << t->path() << " through " << b->name();
        ++checked;
    };
    for (float x = -170.f; x <= 36.f; x += 16.f)
        for (float z = -66.f; z <= 354.f; z += 14.f) check({x, 0.f, z});
    for (float x = 40.f; x <= 130.f; x += 15.f) check({x, 0.f, -60.f});  // on the link road
    EXPECT_GT(checked, 300);
    place(onSurface({3.f, 0.f, 200.f}));
    expectPointedAt(route->townWay[1].get(), "on the town's main road: down it to its end");
    place(onSurface({70.f, 0.f, -60.f}));
    expectPointedAt(route->townWay[3].get(), "on the link road: along it to the park");
    place(onSurface({140.f, 0.f, -45.f}));
    expectPointedAt(route->waypoints.front().get(), "out of the link road and up the boulevard");
    EXPECT_EQ(route->current, 0);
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
