/*
 * Turns the box's size and the object's scale into a Bullet box.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/physics/PhysicsWorld.h"

namespace kerb {

std::unique_ptr<btCollisionShape> BoxCollider::buildShape(vec3 scale, bool) {
    // Bullet takes half extents. The absolute value handles mirrored scales, and a flat side keeps
    // 5 mm: size (4, 1, 0) gives (2, 0.5, 0.005).
    const vec3 half = glm::max(glm::abs(size * scale) * 0.5f, vec3(0.005f));
    return std::make_unique<btBoxShape>(toBt(half));
}

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
    describeCollider(t);
    t.field("size", &BoxCollider::size);
}

}  // namespace kerb
