#pragma once
// The base of every collider, and the collision record handed to onContact/onContactStay.
// A collider on an object with a Rigidbody, or on a child of one, becomes part of that body;
// a collider with no body above it is a static body of its own. A trigger (isTrigger) never
// pushes anything: it reports onZoneEnter/onZoneExit instead.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Mesh.h"
#include "platform/core/Object.h"

class btCollisionShape;

namespace kerb {

class Rigidbody;

/// How a surface meets what touches it. Two touching surfaces hold each other by the product of
/// their frictions, so a low value lets a car slide along a wall instead of sticking to it.
struct SurfaceMaterial {
    float friction = 0.5f;

    static void describe(StructBuilder<SurfaceMaterial>& s) { s.field("friction", &SurfaceMaterial::friction); }
};

class Collider : public Component {
public:
    /// Reports overlaps as zone events and takes no part in collisions.
    bool isTrigger = false;
    /// Offset of the shape from the object's origin, in the object's local frame (metres).
    vec3 center{0.f};
    /// The surface; a rigid body takes the material of its first solid part.
    SurfaceMaterial material;

    /// The rigid body this collider belongs to: on its own object or the nearest parent, if any.
    Rigidbody* attachedRigidbody() const;
    /// World-space bounding box of the shape (metres).
    Bounds bounds() const;
    /// Call after changing the shape's fields (size, radius, center, isTrigger) at run time; the
    /// body is rebuilt before the next physics step.
    void markChanged();
    void setTrigger(bool on) {
        isTrigger = on;
        markChanged();
    }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // ---- used by the physics world ----
    /// The shape for the object's world scale, or nullptr when there is nothing to collide with.
    /// `convexOnly` asks for a convex shape: rigid bodies and triggers (a triangle surface neither
    /// moves nor encloses anything).
    virtual std::unique_ptr<btCollisionShape> buildShape(vec3 scale, bool convexOnly) = 0;
    /// Axis-aligned box of the shape in the object's local frame, before scale.
    virtual Bounds localBounds() const = 0;
    /// Wheels are rays cast by the vehicle, not shapes.
    virtual bool isWheel() const { return false; }
    /// Bumped by markChanged(); the body is rebuilt when it moves on.
    uint32_t shapeVersion() const { return shapeVersion_; }

protected:
    uint32_t shapeVersion_ = 0;
    template <class T>
    static void describeCollider(TypeBuilder<T>& t) {
        t.field("isTrigger", &T::isTrigger).field("center", &T::center).field("material", &T::material);
    }
};

/// One point where two colliders touch.
struct ContactPoint {
    vec3 point{0.f};   // world space, metres
    vec3 normal{0.f};  // unit, pointing from the other collider toward the receiving one
    float separation = 0.f;  // metres; negative while the shapes overlap
};

/// What a collision hook receives. The receiving side is the object the hook runs on.
struct Collision {
    /// The other collider.
    Collider* collider = nullptr;
    /// The other collider's rigid body, or nullptr for a static collider.
    Rigidbody* rigidbody = nullptr;
    /// Velocity of the other body minus that of the receiving one at the moment they met (m/s);
    /// it points into the receiver when they approach (dot with the contact normal > 0).
    vec3 relativeVelocity{0.f};
    /// At least one point; the first is the deepest.
    std::vector<ContactPoint> contacts;

    /// The other collider's object.
    Object* object() const { return collider ? &collider->object() : nullptr; }
};

}  // namespace kerb
