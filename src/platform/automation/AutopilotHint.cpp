#include "platform/automation/AutopilotHint.h"

#include "platform/core/Object.h"

namespace kerb {

void AutopilotHint::describe(TypeBuilder<AutopilotHint>& t) {
    t.field("target", &AutopilotHint::target)
        .field("waypoints", &AutopilotHint::waypoints)
        .field("arriveSpeed", &AutopilotHint::arriveSpeed)
        .field("cruiseSpeed", &AutopilotHint::cruiseSpeed);
}

Object* AutopilotHint::targetObject() const {
    // A target that was set and has gone leads nowhere, rather than to the hint itself.
    if (target.handle()) return target.get();
    return &object();
}

vec3 AutopilotHint::waypointWorld(size_t i) const {
    return i < waypoints.size() ? object().transformPoint(waypoints[i].position) : object().position();
}

}  // namespace kerb
