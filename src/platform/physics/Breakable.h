#pragma once
// A prop that stands firm until it is hit hard, then gives way. Its object's Rigidbody starts
// kinematic: nothing pushes it. When a dynamic body runs into it with at least `breakMomentum`
// (the hitter's mass times its speed along the contact normal), the step's solve, which met the
// prop as a wall, is taken back from the hitter, less `absorbedSpeed`, and the prop is released
// (made dynamic) before the step's contact hooks run. So the hit that breaks it does not stop
// the hitter dead: the next step meets a loose body and pushes it aside. Below the threshold it
// is as solid as any kinematic body.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Breakable : public Component {
public:
    /// kg·m/s along the contact normal that breaks it; 0 breaks it at the first touch.
    float breakMomentum = 0.f;
    /// m/s of the hitter's approach speed that breaking it takes away (at most all of it).
    float absorbedSpeed = 0.f;
    /// Set when it gave way. Clearing it (with the Rigidbody kinematic again) makes it whole.
    bool broken = false;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    static void describe(TypeBuilder<Breakable>& t);
};

}  // namespace kerb
