#pragma once
// Switches a list-driven follow camera to target `id` whenever this object is shown. The showroom
// puts one under each vehicle model, so browsing (which shows the model in view) swings the
// camera to that vehicle's viewpoint without the browsing code knowing about cameras.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class CameraTargetCue : public Component {
public:
    ObjectRef camera;  ///< carries SmoothFollowLumoVehicles or SmoothFollowArrow
    int id = 1;        ///< 1-based entry of the camera's target list

    void onEnable() override;

    static void describe(TypeBuilder<CameraTargetCue>& t);
};

}  // namespace kerb
