/*
 * Adds the two stunt-track components, failing and finishing, to the type registry under their own
 * class names.
 */
#include "objectives/Module.h"

#include "platform/core/TypeRegistry.h"
#include "objectives/StuntFailScript.h"
#include "objectives/StuntFinalPosition.h"

namespace kerb::game::objectives {

void registerTypes(TypeRegistry& types) {
    types.add<StuntFailScript>("StuntFailScript");
    types.add<StuntFinalPosition>("StuntFinalPosition");
}

}  // namespace kerb::game::objectives
