/*
 * Registers the MeshFilter component type by name in the given registry.
 */
#include "platform/core/Module.h"

#include "platform/core/TypeRegistry.h"
#include "platform/core/Mesh.h"

namespace kerb::core {

void registerTypes(TypeRegistry& types) {
    types.add<MeshFilter>("MeshFilter");
}

}  // namespace kerb::core
