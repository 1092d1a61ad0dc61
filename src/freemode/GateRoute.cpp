#include "freemode/GateRoute.h"

#include <algorithm>
#include <limits>

#include "freemode/FollowTarget.h"
#include "freemode/FreeModeGameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"

namespace kerb {

void GateRoute::describe(TypeBuilder<GateRoute>& t) {
    t.field("waypoints", &GateRoute::waypoints)
        .field("arrows", &GateRoute::arrows)
        .field("reach", &GateRoute::reach)
        .field("legReach", &GateRoute::legReach)
        .field("ramps", &GateRoute::ramps)
        .field("rampTops", &GateRoute::rampTops)
        .field("townWay", &GateRoute::townWay)
        .field("townFrom", &GateRoute::townFrom)
        .field("townTo", &GateRoute::townTo)
        .field("sightHeight", &GateRoute::sightHeight)
        .field("current", &GateRoute::current);
}

void GateRoute::onBegin() {
    if (waypoints.empty()) Log::warning("GateRoute: no waypoints, the arrows keep their own end point");
    if (rampTops.size() > ramps.size())
        Log::warning("GateRoute: more ramp tops than ramps, the extra tops lead nowhere");
    current = 0;
    point();
}

namespace {
// Flat distance from `p` to the leg from `a` to `b` (to the point `a` when the two are one).
float toLeg(vec3 p, vec3 a, vec3 b) {
    const vec2 q(p.x, p.z), u(a.x, a.z), v(b.x, b.z);
    const vec2 d = v - u;
    const float len2 = glm::dot(d, d);
    const float t = len2 > 0.f ? std::clamp(glm::dot(q - u, d) / len2, 0.f, 1.f) : 0.f;
    return glm::length(q - (u + t * d));
}

float flat(vec3 a, vec3 b) { return glm::length(vec2(a.x - b.x, a.z - b.z)); }
}  // namespace

bool GateRoute::inSight(vec3 from, vec3 to) const {
    const vec3 d(to.x - from.x, 0.f, to.z - from.z);
    const float length = glm::length(d);
    return length <= 0.f || !Physics::raycast({from.x, sightHeight, from.z}, d, length, layers::Static);
}

Object* GateRoute::firstInSight(vec3 at, const std::vector<Object*>& choices) const {
    for (Object* o : choices)
        if (o && inSight(at, o->position())) return o;
    return choices.empty() ? nullptr : choices.front();
}

bool GateRoute::townChoices(vec3 at, std::vector<Object*>& choices) const {
    choices.clear();
    if (townWay.empty() || waypoints.empty() || !waypoints.front().get()) return false;
    // The town's legs, then the one that joins the route at its first waypoint.
    std::vector<Object*> way;
    for (const ObjectRef& r : townWay)
        if (Object* o = r.get()) way.push_back(o);
    if (way.empty()) return false;
    way.push_back(waypoints.front().get());
    const vec2 lo = glm::min(townFrom, townTo), hi = glm::max(townFrom, townTo);
    bool inTown = at.x >= lo.x && at.x <= hi.x && at.z >= lo.y && at.z <= hi.y;
    for (std::size_t i = 0; i + 2 < way.size() && !inTown; ++i)
        inTown = toLeg(at, way[i]->position(), way[i + 1]->position()) <= legReach;
    // The nearest leg (the earlier one of two as near) leads on to its end.
    std::size_t best = 0;
    float nearest = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i + 1 < way.size(); ++i)
        if (const float d = toLeg(at, way[i]->position(), way[i + 1]->position()); d < nearest) {
            nearest = d;
            best = i;
        }
    std::size_t end = best + 1;
    if (end + 1 < way.size() && flat(at, way[end]->position()) <= reach) ++end;
    // Should a building hide that end, the nearest waypoint back along the way in sight, or one
    // further on.
    for (std::size_t i = end + 1; i-- > 0;) choices.push_back(way[i]);
    for (std::size_t i = end + 1; i < way.size(); ++i) choices.push_back(way[i]);
    // Beyond the town's far side, the route itself may be in sight past its corner.
    for (std::size_t i = 1; i < waypoints.size(); ++i) choices.push_back(waypoints[i].get());
    return inTown;
}

void GateRoute::onFrame() {
    const FreeModeGameManager* m = FreeModeGameManager::instance.get();
    const Object* car = m ? m->target.get() : nullptr;
    const int last = static_cast<int>(waypoints.size()) - 1;
    if (!car || last <= 0) {
        point();
        return;
    }
    const vec3 at = car->position();
    std::vector<Object*> town;
    if (townChoices(at, town)) {
        current = 0;
        point(firstInSight(at, town));
        return;
    }
    Object* to = ahead(at);
    if (to && !inSight(at, to->position())) {
        // Hidden behind a building (beside the town): a later waypoint in sight, else the town's way.
        std::vector<Object*> choices{to};
        for (std::size_t i = static_cast<std::size_t>(std::max(current, 0)) + 1; i < waypoints.size(); ++i)
            choices.push_back(waypoints[i].get());
        choices.insert(choices.end(), town.begin(), town.end());
        to = firstInSight(at, choices);
    }
    point(to);
}

Object* GateRoute::ahead(vec3 at) {
    const int last = static_cast<int>(waypoints.size()) - 1;
    current = std::clamp(current, 0, last);  // a stored or typed-in index may lie outside the route
    // Near a waypoint, or already on the leg after it (a car that cut the corner): on to the next.
    for (int i = last - 1; i >= current; --i) {
        const Object* w = waypoints[static_cast<std::size_t>(i)].get();
        const Object* next = waypoints[static_cast<std::size_t>(i) + 1].get();
        if (!w || !next) continue;
        // The leg starts at the waypoint, so near the waypoint is near its leg.
        if (toLeg(at, w->position(), next->position()) <= std::max(reach, legReach)) {
            current = i + 1;
            break;
        }
    }
    Object* gate = waypoints[static_cast<std::size_t>(last)].get();
    Object* foot = waypoints[static_cast<std::size_t>(last) - 1].get();
    if (!gate) return waypoints[static_cast<std::size_t>(current)].get();
    // The ways up onto the deck: the last leg, then each ramp's foot to where it leads.
    Object* upTo = nullptr;    // where the way up nearest the car leads
    Object* nearFoot = foot;   // the ramp's foot nearest the car
    float nearestWay = std::numeric_limits<float>::max(), nearestFoot = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i <= ramps.size(); ++i) {
        Object* f = i == 0 ? foot : ramps[i - 1].get();
        if (!f) continue;
        Object* top = i == 0 || i > rampTops.size() || !rampTops[i - 1].get() ? gate : rampTops[i - 1].get();
        if (const float d = toLeg(at, f->position(), top->position()); d < nearestWay) {
            nearestWay = d;
            upTo = top;
        }
        if (const float d = flat(at, f->position()); d < nearestFoot) {
            nearestFoot = d;
            nearFoot = f;
        }
    }
    // Every side of the deck slopes up to it: from near any way up, straight up the nearest.
    if (upTo && nearestWay <= std::max(reach, legReach)) {
        current = last;
        return upTo;
    }
    if (current < last - 1) return waypoints[static_cast<std::size_t>(current)].get();
    // Off every way up (back down the park, or well beyond the deck): to the nearest ramp's foot.
    current = last - 1;
    return nearFoot;
}

void GateRoute::point() {
    if (waypoints.empty()) return;
    current = std::clamp(current, 0, static_cast<int>(waypoints.size()) - 1);
    point(waypoints[static_cast<std::size_t>(current)].get());
}

void GateRoute::point(Object* w) {
    if (!w) return;  // a missing waypoint: the arrows keep what they had
    for (const ObjectRef& a : arrows)
        if (Object* o = a.get())
            if (FollowTarget* f = o->getComponent<FollowTarget>()) f->target = w;
}

}  // namespace kerb
