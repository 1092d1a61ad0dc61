#pragma once
// The chase camera's follow step, shared by the three follow cameras: they differ only in how
// the followed object is picked and in which hook the step runs. Only heading and height lag
// behind the target; the horizontal position is rebuilt from the smoothed heading every step, so
// the camera never drifts away from `distance`.
//
// The first step with a target puts the camera straight at its wanted heading and height: the
// scene's own camera pose is no view to swing in from. With a `collisionRadius` the camera is
// kept out of solid geometry (under a deck, against a wall): a sphere swept from above the
// target pulls it in at once and lets it back out gently; the smoothing goes on from the place
// it would have had, so being pulled in does not drag the height along.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"
#include "platform/vehicles/VehicleCameraController.h"

namespace kerb {

class SmoothFollow : public Component {
public:
    ObjectRef target;             ///< followed object; nothing moves while it is empty
    float distance = 6.f;         ///< horizontal distance behind the target, metres
    float height = 1.5f;          ///< camera height above the target's origin, metres
    float heightDamping = 2.f;    ///< fraction of the height gap closed per second
    float rotationDamping = 3.f;  ///< fraction of the heading gap closed per second
    float collisionRadius = 0.f;  ///< metres kept from solid colliders; 0 lets the camera pass through

    /// Where one follow step puts the camera (world space).
    struct Pose {
        vec3 positionWS{0.f};
        float headingDeg = 0.f;
    };
    /// One follow step from the camera's current heading and height toward the target's,
    /// over `dt` seconds. The heading turns the shorter way round; factors clamp to 0..1.
    static Pose step(vec3 targetWS, float targetYawDeg, float cameraYawDeg, float cameraHeightWS,
                     float distance, float height, float heightDamping, float rotationDamping, float dt);

    /// Runs the follow step on this camera with frame time `dt` (seconds).
    void follow(float dt);

    static constexpr float kPivotHeight = 1.f;  // metres above the target the pull's sphere starts
    static constexpr float kPullOutSpeed = 4.f;  // m/s back out once the view is clear

protected:
    /// The camera was put somewhere by hand: the next step smooths on from there.
    void forgetPull() { pull_.reset(); }

    template <class T>
    static void describeCommon(TypeBuilder<T>& t) {
        t.field("target", &SmoothFollow::target)
            .field("distance", &SmoothFollow::distance)
            .field("height", &SmoothFollow::height)
            .field("heightDamping", &SmoothFollow::heightDamping)
            .field("rotationDamping", &SmoothFollow::rotationDamping)
            .field("collisionRadius", &SmoothFollow::collisionRadius);
    }

private:
    const Object* followed_ = nullptr;  // what the last step followed (only compared, never read)
    CameraPull pull_;
    float freeHeight_ = 0.f;  // world height the last step wanted, before any pull
};

}  // namespace kerb
