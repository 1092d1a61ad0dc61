/*
 * Places a chase camera in each late frame: it picks a heading and height behind the target,
 * closes part of the gap to them, then shortens the line from the target if a swept sphere meets
 * something. The easing starts from the camera object's own pose, so other code that moves the
 * camera shifts the next frame's start. CameraPull remembers the last distance and whether it was
 * pulled in, so place() depends on the call before it, while clearDistance() is a stateless query.
 */
#include "platform/vehicles/VehicleCameraController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace kerb {

void SmoothFollowSettings::describe(StructBuilder<SmoothFollowSettings>& s) {
    s.field("distance", &SmoothFollowSettings::distance)
        .field("height", &SmoothFollowSettings::height)
        .field("viewHeight", &SmoothFollowSettings::viewHeight)
        .field("heightDamping", &SmoothFollowSettings::heightDamping)
        .field("rotationDamping", &SmoothFollowSettings::rotationDamping)
        .field("followVelocity", &SmoothFollowSettings::followVelocity)
        .field("velocityMinSpeed", &SmoothFollowSettings::velocityMinSpeed)
        .field("collisionRadius", &SmoothFollowSettings::collisionRadius)
        .field("pullOutSpeed", &SmoothFollowSettings::pullOutSpeed);
}

void VehicleCameraController::onLateFrame() {
    Object* t = target.get();
    if (!t) return;
    const SmoothFollowSettings& s = smoothFollow;
    const float dt = Time::delta();
    const vec3 tp = t->position();

    float wantedHeading = t->eulerAngles().y;
    if (s.followVelocity) {
        if (Rigidbody* rb = t->getComponent<Rigidbody>()) {
            vec3 v = rb->velocity();
            // Dropping the vertical part keeps a fall from counting as travel speed.
            v.y = 0.f;
            // Only while moving forward: reversing would swing the camera round to the front.
            if (glm::length(v) > s.velocityMinSpeed && glm::dot(v, t->forward()) > 0.f)
                wantedHeading = glm::degrees(std::atan2(v.x, v.z));
        }
    }
    // A new target (the first of a run included) is picked up behind it at once: the scene's
    // camera pose is no view to swing in from.
    const bool first = followed_ != t;
    // followed_ is left alone while there is no target, so losing and regaining the same object
    // eases on instead of snapping.
    followed_ = t;
    if (first) pull_.reset();
    const float heading = first ? wantedHeading : object().eulerAngles().y;
    // With rotationDamping 3 and a 0.02 s frame, 6% of the heading gap closes; the clamp to 1
    // stops a long frame from overshooting.
    const float newHeading = heading + deltaAngle(heading, wantedHeading) * std::clamp(s.rotationDamping * dt, 0.f, 1.f);
    const float wantedHeight = tp.y + s.height;
    const float y = first ? wantedHeight : object().position().y;
    const float newHeight = y + (wantedHeight - y) * std::clamp(s.heightDamping * dt, 0.f, 1.f);

    const float h = glm::radians(newHeading);
    vec3 wanted = tp - s.distance * vec3(std::sin(h), 0.f, std::cos(h));
    wanted.y = newHeight;
    const vec3 pivot = tp + vec3(0.f, s.viewHeight, 0.f);
    object().setPosition(pull_.place(pivot, wanted, s.collisionRadius, s.pullOutSpeed, dt, t->getComponent<Rigidbody>()));
    object().lookAt(pivot);
}

float VehicleCameraController::clearDistance(vec3 pivot, vec3 wanted) const {
    const Object* t = target.get();
    return CameraPull::clearDistance(pivot, wanted, smoothFollow.collisionRadius, t ? t->getComponent<Rigidbody>() : nullptr);
}

float CameraPull::clearDistance(vec3 pivot, vec3 wanted, float radius, const Rigidbody* ignore) {
    const vec3 way = wanted - pivot;
    const float full = glm::length(way);
    // A pivot on top of the wanted place has no direction to sweep, and a radius of zero or less
    // turns the collision test off.
    if (full < 1e-4f || !(radius > 0.f)) return full;
    RaycastHit hit;
    if (!Physics::sphereCast(pivot, radius, way, full, hit, ignore)) return full;
    return std::clamp(hit.distance, 0.f, full);
}

vec3 CameraPull::place(vec3 pivot, vec3 wanted, float radius, float outSpeed, float dt, const Rigidbody* ignore) {
    const float full = glm::length(wanted - pivot);
    const float clear = clearDistance(pivot, wanted, radius, ignore);
    // Only a camera that was pulled in eases back out: a longer wanted distance applies at once.
    float d = distanceNow_ < 0.f || !pulledIn_ ? clear : std::min(clear, distanceNow_ + std::max(outSpeed, 0.f) * dt);
    d = std::min(d, full);
    distanceNow_ = d;
    // Stays true while easing out, which keeps the speed limit on: from 3 m with 6 m clear, 4 m/s
    // and 0.02 s, the next distance is 3.08 m.
    pulledIn_ = d < full - 1e-4f;
    return full > 1e-4f ? pivot + (wanted - pivot) * (d / full) : wanted;
}

void VehicleCameraController::describe(TypeBuilder<VehicleCameraController>& t) {
    t.field("target", &VehicleCameraController::target).field("smoothFollow", &VehicleCameraController::smoothFollow);
}

}  // namespace kerb
