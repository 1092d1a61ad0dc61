/*
 * Registers three component types under their class names; VehicleLights has no include of its own
 * name here.
 */
#include "look/Module.h"

#include "look/ArrowModel.h"
#include "look/VehicleModel.h"
#include "platform/core/TypeRegistry.h"

namespace kerb::game::look {

void registerTypes(TypeRegistry& types) {
    types.add<ArrowModel>("ArrowModel");
    types.add<VehicleModel>("VehicleModel");
    types.add<VehicleLights>("VehicleLights");
}

}  // namespace kerb::game::look
