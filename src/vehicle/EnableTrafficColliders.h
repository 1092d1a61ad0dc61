#pragma once
// Traffic joins the collisions only one second (game time) into the scene: the traffic cars'
// box colliders start switched off in the scene and are switched on here, for good.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/BoxCollider.h"

namespace kerb {

class EnableTrafficColliders : public Component {
public:
    std::vector<Ref<BoxCollider>> trafficCars;  ///< box colliders of the traffic cars

    void onBegin() override;
    /// Switches on every listed collider, in order. Called by name one second after begin.
    void EnableBoxCollidersOfTrafficCars();

    static constexpr double kDelaySeconds = 1.0;
    static void describe(TypeBuilder<EnableTrafficColliders>& t);
};

}  // namespace kerb
