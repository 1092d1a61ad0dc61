/*
 * Moves an object toward its current waypoint each frame, spending a travel distance that can
 * carry it past several points. The point count and the point lookup choose the same source, so an
 * index below the count suits the lookup. A path that does not loop sets reachedEnd_, and further
 * frames do nothing until restart() clears it.
 */
#include "platform/vehicles/WaypointMover.h"

#include <cmath>

#include "platform/core/Time.h"

namespace kerb {

int WaypointMover::pointCount() const {
    if (!waypoints.empty()) return static_cast<int>(waypoints.size());
    Object* p = path.get();
    return p ? static_cast<int>(p->childCount()) : 0;
}

Object* WaypointMover::waypointAt(int i) const {
    if (!waypoints.empty()) return waypoints[static_cast<size_t>(i)].get();
    Object* p = path.get();
    return p ? p->child(static_cast<size_t>(i)) : nullptr;
}

void WaypointMover::restart() {
    index_ = 0;
    reachedEnd_ = false;
}

void WaypointMover::onFrame() {
    if (reachedEnd_) return;
    const int n = pointCount();
    if (n == 0) return;
    // Metres available this frame; a negative speed counts as standing still.
    float budget = std::max(speed, 0.f) * Time::delta();
    // Several waypoints may be passed in one long frame; a missing one is skipped.
    for (int guard = 0; guard <= n && budget > 0.f; ++guard) {
        // Reached after skipping missing waypoints at the end, after a loop's last point, or when
        // the list has become shorter.
        if (index_ >= n) {
            if (!loop) {
                reachedEnd_ = true;
                return;
            }
            index_ = 0;
        }
        Object* wp = waypointAt(index_);
        if (!wp) {
            ++index_;
            continue;
        }
        const vec3 from = object().position();
        const vec3 to = wp->position();
        const vec3 d = to - from;
        const float dist = glm::length(d);
        if (faceDirection) {
            // Height is ignored, so a slope does not affect the heading and a purely vertical move
            // leaves it alone.
            const vec3 flat(d.x, 0.f, d.z);
            if (glm::length(flat) > 1e-4f) {
                const float wanted = glm::degrees(std::atan2(flat.x, flat.z));
                const vec3 e = object().eulerAngles();
                const float yaw = moveTowards(e.y, e.y + deltaAngle(e.y, wanted), turnSpeed * Time::delta());
                object().setEulerAngles({e.x, yaw, e.z});
            }
        }
        // With a budget of 0.15 m, a point 0.1 m away is reached and 0.05 m remains for the next.
        // A point within reachDistance but beyond the budget makes the budget negative, which ends
        // the loop.
        if (dist <= std::max(reachDistance, budget)) {
            object().setPosition(to);
            budget -= dist;
            ++index_;
            if (index_ >= n && !loop) {
                reachedEnd_ = true;
                return;
            }
            continue;
        }
        // Here dist is greater than a positive budget, so the division cannot be by zero.
        object().setPosition(from + d / dist * budget);
        budget = 0.f;
    }
}

void WaypointMover::describe(TypeBuilder<WaypointMover>& t) {
    t.field("waypoints", &WaypointMover::waypoints)
        .field("path", &WaypointMover::path)
        .field("speed", &WaypointMover::speed)
        .field("turnSpeed", &WaypointMover::turnSpeed)
        .field("reachDistance", &WaypointMover::reachDistance)
        .field("loop", &WaypointMover::loop)
        .field("faceDirection", &WaypointMover::faceDirection)
        .method("restart", &WaypointMover::restart);
}

}  // namespace kerb
