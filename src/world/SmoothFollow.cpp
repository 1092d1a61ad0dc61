#include "world/SmoothFollow.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"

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
    const Pose p = step(targetWS, t->eulerAngles().y, cam.eulerAngles().y, cam.position().y, distance, height,
                        heightDamping, rotationDamping, dt);
    cam.setPosition(p.positionWS);
    cam.lookAt(targetWS, kUp);
}

}  // namespace kerb
