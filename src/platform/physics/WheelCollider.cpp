/*
 * Gives the wheel no Bullet shape: buildShape returns null whatever the scale, so a caller must
 * accept a collider without one. The rest registers the wheel's placement, suspension, friction,
 * drive and steering fields by name, listing center itself instead of going through
 * describeCollider.
 */
#include "platform/physics/WheelCollider.h"

#include "platform/physics/PhysicsWorld.h"

namespace kerb {

std::unique_ptr<btCollisionShape> WheelCollider::buildShape(vec3, bool) { return nullptr; }

void WheelCollider::describe(TypeBuilder<WheelCollider>& t) {
    t.field("center", &WheelCollider::center)
        .field("radius", &WheelCollider::radius)
        .field("suspensionDistance", &WheelCollider::suspensionDistance)
        .field("suspensionSpring", &WheelCollider::suspensionSpring)
        .field("suspensionDamper", &WheelCollider::suspensionDamper)
        .field("friction", &WheelCollider::friction)
        .field("rollInfluence", &WheelCollider::rollInfluence)
        .field("visual", &WheelCollider::visual)
        .field("motorTorque", &WheelCollider::motorTorque)
        .field("brakeTorque", &WheelCollider::brakeTorque)
        .field("steerAngle", &WheelCollider::steerAngle);
}

}  // namespace kerb
