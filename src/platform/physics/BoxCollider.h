#pragma once
// A box centred on `center`, axis-aligned in the object's frame.
#include "platform/physics/Collider.h"

namespace kerb {

class BoxCollider : public Collider {
public:
    vec3 size{1.f};  // metres, before the object's scale

    std::unique_ptr<btCollisionShape> buildShape(vec3 scale, bool convexOnly) override;
    Bounds localBounds() const override { return {center, size * 0.5f}; }
    static void describe(TypeBuilder<BoxCollider>& t);
};

}  // namespace kerb
