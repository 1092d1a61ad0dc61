/*
 * Builds a Bullet capsule along the chosen local axis, with matching bounds.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>

#include "platform/physics/PhysicsWorld.h"

namespace kerb {

namespace {
// Out-of-range directions fall back to y, which also keeps the vector indexing valid.
int axisOf(int direction) { return direction < 0 || direction > 2 ? 1 : direction; }
}  // namespace

std::unique_ptr<btCollisionShape> CapsuleCollider::buildShape(vec3 scale, bool) {
    const vec3 s = glm::abs(scale);
    const int axis = axisOf(direction);
    const float along = s[axis];
    const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    const float r = std::max(radius * across, 0.005f);
    // Bullet wants the length between the cap centres. With radius 0.5, height 2, direction y and
    // scale (1, 2, 3), r is 1.5 and straight is 4 - 3 = 1; a height too short for its caps gives
    // 0, a sphere.
    const float straight = std::max(height * along - 2.f * r, 0.f);
    if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, straight);
    if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, straight);
    return std::make_unique<btCapsuleShape>(r, straight);
}

Bounds CapsuleCollider::localBounds() const {
    vec3 e(radius);
    e[axisOf(direction)] = std::max(height * 0.5f, radius);
    return {center, e};
}

void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
    describeCollider(t);
    t.field("radius", &CapsuleCollider::radius).field("height", &CapsuleCollider::height).field("direction", &CapsuleCollider::direction);
}

}  // namespace kerb
