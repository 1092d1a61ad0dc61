#pragma once
// The showroom camera: dragging over the scene's drag area (the first event trigger in the
// scene) orbits the camera about its target; the camera glides to its wanted place every frame,
// so it also follows the target when that moves.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class MouseOrbitScript : public Component {
public:
    ObjectRef target;
    float distance = 10.f;   // from the target, metres
    float lerpSpeed = 15.f;  // glide rate, per second
    float xSpeed = 250.f;    // horizontal drag gain
    float ySpeed = 120.f;    // vertical drag gain
    float yMinLimit = -20.f; // lowest pitch, degrees
    float yMaxLimit = 80.f;  // highest pitch, degrees
    bool isDrag = false;
    quat rotation{1.f, 0.f, 0.f, 0.f};  // wanted rotation of the last frame
    vec3 position{0.f};                 // wanted position of the last frame
    float x = 0.f;  // wanted yaw, degrees
    float y = 0.f;  // wanted pitch, degrees

    void onBegin() override;
    void onFrame() override;

    /// `a` brought into -360..360 once and then held within lo..hi.
    static float clampAngle(float a, float lo, float hi);

    static void describe(TypeBuilder<MouseOrbitScript>& t);
};

}  // namespace kerb
