#pragma once
// Chase camera of the showroom and free driving: follows the vehicle the player confirmed
// ("Vehicle", 1-based, picked once when the camera begins).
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
    void onFrame() override;
    void onDestroy() override;

    /// Drops the camera to the target's position raised by 3 metres; the next steps bring it back.
    void ResetCar1();

    static void describe(TypeBuilder<SmoothFollowLumo>& t);
};

}  // namespace kerb
