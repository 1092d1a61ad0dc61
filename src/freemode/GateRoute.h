#pragma once
// Leads the free-roam arrows along a way a car can drive to the finish gate: a chain of
// waypoints (up the park's boulevard, to the deck ramp's foot, the gate), each passed when the
// driven vehicle comes within `reach` of it or within `legReach` of the leg that leaves it, seen
// from above. The last waypoint is the gate and is never passed. A car that finds its own way on
// is not sent back: coming near any later leg passes every waypoint before it. The gate itself
// is pointed at only from its own leg (the ramp), from the leg of a ramp beyond it (`backFoot`)
// or within `reach` of it; elsewhere the arrows lead to the ramp's foot, the waypoint before it,
// or from well beyond the gate to the far ramp's foot.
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
    float reach = 8.f;                 ///< metres, flat, from a waypoint at which it counts as passed
    /// Metres, flat, from a later leg at which a car counts as on its way there (the waypoints
    /// before that leg are passed): a car that went round a waypoint wide is not sent back to it.
    float legReach = 8.f;
    /// Optional: the foot of a second ramp up to the gate's deck, from beyond the gate. A car
    /// within `reach` of its leg is pointed at the gate as from the last leg.
    ObjectRef backFoot;
    int current = 0;                   ///< index of the waypoint pointed at

    void onBegin() override;
    void onFrame() override;

    static void describe(TypeBuilder<GateRoute>& t);

private:
    void point();
    void point(Object* w);
};

}  // namespace kerb
