#pragma once
// A traffic car that drives itself without physics forces: it moves its transform along its own
// forward axis, turns gradually toward the current waypoint of a looped route, speeds up to a
// limit and brakes when a short ray ahead meets an obstacle ("Hardle", "Truck"). Entering a
// "signal" zone at a waypoint moves the route on. Speeds change per frame, not per second.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Physics.h"

namespace kerb {

class WayPointsLumo : public Component {
public:
    float accel = 0.8f;           ///< speed grows by accel x accel per accelerating frame
    float inertia = 0.9f;         ///< speed factor per braking frame
    float speedLimit = 10.f;      ///< top speed, m/s
    float minSpeed = 1.f;         ///< a braking car stops at or below this speed, m/s
    float rotationDamping = 6.f;  ///< turning rate toward the waypoint, per second
    bool smoothRotation = true;   ///< whether the car turns toward the waypoint at all
    ObjectRef targetPoints;       ///< parent whose children are the route's waypoints
    std::vector<ObjectRef> waypoints;  ///< the route, in driving order
    float currentSpeed = 0.f;     ///< m/s
    int functionState = 0;        ///< 0 accelerate, 1 brake
    ObjectRef waypoint;           ///< the waypoint currently steered at
    int WPindexPointer = 0;       ///< index of the current waypoint in waypoints
    RaycastHit hit;               ///< the last ray hit

    static constexpr int kAccelerate = 0, kBrake = 1;
    static constexpr float kRayLength = 8.f;  // metres

    /// Fills the existing slots of waypoints from the children of targetPoints, in order.
    void loadTargets();

    void onBegin() override;
    void onFrame() override;
    void onZoneEnter(Collider& other) override;

    static void describe(TypeBuilder<WayPointsLumo>& t);

private:
    void scanForObstacles();
    void accelerateStep(float dt);
    void brakeStep(float dt);
    const Rigidbody* ownBody();
    bool warnedIndex_ = false;
    Ref<Rigidbody> body_;  // the car's first rigid body, found once rather than every frame
};

}  // namespace kerb
