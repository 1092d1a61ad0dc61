#include "freemode/GateRoute.h"

#include <algorithm>

#include "freemode/FollowTarget.h"
#include "freemode/FreeModeGameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace kerb {

void GateRoute::describe(TypeBuilder<GateRoute>& t) {
    t.field("waypoints", &GateRoute::waypoints)
        .field("arrows", &GateRoute::arrows)
        .field("reach", &GateRoute::reach)
        .field("legReach", &GateRoute::legReach)
        .field("backFoot", &GateRoute::backFoot)
        .field("current", &GateRoute::current);
}

void GateRoute::onBegin() {
    if (waypoints.empty()) Log::warning("GateRoute: no waypoints, the arrows keep their own end point");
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
}  // namespace

void GateRoute::onFrame() {
    const FreeModeGameManager* m = FreeModeGameManager::instance.get();
    const Object* car = m ? m->target.get() : nullptr;
    const int last = static_cast<int>(waypoints.size()) - 1;
    if (car && last > 0) {
        const vec3 at = car->position();
        const Object* foot = waypoints[static_cast<std::size_t>(last) - 1].get();
        const Object* gate = waypoints[static_cast<std::size_t>(last)].get();
        const Object* back = backFoot.get();
        // On the far ramp's leg: as good as on the last leg.
        const bool onBackLeg = back && gate && toLeg(at, back->position(), gate->position()) <= reach;
        if (onBackLeg) current = last;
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
        // The gate stands on a deck that only its ramps lead up to: a car that has left their legs
        // (beside the deck, back down the park) is led to the ramp's foot again, since a straight
        // line from there to the gate would run into the deck's side.
        if (current == last && foot && gate && !onBackLeg && toLeg(at, foot->position(), gate->position()) > reach &&
            toLeg(at, gate->position(), gate->position()) > reach)
            current = last - 1;
        // Led back from well beyond the gate, the far ramp's foot is the nearer way up.
        if (current == last - 1 && foot && gate && back) {
            const vec3 axis = glm::normalize(vec3(gate->position().x - foot->position().x, 0.f,
                                                  gate->position().z - foot->position().z));
            const float beyond = glm::dot(at - gate->position(), axis);
            if (beyond > 0.75f * glm::dot(back->position() - gate->position(), axis)) {
                point(backFoot.get());
                return;
            }
        }
    }
    point();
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
