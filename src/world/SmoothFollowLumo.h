#pragma once
// Chase camera of the showroom and free driving: follows the vehicle the player confirmed
// ("Vehicle", 1-based, picked once when the camera begins). It follows in onLateFrame, like the
// other chase cameras, so it frames the pose the picture shows (between two physics steps):
// following the step pose made a car at speed judder back and forth in the picture.
#include <vector>

#include "world/SmoothFollow.h"

namespace kerb {

class SmoothFollowLumo : public SmoothFollow {
public:
    std::vector<ObjectRef> vehicles;  ///< drivable vehicles in the order of their numbers
    /// The camera created last; cleared when it goes away.
    static inline SmoothFollowLumo* instance = nullptr;

    void onCreate() override;
    void onBegin() override;
    void onLateFrame() override;
    void onDestroy() override;

    /// Drops the camera to the target's position raised by 3 metres; the next steps bring it back.
    void ResetCar1();

    static void describe(TypeBuilder<SmoothFollowLumo>& t);
};

}  // namespace kerb
