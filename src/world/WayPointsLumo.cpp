/*
 * Drives a car along a looped route by moving its transform directly. Each frame first casts rays
 * ahead to choose between accelerating and braking, then runs the chosen step, and last resolves
 * the route index into the waypoint reference that the next frame's step will turn toward.
 * Entering a signal zone advances the index between frames, so functionState and WPindexPointer
 * are the state the zone handler shares with the frame loop. Speed carries over from frame to
 * frame in currentSpeed.
 */
#include "world/WayPointsLumo.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace kerb {

void WayPointsLumo::describe(TypeBuilder<WayPointsLumo>& t) {
    t.field("accel", &WayPointsLumo::accel)
        .field("inertia", &WayPointsLumo::inertia)
        .field("speedLimit", &WayPointsLumo::speedLimit)
        .field("minSpeed", &WayPointsLumo::minSpeed)
        .field("rotationDamping", &WayPointsLumo::rotationDamping)
        .field("smoothRotation", &WayPointsLumo::smoothRotation)
        .field("targetPoints", &WayPointsLumo::targetPoints)
        .field("waypoints", &WayPointsLumo::waypoints)
        .field("currentSpeed", &WayPointsLumo::currentSpeed)
        .field("functionState", &WayPointsLumo::functionState)
        .field("waypoint", &WayPointsLumo::waypoint)
        .field("WPindexPointer", &WayPointsLumo::WPindexPointer)
        .method("loadTargets", &WayPointsLumo::loadTargets);
}

void WayPointsLumo::loadTargets() {
    Object* parent = targetPoints.get();
    if (!parent) {
        Log::line("WayPointsLumo on " + object().path() + ": no targetPoints to load the route from");
        return;
    }
    // The vector's size decides how many children are read, and it is not resized: three slots
    // under a parent with five children take the first three, and an empty route stays empty.
    for (size_t i = 0; i < waypoints.size(); ++i) waypoints[i] = parent->child(i);
}

void WayPointsLumo::onBegin() { functionState = kAccelerate; }

void WayPointsLumo::onFrame() {
    scanForObstacles();
    const float dt = Time::delta();
    if (functionState == kAccelerate) accelerateStep(dt);
    else if (functionState == kBrake) brakeStep(dt);

    if (waypoints.empty()) {
        waypoint = ObjectRef();
        return;
    }
    // The index is a registered field, so it can arrive out of range as well as be moved by
    // onZoneEnter; it must be checked before it is used as a subscript.
    if (WPindexPointer < 0 || WPindexPointer >= static_cast<int>(waypoints.size())) {
        if (!warnedIndex_)
            Log::line("WayPointsLumo on " + object().path() + ": waypoint index " + std::to_string(WPindexPointer) +
                      " is outside the route, starting it again");
        // Nothing clears this flag, so a car logs the problem once, while the index is put back to
        // 0 each time.
        warnedIndex_ = true;
        WPindexPointer = 0;
    }
    waypoint = waypoints[WPindexPointer];
}

void WayPointsLumo::scanForObstacles() {
    const Object& car = object();
    const vec3 d = car.forward();
    const vec3 p = car.position();
    // The car's own body holds every origin, so it can never be hit: it is not tested at all.
    const Rigidbody* own = ownBody();
    // Offsets along the world axes, not the car's: that is how the routes were tuned.
    const vec3 origins[3] = {p + vec3(0.6f, 0.5f, 0.f), p + vec3(0.f, 0.5f, 0.f), p + vec3(-0.6f, 0.5f, 0.f)};
    bool thirdHit = false;
    for (int i = 0; i < 3; ++i) {
        RaycastHit h;
        if (!Physics::raycastIndexed(origins[i], d, kRayLength, h, layers::DefaultRaycast, own)) continue;
        // Copied only on a hit: a miss leaves the previous result in place, and when several rays
        // hit, the last in origin order is kept, not the nearest.
        hit = h;
        if (i == 2) thirdHit = true;
        if (const Object* o = h.object()) {
            if (o->compareTag("Hardle")) functionState = kBrake;
            if (o->compareTag("Truck")) functionState = kBrake;
        }
    }
    if (!thirdHit) functionState = kAccelerate;
}

// Components are only ever added at the end of the list, so while the one found lives it is
// still the first.
const Rigidbody* WayPointsLumo::ownBody() {
    // Once the cached body is gone the lookup runs again; a car without a rigid body therefore
    // searches on each call.
    if (Rigidbody* rb = body_.get()) return rb;
    Rigidbody* rb = object().getComponent<Rigidbody>();
    body_ = rb;
    return rb;
}

void WayPointsLumo::accelerateStep(float dt) {
    Object& car = object();
    if (Object* wp = waypoint.get(); wp && smoothRotation) {
        vec3 dir = wp->position() - car.position();
        // Normalising a zero vector would give NaN and spoil the rotation, so a car standing on
        // its waypoint keeps its heading.
        if (glm::length(dir) > 1e-6f) {
            dir = glm::normalize(dir);
            // Within about 0.8 degrees of vertical, kUp is nearly parallel to the direction and
            // cannot fix the roll, so another reference axis is used.
            const vec3 up = std::abs(dir.y) > 0.9999f ? kForward : kUp;
            const quat wanted = glm::quatLookAtLH(dir, up);
            // At 1/60 s and a damping of 6 the fraction is 0.1, a tenth of the remaining turn. The
            // clamp makes a long frame, say 0.5 s giving 3, end on the wanted rotation instead of
            // passing it.
            car.setRotation(glm::slerp(car.rotation(), wanted, std::clamp(dt * rotationDamping, 0.f, 1.f)));
        }
    }
    currentSpeed += accel * accel;
    car.translate(car.forward() * (currentSpeed * dt));
    if (currentSpeed >= speedLimit) currentSpeed = speedLimit;
}

void WayPointsLumo::brakeStep(float dt) {
    Object& car = object();
    // From 10 with a factor of 0.9, the 22nd braking frame gives about 0.98, which is under a
    // minSpeed of 1 and becomes 0.
    currentSpeed *= inertia;
    car.translate(car.forward() * (currentSpeed * dt));
    if (currentSpeed <= minSpeed) {
        currentSpeed = 0.f;
        functionState = kAccelerate;
    }
}

void WayPointsLumo::onZoneEnter(Collider& other) {
    if (!other.object().compareTag("signal")) return;
    functionState = kBrake;
    ++WPindexPointer;
    // With four waypoints, index 3 goes to 4 and wraps to 0. An empty route also ends at 0, since
    // 1 is not below its size of 0.
    if (WPindexPointer >= static_cast<int>(waypoints.size())) WPindexPointer = 0;
}

}  // namespace kerb
