#pragma once
// The chase camera's follow step, shared by the three follow cameras: they differ only in how
// the followed object is picked and in which hook the step runs. Only heading and height lag
// behind the target; the horizontal position is rebuilt from the smoothed heading every step, so
// the camera never drifts away from `distance`.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class SmoothFollow : public Component {
public:
    ObjectRef target;             ///< followed object; nothing moves while it is empty
    float distance = 6.f;         ///< horizontal distance behind the target, metres
    float height = 1.5f;          ///< camera height above the target's origin, metres
    float heightDamping = 2.f;    ///< fraction of the height gap closed per second
    float rotationDamping = 3.f;  ///< fraction of the heading gap closed per second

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

protected:
    template <class T>
    static void describeCommon(TypeBuilder<T>& t) {
        t.field("target", &SmoothFollow::target)
            .field("distance", &SmoothFollow::distance)
            .field("height", &SmoothFollow::height)
            .field("heightDamping", &SmoothFollow::heightDamping)
            .field("rotationDamping", &SmoothFollow::rotationDamping);
    }
};

}  // namespace kerb
