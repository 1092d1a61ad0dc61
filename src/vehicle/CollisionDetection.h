#pragma once
// A diagnostic aid: writes one log line for every collision its object takes part in.
// It lives in its own namespace because the physics layer's CollisionDetection (the sweep
// setting of a rigid body) already holds the plain name; scenes know it as "CollisionDetection".
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb::vehicle {

class CollisionDetection : public Component {
public:
    void onContact(const Collision& collision) override;
    static void describe(TypeBuilder<CollisionDetection>&) {}
};

}  // namespace kerb::vehicle
