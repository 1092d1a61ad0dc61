#pragma once
// A route hint for the autopilot, placed by the level designer: the waypoints to drive through
// on the way to one target (a checkpoint or an end point) where a straight line would miss a
// ramp, cut a corner over the void or leave a narrow bridge, and the speeds to hold there.
// Waypoints are in the hint object's own frame, so a hint object at the route's origin takes the
// same coordinates as the road pieces beside it.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

struct AutopilotWaypoint {
    vec3 position{0.f};  ///< in the hint object's frame, metres
    float speed = 0.f;   ///< m/s to hold when passing it; 0 leaves the speed to the autopilot
    /// Largest arc, metres, the corner here may be rounded with (a tight street crossing wants a
    /// small one); 0 leaves it to the autopilot.
    float radius = 0.f;

    static void describe(StructBuilder<AutopilotWaypoint>& b) {
        b.field("position", &AutopilotWaypoint::position)
            .field("speed", &AutopilotWaypoint::speed)
            .field("radius", &AutopilotWaypoint::radius);
    }
};

class AutopilotHint : public Component {
public:
    /// The checkpoint or end point these waypoints lead to; empty means the hint's own object.
    ObjectRef target;
    /// In driving order, all before the target.
    std::vector<AutopilotWaypoint> waypoints;
    /// m/s when reaching the target; 0: no limit.
    float arriveSpeed = 0.f;
    /// Top speed on the way to the target, m/s; 0: the autopilot's own cruising speed.
    float cruiseSpeed = 0.f;

    /// The object this hint leads to.
    Object* targetObject() const;
    /// Waypoint i in world space.
    vec3 waypointWorld(size_t i) const;

    static void describe(TypeBuilder<AutopilotHint>& t);
};

}  // namespace kerb
