#include "platform/vehicles/VehicleCameraController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"

namespace kerb {

void SmoothFollowSettings::describe(StructBuilder<SmoothFollowSettings>& s) {
    s.field("distance", &SmoothFollowSettings::distance)
        .field("height", &SmoothFollowSettings::height)
        .field("viewHeight", &SmoothFollowSettings::viewHeight)
        .field("heightDamping", &SmoothFollowSettings::heightDamping)
        .field("rotationDamping", &SmoothFollowSettings::rotationDamping)
        .field("followVelocity", &SmoothFollowSettings::followVelocity)
        .field("velocityMinSpeed", &SmoothFollowSettings::velocityMinSpeed);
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
            v.y = 0.f;
            // Only while moving forward: reversing would swing the camera round to the front.
            if (glm::length(v) > s.velocityMinSpeed && glm::dot(v, t->forward()) > 0.f)
                wantedHeading = glm::degrees(std::atan2(v.x, v.z));
        }
    }
    const float heading = object().eulerAngles().y;
    const float newHeading = heading + deltaAngle(heading, wantedHeading) * std::clamp(s.rotationDamping * dt, 0.f, 1.f);
    const float wantedHeight = tp.y + s.height;
    const float y = object().position().y;
    const float newHeight = y + (wantedHeight - y) * std::clamp(s.heightDamping * dt, 0.f, 1.f);

    const float h = glm::radians(newHeading);
    vec3 pos = tp - s.distance * vec3(std::sin(h), 0.f, std::cos(h));
    pos.y = newHeight;
    object().setPosition(pos);
    object().lookAt(tp + vec3(0.f, s.viewHeight, 0.f));
}

void VehicleCameraController::describe(TypeBuilder<VehicleCameraController>& t) {
    t.field("target", &VehicleCameraController::target).field("smoothFollow", &VehicleCameraController::smoothFollow);
}

}  // namespace kerb
