#pragma once
// Follow camera that switches between a list of targets by 1-based id.
#include <vector>

#include "world/SmoothFollow.h"

namespace kerb {

class SmoothFollowArrow : public SmoothFollow {
public:
    std::vector<ObjectRef> cameraTargets;  ///< the objects the camera can follow
    ObjectRef CameraTarget;                ///< the one picked by the last SwitchTarget

    void onBegin() override;
    void onLateFrame() override;

    /// Follows element `id` - 1 of cameraTargets; an id outside the list changes nothing.
    void SwitchTarget(int id);

    static void describe(TypeBuilder<SmoothFollowArrow>& t);
};

}  // namespace kerb
