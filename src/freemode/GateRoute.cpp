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
        .field("current", &GateRoute::current);
}

void GateRoute::onBegin() {
    if (waypoints.empty()) Log::warning("GateRoute: no waypoints, the arrows keep their own end point");
    current = 0;
    point();
}

void GateRoute::onFrame() {
    const FreeModeGameManager* m = FreeModeGameManager::instance.get();
    const Object* car = m ? m->target.get() : nullptr;
    const int last = static_cast<int>(waypoints.size()) - 1;
    if (car && last > 0) {
        const vec3 at = car->position();
        for (int i = last - 1; i >= current; --i) {
            const Object* w = waypoints[static_cast<std::size_t>(i)].get();
            if (!w) continue;
            const vec3 d = w->position() - at;
            if (d.x * d.x + d.z * d.z <= reach * reach) {
                current = i + 1;
                break;
            }
        }
    }
    point();
}

void GateRoute::point() {
    if (waypoints.empty()) return;
    current = std::clamp(current, 0, static_cast<int>(waypoints.size()) - 1);
    Object* w = waypoints[static_cast<std::size_t>(current)].get();
    if (!w) return;  // a missing waypoint: the arrows keep what they had
    for (const ObjectRef& a : arrows)
        if (Object* o = a.get())
            if (FollowTarget* f = o->getComponent<FollowTarget>()) f->target = w;
}

}  // namespace kerb
