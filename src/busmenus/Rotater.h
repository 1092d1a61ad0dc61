#pragma once
// Lets the player spin a showroom object by moving the pointer sideways: the spin is set anew
// every frame from that frame's movement, so it stops in the first frame the pointer rests.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Rigidbody;

class Rotater : public Component {
public:
    float rotationSpeed = 300.f;  // spin gain
    Ref<Rigidbody> rigid;         // the object's own body, taken when it begins

    void onBegin() override;
    void onFrame() override;
    static void describe(TypeBuilder<Rotater>& t);
};

}  // namespace kerb
