#pragma once
// The vehicle kit's chase camera: sits behind and above its target and turns and rises after it
// with a lag. With followVelocity it swings behind the direction of travel instead of the
// vehicle's nose (drifts and slides look natural). Without a target it stays where it is.
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace kerb {

struct SmoothFollowSettings {
    float distance = 6.f;         // metres behind the target, horizontally
    float height = 2.f;           // metres above the target's origin
    float viewHeight = 1.f;       // metres above the target's origin that the camera looks at
    float heightDamping = 2.f;    // fraction of the height gap closed per second
    float rotationDamping = 3.f;  // fraction of the heading gap closed per second
    bool followVelocity = true;   // follow the direction of travel rather than the heading
    float velocityMinSpeed = 2.f; // m/s: slower than this the heading is followed

    static void describe(StructBuilder<SmoothFollowSettings>& s);
};

class VehicleCameraController : public Component {
public:
    ObjectRef target;
    SmoothFollowSettings smoothFollow;

    void setTarget(Object* o) { target = o; }
    void onLateFrame() override;
    static void describe(TypeBuilder<VehicleCameraController>& t);
};

}  // namespace kerb
