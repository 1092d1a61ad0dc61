/*
 * Links colliders to the physics world: enabling and disabling register them, and shape changes
 * request a rebuild before the next step.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace kerb {

Rigidbody* Collider::attachedRigidbody() const {
    // The search starts at the collider's own object and passes over disabled bodies.
    for (const Object* o = &object(); o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* rb = componentCast<Rigidbody>(c.get()); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

Bounds Collider::bounds() const {
    const Bounds local = localBounds();
    const mat4 m = object().localToWorld();
    vec3 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner's signs: i = 5 gives (+, -, +). All eight are needed
        // because rotation can make any corner the outermost.
        const vec3 corner = local.center + local.extents * vec3(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f);
        const vec3 w = vec3(m * vec4(corner, 1.f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void Collider::markChanged() {
    // Both are needed: the dirty flag makes the world compare bodies, and the version shows it
    // which shape is stale.
    ++shapeVersion_;
    PhysicsWorld::get().markDirty();
}

void Collider::onEnable() { PhysicsWorld::get().addCollider(*this); }
void Collider::onDisable() { PhysicsWorld::get().removeCollider(*this); }
void Collider::onDestroy() { PhysicsWorld::get().removeCollider(*this); }

}  // namespace kerb
