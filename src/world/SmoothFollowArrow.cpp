#include "world/SmoothFollowArrow.h"

#include "platform/core/Time.h"

namespace kerb {

void SmoothFollowArrow::describe(TypeBuilder<SmoothFollowArrow>& t) {
    describeCommon(t);
    t.field("cameraTargets", &SmoothFollowArrow::cameraTargets)
        .field("CameraTarget", &SmoothFollowArrow::CameraTarget)
        .method("SwitchTarget", &SmoothFollowArrow::SwitchTarget);
}

void SmoothFollowArrow::onBegin() { SwitchTarget(1); }

void SmoothFollowArrow::onLateFrame() { follow(Time::delta()); }

void SmoothFollowArrow::SwitchTarget(int id) {
    if (id < 1 || id > static_cast<int>(cameraTargets.size())) return;
    CameraTarget = cameraTargets[id - 1];
    target = CameraTarget;
}

}  // namespace kerb
