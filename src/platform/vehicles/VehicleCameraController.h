#pragma once
// The vehicle kit's chase camera: sits behind and above its target and turns and rises after it
// with a lag. With followVelocity it swings behind the direction of travel instead of the
// vehicle's nose (drifts and slides look natural). A sphere swept from the target out to the
// wanted place pulls the camera in front of walls, trees and buildings, so it never ends up
// inside them; once clear it eases back out. Without a target it stays where it is.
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
    float collisionRadius = 0.35f; // metres kept between the camera and any solid collider
    float pullOutSpeed = 4.f;     // m/s the camera moves back out once the view is clear

    static void describe(StructBuilder<SmoothFollowSettings>& s);
};

class Rigidbody;

/// Keeps a chase camera out of solid geometry: a sphere of `radius` metres swept from a pivot on
/// the target out to the camera's wanted place finds how far out it may sit; the camera comes in
/// at once (never through a wall) and goes back out at `outSpeed` m/s (no jolt when a post
/// flicks past). Shared by the kit's camera and the game's follow cameras.
class CameraPull {
public:
    /// Metres from `pivot` toward `wanted` clear of solid colliders other than `ignore`'s.
    static float clearDistance(vec3 pivot, vec3 wanted, float radius, const Rigidbody* ignore);
    /// Where the camera goes this frame of `dt` seconds, given where it wants to be.
    vec3 place(vec3 pivot, vec3 wanted, float radius, float outSpeed, float dt, const Rigidbody* ignore);
    /// True when the last place() pulled the camera in front of its wanted place.
    bool pulledIn() const { return pulledIn_; }
    void reset() { distanceNow_ = -1.f; pulledIn_ = false; }

private:
    float distanceNow_ = -1.f;  // metres from the pivot last frame; < 0 before the first
    bool pulledIn_ = false;
};

class VehicleCameraController : public Component {
public:
    ObjectRef target;
    SmoothFollowSettings smoothFollow;

    void setTarget(Object* o) { target = o; }
    void onLateFrame() override;
    static void describe(TypeBuilder<VehicleCameraController>& t);

    /// Metres from the pivot the camera may sit toward `wanted` without a solid collider
    /// (other than the target's own body) within collisionRadius of the way.
    float clearDistance(vec3 pivot, vec3 wanted) const;

private:
    CameraPull pull_;
    const Object* followed_ = nullptr;  // what the last step followed (only compared)
};

}  // namespace kerb
