#pragma once
// A diagnostic aid: writes one log line for every collision its object takes part in.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class CollisionDetection : public Component {
public:
    void onContact(const Collision& collision) override;
    static void describe(TypeBuilder<CollisionDetection>&) {}
};

}  // namespace kerb
