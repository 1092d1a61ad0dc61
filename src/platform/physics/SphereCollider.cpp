/*
 * Builds a Bullet sphere from the radius and scale.
 */
#include "platform/physics/SphereCollider.h"

#include <algorithm>

#include "platform/physics/PhysicsWorld.h"

namespace kerb {

std::unique_ptr<btCollisionShape> SphereCollider::buildShape(vec3 scale, bool) {
    const vec3 s = glm::abs(scale);
    // Scale (-2, 1, 1) with radius 0.5 gives 1; the floor keeps a zero scale from collapsing the
    // sphere.
    return std::make_unique<btSphereShape>(std::max(radius * std::max({s.x, s.y, s.z}), 0.005f));
}

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
    describeCollider(t);
    t.field("radius", &SphereCollider::radius);
}

}  // namespace kerb
