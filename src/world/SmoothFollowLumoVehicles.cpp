#include "world/SmoothFollowLumoVehicles.h"

#include "platform/core/Time.h"

namespace kerb {

void SmoothFollowLumoVehicles::describe(TypeBuilder<SmoothFollowLumoVehicles>& t) {
    describeCommon(t);
    t.field("cameraTaget", &SmoothFollowLumoVehicles::cameraTaget)
        .method("SwitchCameraTarget", &SmoothFollowLumoVehicles::SwitchCameraTarget);
}

void SmoothFollowLumoVehicles::onBegin() { SwitchCameraTarget(1); }

void SmoothFollowLumoVehicles::onLateFrame() { follow(Time::delta()); }

void SmoothFollowLumoVehicles::SwitchCameraTarget(int id) {
    if (id < 1 || id > static_cast<int>(cameraTaget.size())) return;
    target = cameraTaget[id - 1];
}

}  // namespace kerb
