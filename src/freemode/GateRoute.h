#pragma once
// Leads the free-roam arrows along a way a car can drive to the finish gate: a chain of
// waypoints (up the park's boulevard, to the south ramp's foot, the gate), each passed when the
// driven vehicle comes within `reach` of it or within `legReach` of the leg that leaves it, seen
// from above. The last waypoint is the gate and is never passed. A car that finds its own way on
// is not sent back: coming near any later leg passes every waypoint before it.
//
// The gate's deck stands in a mound with a ramp on every side. A car within `legReach` of one of
// the ways up (the last leg, or a ramp's foot to where it leads onto the deck) is pointed up the
// nearest of them; one that has come that far and left them is led to the nearest ramp's foot.
//
// Inside the town (the flat rectangle `townFrom` to `townTo`, or near the legs of `townWay`) the
// buildings stand between the car and the park, so the arrows follow `townWay` out instead: to
// the end of the town leg nearest the car, the last one joining the first waypoint. The arrows
// never point through a building: a waypoint one hides is passed over for the next in sight.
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
    /// The feet of the deck's other ramps (the last waypoint before the gate is the first ramp's).
    std::vector<ObjectRef> ramps;
    /// Where each of `ramps` leads onto the deck, in the same order; the gate where missing.
    std::vector<ObjectRef> rampTops;
    /// Waypoints out of the town in driving order; the leg after the last runs to the first waypoint.
    std::vector<ObjectRef> townWay;
    vec2 townFrom{0.f};  ///< x and z of one corner of the town's rectangle
    vec2 townTo{0.f};    ///< and of the opposite one
    /// Metres above the ground at which a solid thing between the car and a waypoint hides it: over
    /// the park's ramps, walls, gate posts, lamps and trees (9 m at most), under the town's roofs (10 m
    /// at the least).
    float sightHeight = 9.5f;
    int current = 0;     ///< index of the waypoint pointed at

    void onBegin() override;
    void onFrame() override;

    static void describe(TypeBuilder<GateRoute>& t);

private:
    /// Where the route leads from `at` outside the town (moves `current` on or back).
    Object* ahead(vec3 at);
    /// The town way's waypoints in the order the arrows would take them from `at`: the end of the
    /// nearest town leg, then back along the way, then on. True when `at` is in the town.
    bool townChoices(vec3 at, std::vector<Object*>& choices) const;
    bool inSight(vec3 from, vec3 to) const;
    /// The first of `choices` no building hides from `at`; the first when all are hidden.
    Object* firstInSight(vec3 at, const std::vector<Object*>& choices) const;
    void point();
    void point(Object* w);
};

}  // namespace kerb
