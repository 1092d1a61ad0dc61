/*
 * Registers the physics components with the type registry, each under a string equal to its class
 * name.
 */
#include "platform/physics/Module.h"

#include "platform/core/TypeRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Breakable.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/WheelCollider.h"

namespace kerb::physics {

// The Collider base is abstract, so only its concrete shapes are added. A new component type in
// this module needs its own line here.
void registerTypes(TypeRegistry& types) {
    types.add<BoxCollider>("BoxCollider");
    types.add<Breakable>("Breakable");
    types.add<CapsuleCollider>("CapsuleCollider");
    types.add<MeshCollider>("MeshCollider");
    types.add<Rigidbody>("Rigidbody");
    types.add<SphereCollider>("SphereCollider");
    types.add<WheelCollider>("WheelCollider");
}

}  // namespace kerb::physics
