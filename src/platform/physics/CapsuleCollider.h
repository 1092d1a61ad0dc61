#pragma once
// A capsule: a cylinder with hemispherical ends, `height` long overall along one local axis.
#include "platform/physics/Collider.h"

namespace kerb {

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;  // metres, before scale
    float height = 2.f;   // metres end to end, before scale; never less than 2 * radius
    int direction = 1;    // the long axis: 0 = x, 1 = y, 2 = z

    std::unique_ptr<btCollisionShape> buildShape(vec3 scale, bool convexOnly) override;
    Bounds localBounds() const override;
    static void describe(TypeBuilder<CapsuleCollider>& t);
};

}  // namespace kerb
