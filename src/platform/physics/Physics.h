#pragma once
// Queries and settings of the physics world (Bullet). The world itself steps as an engine system
// at the fixed step; there is nothing to call to run it.
#include <cstdint>

#include "platform/core/Math.h"

namespace kerb {

class Collider;
class Object;
class Rigidbody;

/// Collision layers, as bits. Ray casts see the default layers unless told otherwise.
namespace layers {
inline constexpr uint32_t Dynamic = 1u << 0;    // simulated rigid bodies
inline constexpr uint32_t Kinematic = 1u << 1;  // frozen or code-driven rigid bodies
inline constexpr uint32_t Static = 1u << 2;     // colliders without a rigid body
inline constexpr uint32_t Trigger = 1u << 3;    // trigger volumes
/// What ray casts hit by default: every solid collider, no triggers.
inline constexpr uint32_t DefaultRaycast = Dynamic | Kinematic | Static;
}  // namespace layers

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the hit collider's body, or nullptr for a static one
    vec3 point{0.f};                 // world space, metres
    vec3 normal{0.f};                // unit surface normal at the hit, world space
    float distance = 0.f;            // from the ray origin, metres

    Object* object() const;
};

class Physics {
public:
    /// The first solid collider along the ray within maxDistance (metres); `direction` need not
    /// be unit length. Colliders that contain the origin are not hit. Triggers are not hit
    /// unless `layerMask` includes layers::Trigger. The colliders of `ignore` are skipped (a body
    /// casting from inside itself spares the test).
    static bool raycast(vec3 origin, vec3 direction, float maxDistance, RaycastHit& hit,
                        uint32_t layerMask = layers::DefaultRaycast, const Rigidbody* ignore = nullptr);
    static bool raycast(vec3 origin, vec3 direction, float maxDistance, uint32_t layerMask = layers::DefaultRaycast);
    /// The same answer as raycast (the same collider, point, normal and distance), found through
    /// a grid of the bodies' broadphase boxes instead of Bullet's tree: for many short rays a
    /// step, where the tree walk's cost grows with the number of bodies. Keeping the grid costs
    /// a little on every body's move once the first such ray has been cast.
    static bool raycastIndexed(vec3 origin, vec3 direction, float maxDistance, RaycastHit& hit,
                               uint32_t layerMask = layers::DefaultRaycast, const Rigidbody* ignore = nullptr);

    /// The first solid collider a sphere of `radius` metres meets, swept from `origin` along
    /// `direction` for up to maxDistance metres; hit.distance is how far the sphere's centre got.
    /// Colliders of `ignore` (a rigid body and everything on it) are passed through, as are
    /// colliders the sphere already overlaps where it starts.
    static bool sphereCast(vec3 origin, float radius, vec3 direction, float maxDistance, RaycastHit& hit,
                           const Rigidbody* ignore = nullptr, uint32_t layerMask = layers::DefaultRaycast);

    /// World gravity, m/s² (default 0, -9.81, 0).
    static vec3 gravity();
    static void setGravity(vec3 g);

    /// Bodies in the Bullet world (tests and tools).
    static int bodyCount();
};

}  // namespace kerb
