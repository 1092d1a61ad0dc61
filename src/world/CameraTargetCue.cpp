#include "world/CameraTargetCue.h"

#include "platform/core/Object.h"
#include "world/SmoothFollowArrow.h"
#include "world/SmoothFollowLumoVehicles.h"

namespace kerb {

void CameraTargetCue::describe(TypeBuilder<CameraTargetCue>& t) {
    t.field("camera", &CameraTargetCue::camera).field("id", &CameraTargetCue::id);
}

void CameraTargetCue::onEnable() {
    Object* cam = camera.get();
    if (!cam) return;
    if (auto* vehicles = cam->getComponent<SmoothFollowLumoVehicles>()) vehicles->SwitchCameraTarget(id);
    if (auto* arrow = cam->getComponent<SmoothFollowArrow>()) arrow->SwitchTarget(id);
}

}  // namespace kerb
