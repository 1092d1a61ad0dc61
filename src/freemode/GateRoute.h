#pragma once
// Leads the free-roam arrows along a way a car can drive to the finish gate: a chain of
// waypoints (round the town's building row, onto the park's straight, up the deck ramp), each
// passed when the driven vehicle comes within `reach` of it or of the leg that leaves it, seen
// from above. The last waypoint is the gate and is never passed. A car that finds its own way on
// is not sent back: coming near any later leg passes every waypoint before it. The gate itself
// is pointed at only from its own leg (the ramp) or close by; elsewhere the arrows lead to the
// ramp's foot, the waypoint before it.
#include <cstddef>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class GateRoute : public Component {
public:
    std::vector<ObjectRef> waypoints;  ///< in driving order; the last is the gate
    std::vector<ObjectRef> arrows;     ///< objects carrying a FollowTarget, turned to the next waypoint
    float reach = 8.f;                 ///< metres, flat, from a waypoint or its leg at which it counts as passed
    int current = 0;                   ///< index of the waypoint pointed at

    void onBegin() override;
    void onFrame() override;

    static void describe(TypeBuilder<GateRoute>& t);

private:
    void point();
};

}  // namespace kerb
