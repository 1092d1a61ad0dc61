#pragma once
// Tips over "barrier" props the vehicle runs into, once each. Lives on the vehicle.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class BreakBarriersScript : public Component {
public:
    /// Pitch a hit barrier is tipped to, degrees about its own x axis.
    static constexpr float kTipAngle = 330.f;
    /// Scale of the vehicle's forward axis in the continuous push given to a hit barrier.
    static constexpr float kPush = 0.0001f;

    void onContact(const Collision& collision) override;
    static void describe(TypeBuilder<BreakBarriersScript>&) {}
};

}  // namespace kerb
