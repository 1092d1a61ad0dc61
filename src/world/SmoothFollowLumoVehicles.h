#pragma once
// Follow camera over a list of vehicles, switched by 1-based id.
#include <vector>

#include "world/SmoothFollow.h"

namespace kerb {

class SmoothFollowLumoVehicles : public SmoothFollow {
public:
    std::vector<ObjectRef> cameraTaget;  ///< the vehicles the camera can follow

    void onBegin() override;
    void onLateFrame() override;

    /// Follows element `id` - 1 of cameraTaget; an id outside the list changes nothing.
    void SwitchCameraTarget(int id);

    static void describe(TypeBuilder<SmoothFollowLumoVehicles>& t);
};

}  // namespace kerb
