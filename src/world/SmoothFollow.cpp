#include "world/SmoothFollow.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/physics/Rigidbody.h"

namespace kerb {

SmoothFollow::Pose SmoothFollow::step(vec3 targetWS, float targetYawDeg, float cameraYawDeg, float cameraHeightWS,
                                      float distance, float height, float heightDamping, float rotationDamping,
                                      float dt) {
    const float wantedHeight = targetWS.y + height;
    const float turn = std::clamp(rotationDamping * dt, 0.f, 1.f);
    const float rise = std::clamp(heightDamping * dt, 0.f, 1.f);
    const float heading = cameraYawDeg + deltaAngle(cameraYawDeg, targetYawDeg) * turn;
    const float newHeight = cameraHeightWS + (wantedHeight - cameraHeightWS) * rise;
    const float h = glm::radians(heading);
    Pose p;
    p.positionWS = targetWS - distance * vec3(std::sin(h), 0.f, std::cos(h));
    p.positionWS.y = newHeight;
    p.headingDeg = heading;
    return p;
}

void SmoothFollow::follow(float dt) {
    Object* t = target.get();
    if (!t || t->markedForDestroy()) return;
    Object& cam = object();
    const vec3 targetWS = t->position();
    const bool first = followed_ != t;
    followed_ = t;
    if (first) pull_.reset();
    // Pulled in last frame: the camera's own height is the pull's, not the smoothing's.
    const float heightNow = pull_.pulledIn() ? freeHeight_ : cam.position().y;
    const Pose p = first ? step(targetWS, t->eulerAngles().y, t->eulerAngles().y, targetWS.y + height, distance, height,
                                heightDamping, rotationDamping, dt)
                         : step(targetWS, t->eulerAngles().y, cam.eulerAngles().y, heightNow, distance, height,
                                heightDamping, rotationDamping, dt);
    freeHeight_ = p.positionWS.y;
    const vec3 pivot = targetWS + vec3(0.f, kPivotHeight, 0.f);
    cam.setPosition(pull_.place(pivot, p.positionWS, collisionRadius, kPullOutSpeed, dt, t->getComponent<Rigidbody>()));
    cam.lookAt(targetWS, kUp);
}

}  // namespace kerb
