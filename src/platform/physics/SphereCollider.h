#pragma once
// A sphere centred on `center`. A non-uniform scale uses its largest axis.
#include "platform/physics/Collider.h"

namespace kerb {

class SphereCollider : public Collider {
public:
    float radius = 0.5f;  // metres, before the object's scale

    std::unique_ptr<btCollisionShape> buildShape(vec3 scale, bool convexOnly) override;
    Bounds localBounds() const override { return {center, vec3(radius)}; }
    static void describe(TypeBuilder<SphereCollider>& t);
};

}  // namespace kerb
